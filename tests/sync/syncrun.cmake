# Runs against the stand-in service: needs the repository path for its scripts.
corvane_add_test(sync_syncrun
                 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_syncrun.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SyncHarness.h
                 LIBS ${CORVANE_TEST_LIBS} TIMEOUT 900)
target_compile_definitions(sync_syncrun PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
list(APPEND CORVANE_CUSTOM_TESTS syncrun)
