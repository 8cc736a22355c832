# The NetworkManager source against python3-dbusmock's NetworkManager
# template, on a private session bus.
corvane_add_test(core_networkmanager
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_networkmanager.cpp
  LIBS ${CORVANE_TEST_LIBS} Qt5::DBus
  WRAPPER dbus-run-session --
  TIMEOUT 120)
list(APPEND CORVANE_CUSTOM_TESTS networkmanager)
