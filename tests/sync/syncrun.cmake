# Tests that run against the stand-in service: they need the repository path
# for its scripts.
foreach(_standin syncrun syncfaults filesaferi scheduler engine)
  corvane_add_test(sync_${_standin}
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_${_standin}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SyncHarness.h
                   LIBS ${CORVANE_TEST_LIBS} TIMEOUT 900)
  target_compile_definitions(sync_${_standin} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  list(APPEND CORVANE_CUSTOM_TESTS ${_standin})
endforeach()

# Runs without the capabilities that let root read any folder, so that a
# folder without permissions really cannot be listed.
find_program(CORVANE_SETPRIV setpriv)
if(CORVANE_SETPRIV)
  corvane_add_test(sync_unreadable
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_unreadable.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SyncHarness.h
                   LIBS ${CORVANE_TEST_LIBS} TIMEOUT 600
                   WRAPPER ${CORVANE_SETPRIV} --bounding-set -dac_override,-dac_read_search)
  target_compile_definitions(sync_unreadable PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
list(APPEND CORVANE_CUSTOM_TESTS unreadable)
