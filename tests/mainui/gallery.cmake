# The login page, the second-factor page and the first-run wizard rendered to PNG.
corvane_add_gallery(login SOURCES ${CMAKE_CURRENT_LIST_DIR}/gallery_login.cpp LIBS ${CORVANE_TEST_LIBS})
