# The space pictures on one labelled sheet.
corvane_add_gallery(spacepresentation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gallery_spacepresentation.cpp
                    LIBS ${CORVANE_TEST_LIBS})
# The program's folder icon is delivered beside the client, not this program.
target_compile_definitions(gallery_spacepresentation PRIVATE
                           FOLDER_ICON_FILE="${CMAKE_SOURCE_DIR}/app/resources/folder_icon.png")
# The folder list, the add-setting wizard (against the stand-in), the
# storage-location dialog, the settings page and the Wi-Fi dialog.
corvane_add_gallery(syncsettings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gallery_syncsettings.cpp
                    LIBS ${CORVANE_TEST_LIBS})
# The folder rows, the file-safe page and the sync history.
corvane_add_gallery(syncviews SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gallery_syncviews.cpp
                    LIBS ${CORVANE_TEST_LIBS} Qt5::Sql)
