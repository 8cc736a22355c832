# The credential store against the real secret store: the test runs inside a
# private D-Bus session with its own unlocked keyring (with_keyring.sh).
corvane_add_test(core_credentialkeyring
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_credentialkeyring.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/with_keyring.sh
  TIMEOUT 120)
list(APPEND CORVANE_CUSTOM_TESTS credentialkeyring)
