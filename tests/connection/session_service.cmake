# Login tests that talk to the local stand-in service over TLS (tests/support's DevService).
foreach(_svc_test login)
  corvane_add_test(connection_${_svc_test}
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${_svc_test}.cpp
                   LIBS ${CORVANE_TEST_LIBS} app_database
                   LABELS devservice)
  list(APPEND CORVANE_CUSTOM_TESTS ${_svc_test})
endforeach()
