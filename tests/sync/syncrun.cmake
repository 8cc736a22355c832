# Tests that run against the stand-in service: they need the repository path
# for its scripts.
foreach(_standin syncrun syncfaults filesaferi scheduler engine)
  corvane_add_test(sync_${_standin}
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_${_standin}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SyncHarness.h
                   LIBS ${CORVANE_TEST_LIBS} TIMEOUT 900)
  target_compile_definitions(sync_${_standin} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  list(APPEND CORVANE_CUSTOM_TESTS ${_standin})
endforeach()
