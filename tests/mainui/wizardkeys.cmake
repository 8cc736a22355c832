# The real client program on a virtual X display with a window manager,
# against the stand-in service, its wizard driven with key presses (xdotool).
corvane_add_test(mainui_wizardkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wizardkeys.cpp ${CMAKE_CURRENT_LIST_DIR}/RealClient.h
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a -s "-screen 0 1280x800x24" bash ${CMAKE_SOURCE_DIR}/scripts/with-wm.sh
  LABELS devservice
  TIMEOUT 180)
add_dependencies(mainui_wizardkeys corvane_client)
target_compile_definitions(mainui_wizardkeys PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS wizardkeys)
