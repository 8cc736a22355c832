# The local stand-in service for tests. include() it once (for example from a
# tests/<subsystem>/*.cmake file). It provides
#   DEVSERVICE_NODE       the node program
#   DEVSERVICE_SERVER_JS  the service's entry script
#   DEVSERVICE_CERT_DIR   ca.pem, server.pem, server.key, made at configure time
# and registers the service's self-check as the test "devservice_selftest".
# A test starts the service with
#   ${DEVSERVICE_NODE} ${DEVSERVICE_SERVER_JS} --port 0 --certs ${DEVSERVICE_CERT_DIR}
#       --data <own temp folder> --accounts <file> --exit-with-stdin --quiet
# and reads the port from the line "listening on 127.0.0.1:PORT" on its stdout.
include_guard(GLOBAL)

find_program(DEVSERVICE_NODE NAMES node nodejs REQUIRED)
set(DEVSERVICE_SERVER_JS ${CMAKE_CURRENT_LIST_DIR}/server.js)
set(DEVSERVICE_CERT_DIR ${CMAKE_BINARY_DIR}/devservice-certs)

execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/devservice-certs.sh ${DEVSERVICE_CERT_DIR}
  RESULT_VARIABLE _devservice_rc)
if(NOT _devservice_rc EQUAL 0)
  message(FATAL_ERROR "devservice: making the test certificates failed (${_devservice_rc})")
endif()

add_test(NAME devservice_selftest
         COMMAND ${DEVSERVICE_NODE} ${CMAKE_CURRENT_LIST_DIR}/selftest.js --certs ${DEVSERVICE_CERT_DIR})
set_tests_properties(devservice_selftest PROPERTIES TIMEOUT 120 LABELS devservice)
