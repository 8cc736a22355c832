# Tests that run against the stand-in service (tests/support's DevService).
foreach(_standin syncrun syncfaults filesaferi scheduler engine userkeepsworking crashsafety twodevices fileedges)
  corvane_add_test(sync_${_standin}
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_${_standin}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/SyncHarness.h
                   LIBS ${CORVANE_TEST_LIBS} TIMEOUT 900)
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
endif()
list(APPEND CORVANE_CUSTOM_TESTS unreadable)
