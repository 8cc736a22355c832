# Folder icons through GIO's metadata store, on a private session bus where
# the metadata daemon is started on demand.
corvane_add_test(core_foldericon
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_foldericon.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER dbus-run-session --
  TIMEOUT 60)
list(APPEND CORVANE_CUSTOM_TESTS foldericon)
