# Shared build helpers: one static library per subsystem folder, one Qt Test
# executable per test source, resources linked straight into programs.

# corvane_add_subsystem(<name> [DEPS <targets>...])
# Builds the current folder (its own sources plus any *_linux sources) into
# the static library app_<name>. DEPS are libraries of lower layers only
# (scripts/check-layers.py holds the order).
function(corvane_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*_linux/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_linux/*.h)
  add_library(app_${name} STATIC ${sources})
  set_target_properties(app_${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
  target_include_directories(app_${name} PUBLIC ${CMAKE_SOURCE_DIR}/app)
  target_link_libraries(app_${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvane_link_resources(<target>)
# The built-in resources live in an object library; their static
# initialisers are only kept when the objects go straight into a program.
function(corvane_link_resources target)
  target_link_libraries(${target} PRIVATE app_resources)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:app_resources>)
endfunction()

# Tests read English texts and C formats whatever the machine's language:
# Qt takes the interface languages from LANGUAGE and the formats from LC_ALL
# or LANG. Tests that need a language set it themselves.
set(CORVANE_TEST_LOCALE_ENV "LANG=C.UTF-8;LC_ALL=C.UTF-8;LC_MESSAGES=C.UTF-8;LANGUAGE=")

# A sanitizer build stops at the first finding and says where it came from.
# Leak checking is off: the libraries below us (fontconfig, Qt's plugins,
# libfuse's mount) keep memory to the end on purpose, and a report at exit
# would fail every test that starts a program.
set(CORVANE_TEST_SANITIZER_ENV "")
if(CORVANE_SANITIZE)
  set(CORVANE_TEST_SANITIZER_ENV
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# corvane_add_test(<name> SOURCES <files>... [LIBS <targets>...] [GUI]
#                  [WRAPPER <command>...] [LABELS <labels>...])
# One Qt Test executable registered with CTest. GUI tests run offscreen.
# WRAPPER prefixes the command line (e.g. a script that starts a keyring).
function(corvane_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;WRAPPER;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support Qt5::Test)
  corvane_link_resources(${name})
  add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
  set(env "QT_QPA_PLATFORM=offscreen;${CORVANE_TEST_LOCALE_ENV};${CORVANE_TEST_SANITIZER_ENV}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt,
# in the order given first, then the rest alphabetically.
function(corvane_add_existing_subdirs)
  set(done "")
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
      list(APPEND done ${d})
    endif()
  endforeach()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(d ${children})
    if(NOT d IN_LIST done AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# corvane_add_subsystem_tests(LIBS <targets>...)
# Registers the tests of one tests/<subsystem> folder:
#  - every *.cmake file in the folder is included first; it may register
#    special tests itself (wrappers, services) and list their names in
#    CORVANE_CUSTOM_TESTS so they are not registered twice;
#  - every tst_<name>.cpp is one test executable <subsystem>_<name>;
#  - every folder tst_<name>/ is one test executable from all its sources.
# CORVANE_TEST_LIBS holds the libraries, for the included files.
macro(corvane_add_subsystem_tests)
  cmake_parse_arguments(SUBTEST "" "" "LIBS" ${ARGN})
  get_filename_component(_sub ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(CORVANE_TEST_LIBS ${SUBTEST_LIBS})
  set(CORVANE_CUSTOM_TESTS "")
  file(GLOB _extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(_f ${_extra})
    include(${_f})
  endforeach()
  file(GLOB _single CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_src ${_single})
    get_filename_component(_n ${_src} NAME_WE)
    string(REPLACE "tst_" "" _n ${_n})
    if(NOT _n IN_LIST CORVANE_CUSTOM_TESTS)
      corvane_add_test(${_sub}_${_n} SOURCES ${_src} LIBS ${SUBTEST_LIBS})
    endif()
  endforeach()
  file(GLOB _dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*)
  foreach(_d ${_dirs})
    if(IS_DIRECTORY ${_d})
      get_filename_component(_n ${_d} NAME)
      string(REPLACE "tst_" "" _n ${_n})
      if(NOT _n IN_LIST CORVANE_CUSTOM_TESTS)
        file(GLOB _srcs CONFIGURE_DEPENDS ${_d}/*.cpp ${_d}/*.h)
        corvane_add_test(${_sub}_${_n} SOURCES ${_srcs} LIBS ${SUBTEST_LIBS})
        target_include_directories(${_sub}_${_n} PRIVATE ${_d})
      endif()
    endif()
  endforeach()
endmacro()

# corvane_add_gallery(<name> SOURCES <files>... [LIBS <targets>...])
# A program that renders windows and views to PNG files; scripts/gallery.sh
# runs every gallery_* program with the output folder as its one argument.
function(corvane_add_gallery name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(gallery_${name} ${ARG_SOURCES})
  set_target_properties(gallery_${name} PROPERTIES AUTOMOC ON AUTOUIC ON)
  target_link_libraries(gallery_${name} PRIVATE ${ARG_LIBS} test_support Qt5::Widgets Qt5::Test)
  corvane_link_resources(gallery_${name})
  set_property(GLOBAL APPEND PROPERTY CORVANE_GALLERIES gallery_${name})
endfunction()
