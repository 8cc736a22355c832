# The login page, the second-factor page and the first-run wizard rendered to PNG.
corvane_add_gallery(login SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery_login.cpp LIBS ${CORVANE_TEST_LIBS})
# Pictures of the main window, its status bar and dialogs, and the tray icons.
corvane_add_gallery(mainui SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery_mainui.cpp
                    LIBS ${CORVANE_TEST_LIBS})
