# The German interface: texts of every window library come out translated and
# expanded, and the shipped catalogues keep the variables of their sources.
corvane_add_test(core_translations
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_translations.cpp
  LIBS app_application
       Qt5::Widgets Qt5::Sql)
list(APPEND CORVANE_CUSTOM_TESTS translations)
