# Login tests that talk to the local stand-in service over TLS.
include(${CMAKE_SOURCE_DIR}/devservice/devservice.cmake)
# The include runs once per configuration; other folders see only its cached node path.
if(NOT DEVSERVICE_SERVER_JS)
  set(DEVSERVICE_SERVER_JS ${CMAKE_SOURCE_DIR}/devservice/server.js)
  set(DEVSERVICE_CERT_DIR ${CMAKE_BINARY_DIR}/devservice-certs)
endif()

foreach(_svc_test login)
  corvane_add_test(connection_${_svc_test}
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${_svc_test}.cpp
                   LIBS ${CORVANE_TEST_LIBS} app_database
                   LABELS devservice)
  target_compile_definitions(connection_${_svc_test} PRIVATE
                             DEVSERVICE_NODE="${DEVSERVICE_NODE}"
                             DEVSERVICE_SERVER_JS="${DEVSERVICE_SERVER_JS}"
                             DEVSERVICE_CERT_DIR="${DEVSERVICE_CERT_DIR}")
  list(APPEND CORVANE_CUSTOM_TESTS ${_svc_test})
endforeach()
