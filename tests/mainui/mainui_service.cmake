# Login tests that talk to the local stand-in service (tests/support's DevService).
foreach(_svc_test loginview loginflow serveridentity)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tst_${_svc_test}.cpp)
    corvane_add_test(mainui_${_svc_test}
                     SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${_svc_test}.cpp
                     LIBS ${CORVANE_TEST_LIBS}
                     LABELS devservice)
    list(APPEND CORVANE_CUSTOM_TESTS ${_svc_test})
  endif()
endforeach()
