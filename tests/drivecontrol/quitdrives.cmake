# The client program with two encrypted folders, ended the way a user ends
# it: both drives on real FUSE mounts, then the quit. In a private session
# with its own secret store (the settings' keys live there); it skips without
# root or /dev/fuse. No service is needed: the drives stay readable offline.
corvane_add_test(drivecontrol_quitdrives
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_quitdrives.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER ${CMAKE_SOURCE_DIR}/tests/core/with_keyring.sh xvfb-run -a
  TIMEOUT 180)
add_dependencies(drivecontrol_quitdrives corvane_client encrypted)
target_compile_definitions(drivecontrol_quitdrives PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS quitdrives)
