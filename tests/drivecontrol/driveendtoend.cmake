# The encrypted drive through the client program on a virtual X display, in a
# private session with its own secret store (the setting's key lives there).
# It skips without root or /dev/fuse.
corvane_add_test(drivecontrol_driveendtoend
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_driveendtoend.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/core/with_keyring.sh xvfb-run -a
  TIMEOUT 180)
add_dependencies(drivecontrol_driveendtoend corvane_client encrypted)
target_compile_definitions(drivecontrol_driveendtoend PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS driveendtoend)
