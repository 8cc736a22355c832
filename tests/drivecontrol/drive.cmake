# Tests with the real daemon on a real FUSE mount; they skip without /dev/fuse.
corvane_add_test(drivecontrol_drive
                 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_drive.cpp ${CMAKE_SOURCE_DIR}/tests/sync/SyncHarness.h
                 LIBS ${CORVANE_TEST_LIBS} OpenSSL::Crypto TIMEOUT 300)
add_dependencies(drivecontrol_drive encrypted)
target_compile_definitions(drivecontrol_drive PRIVATE ENCRYPTED_PROGRAM="$<TARGET_FILE:encrypted>")
list(APPEND CORVANE_CUSTOM_TESTS drive)
