# Revealing a file through the file-manager interface of a private session
# bus, answered by a stand-in file manager of the test itself.
corvane_add_test(core_graphicalshell
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_graphicalshell.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER dbus-run-session --
  TIMEOUT 60)
list(APPEND CORVANE_CUSTOM_TESTS graphicalshell)
