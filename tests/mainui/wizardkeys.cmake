# The real client program on a virtual X display against the stand-in
# service, its wizard driven with key presses (xdotool).
corvane_add_test(mainui_wizardkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wizardkeys.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a
  LABELS devservice
  TIMEOUT 180)
add_dependencies(mainui_wizardkeys corvane_client)
target_compile_definitions(mainui_wizardkeys PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS wizardkeys)
