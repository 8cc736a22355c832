# Crash reporting against the real programs: the client's "-oop" child, a
# helper that registers and crashes, and the drive daemon.
add_executable(crash_helper ${CMAKE_CURRENT_SOURCE_DIR}/crash_helper.cpp)
target_link_libraries(crash_helper PRIVATE app_core)
corvane_add_test(core_crash
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_crash.cpp
  LIBS ${CORVANE_TEST_LIBS}
  TIMEOUT 120)
add_dependencies(core_crash corvane_client crash_helper)
target_compile_definitions(core_crash PRIVATE
  CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>"
  HELPER_PROGRAM="$<TARGET_FILE:crash_helper>"
  ENCRYPTED_PROGRAM="$<$<TARGET_EXISTS:encrypted>:$<TARGET_FILE:encrypted>>")
list(APPEND CORVANE_CUSTOM_TESTS crash)
