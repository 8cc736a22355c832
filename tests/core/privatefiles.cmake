# The modes of the client's own files after real starts of the program under
# several umasks, and over the files of an earlier run.
corvane_add_test(core_privatefiles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_privatefiles.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a
  TIMEOUT 240)
add_dependencies(core_privatefiles corvane_client)
target_compile_definitions(core_privatefiles PRIVATE CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>")
list(APPEND CORVANE_CUSTOM_TESTS privatefiles)
