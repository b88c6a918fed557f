# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   fiscora_library(name SOURCES ... LIBS ...)     plain C++ library, no Qt
#   fiscora_qt_library(name SOURCES ... LIBS ...)  Qt library (meta-object compiler on)
#   fiscora_page_libraries(folder RULES ... PAGES ... RULES_LIBS ... PAGES_LIBS ...)
#       the two libraries of a page folder: fiscora_<folder>_rules holds the pages'
#       decisions in plain C++ and builds without Qt; fiscora_<folder>_pages holds the
#       page widgets and is built only with FISCORA_BUILD_GUI.
#
# Every library sees the headers of src/ as "folder/file.h".

function(fiscora_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

function(fiscora_qt_library name)
  fiscora_library(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

function(fiscora_page_libraries folder)
  cmake_parse_arguments(P "" "" "RULES;PAGES;RULES_LIBS;PAGES_LIBS" ${ARGN})
  if(P_RULES)
    fiscora_library(fiscora_${folder}_rules SOURCES ${P_RULES} LIBS ${P_RULES_LIBS})
  else()
    # No decisions yet: a name the pages and tests can already link.
    add_library(fiscora_${folder}_rules INTERFACE)
    target_include_directories(fiscora_${folder}_rules INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
  if(FISCORA_BUILD_GUI AND P_PAGES)
    fiscora_qt_library(fiscora_${folder}_pages SOURCES ${P_PAGES}
      LIBS fiscora_${folder}_rules fiscora_widgets ${P_PAGES_LIBS})
  endif()
endfunction()
