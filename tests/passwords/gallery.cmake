# Pictures of the password safe's page and dialogs (scripts/gallery.sh).
corvane_add_gallery(passwords SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery_passwords.cpp LIBS ${CORVANE_TEST_LIBS})
