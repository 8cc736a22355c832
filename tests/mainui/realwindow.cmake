# The real client program in a real window (a virtual X display with a window
# manager) against the stand-in service, driven by mouse and keys (xdotool).
corvane_add_test(mainui_syncfoldersmouse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_syncfoldersmouse.cpp ${CMAKE_CURRENT_LIST_DIR}/RealClient.h
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a -s "-screen 0 1280x800x24" bash ${CMAKE_SOURCE_DIR}/scripts/with-wm.sh
  LABELS devservice
  TIMEOUT 300)
add_dependencies(mainui_syncfoldersmouse corvane_client)
target_compile_definitions(mainui_syncfoldersmouse PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS syncfoldersmouse)

# Automatic login needs the password in a secret store: a private one.
corvane_add_test(mainui_sessionexpiry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionexpiry.cpp ${CMAKE_CURRENT_LIST_DIR}/RealClient.h
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a -s "-screen 0 1280x800x24" bash ${CMAKE_SOURCE_DIR}/scripts/with-wm.sh
          sh ${CMAKE_SOURCE_DIR}/tests/core/with_keyring.sh
  LABELS devservice
  TIMEOUT 900)
add_dependencies(mainui_sessionexpiry corvane_client)
target_compile_definitions(mainui_sessionexpiry PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS sessionexpiry)
