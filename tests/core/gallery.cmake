# Pictures of the application core's boxes and the brand style.
corvane_add_gallery(core SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gallery_core.cpp LIBS ${CORVANE_TEST_LIBS})
