# The tray on a real X server and session bus: the test starts the stand-in
# tray host (watcher, host and notification server) and asks it what the
# client's item shows.
add_executable(mainui_trayhost ${CMAKE_CURRENT_LIST_DIR}/trayhost/main.cpp)
set_target_properties(mainui_trayhost PROPERTIES AUTOMOC ON)
target_link_libraries(mainui_trayhost PRIVATE Qt5::Core Qt5::DBus)

corvane_add_test(mainui_tray SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tray.cpp LIBS ${CORVANE_TEST_LIBS}
                 WRAPPER xvfb-run -a dbus-run-session --)
set_tests_properties(mainui_tray PROPERTIES
                     ENVIRONMENT "QT_QPA_PLATFORM=xcb;${CORVANE_TEST_LOCALE_ENV};${CORVANE_TEST_SANITIZER_ENV};CORVANE_TRAY_HOST=$<TARGET_FILE:mainui_trayhost>")
add_dependencies(mainui_tray mainui_trayhost)
list(APPEND CORVANE_CUSTOM_TESTS tray)
