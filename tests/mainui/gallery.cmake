# Pictures of the main window, its status bar and dialogs, and the tray icons.
corvane_add_gallery(mainui SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery_mainui.cpp
                    LIBS ${CORVANE_TEST_LIBS})
