# The real client program on a virtual X display against the stand-in
# service: start-up, a second start, SIGTERM and a crash.
corvane_add_test(core_endtoend
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_endtoend.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a
  TIMEOUT 180)
add_dependencies(core_endtoend corvane_client)
target_compile_definitions(core_endtoend PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS endtoend)
