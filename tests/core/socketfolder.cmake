# The socket folder of the client, its crash server and the drive daemon when
# there is no session runtime folder: one that another user made first, or
# that is open to others, is used by none of them.
corvane_add_test(core_socketfolder
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_socketfolder.cpp
  LIBS ${CORVANE_TEST_LIBS}
  WRAPPER xvfb-run -a
  TIMEOUT 180)
add_dependencies(core_socketfolder corvane_client)
target_compile_definitions(core_socketfolder PRIVATE
  CLIENT_PROGRAM="$<TARGET_FILE:corvane_client>"
  ENCRYPTED_PROGRAM="$<$<TARGET_EXISTS:encrypted>:$<TARGET_FILE:encrypted>>")
if(TARGET encrypted)
  add_dependencies(core_socketfolder encrypted)
endif()
list(APPEND CORVANE_CUSTOM_TESTS socketfolder)
