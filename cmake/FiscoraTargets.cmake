# Helpers that keep each folder's CMakeLists.txt to a few lines, and each
# library's declared dependencies equal to what its code includes.
#
#   fiscora_library(name SOURCES ... [HEADERS ...] [LIBS ...] [INCLUDE_BASE folder])
#       a static library. Its headers are the .h beside each source plus the
#       header-only ones named in HEADERS; its users include them by their path
#       under INCLUDE_BASE (src/ unless given), as "folder/file.h". LIBS are the
#       libraries it links, and with them their headers.
#   fiscora_qt_library(name ...)  the same, with the meta-object compiler on
#   fiscora_page_libraries(folder RULES ... PAGES ... RULES_LIBS ... PAGES_LIBS ...)
#       the two libraries of a page folder: fiscora_<folder>_rules holds the pages'
#       decisions in plain C++ and builds without Qt; fiscora_<folder>_pages holds the
#       page widgets, links the rules and fiscora_widgets, and is built only with
#       FISCORA_BUILD_GUI.
#   fiscora_check_dependencies()  run once every library is declared (see below)
#
# Declared dependencies. A library shows its users its own headers and no others:
# at configure time each of its headers is linked (a symbolic link) into
# build/include/<library>/<folder>/<file>.h, and that folder is the library's only
# include folder. No target has src/ on its include path, so code that includes a
# header of a library it neither links nor reaches through the libraries it links
# does not compile ("No such file or directory"). fiscora_check_dependencies()
# then holds every library's LIBS against its includes
# (cmake/CheckDependencies.cmake) and stops the configuration when
#   - a library includes a header of a library it does not name in its LIBS
#     (reaching it through another library is not enough: a library links what
#     it includes),
#   - a library names a library in its LIBS whose headers it never includes,
#   - libraries link each other in a circle (the layers run one way),
#   - a header under src/ belongs to no library, or to two.
# The same check runs with the tests (the test "dependencies"), so an include
# added since the last configuration is held against the links as well.

set(FISCORA_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)
set_property(GLOBAL PROPERTY FISCORA_LIBRARIES "")

# Exposes the library's headers in its own include folder and records, for the
# check, its files, the include names of its headers and its links.
function(_fiscora_declare name base)
  cmake_parse_arguments(D "" "" "SOURCES;HEADERS;LIBS" ${ARGN})
  set(files "")
  set(headers "")
  foreach(source ${D_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND files ${source})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(NOT header STREQUAL source AND EXISTS ${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  foreach(header ${D_HEADERS})
    get_filename_component(header ${header} ABSOLUTE)
    list(APPEND headers ${header})
  endforeach()
  list(REMOVE_DUPLICATES headers)

  # A fresh folder at every configuration, so a header that moved to another
  # library is no longer found through this one.
  set(folder ${FISCORA_INCLUDE_ROOT}/${name})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  set(names "")
  foreach(header ${headers})
    file(RELATIVE_PATH include_name ${base} ${header})
    if(include_name MATCHES "^\\.\\./")
      message(FATAL_ERROR "${name}: header ${header} lies outside ${base}")
    endif()
    get_filename_component(link_folder ${folder}/${include_name} DIRECTORY)
    file(MAKE_DIRECTORY ${link_folder})
    file(CREATE_LINK ${header} ${folder}/${include_name} SYMBOLIC)
    list(APPEND names ${include_name})
  endforeach()
  target_include_directories(${name} PUBLIC ${folder})

  set_property(GLOBAL APPEND PROPERTY FISCORA_LIBRARIES ${name})
  list(APPEND files ${headers})
  set_property(GLOBAL PROPERTY FISCORA_FILES_${name} ${files})
  set_property(GLOBAL PROPERTY FISCORA_NAMES_${name} ${names})
  set_property(GLOBAL PROPERTY FISCORA_LINKS_${name} ${D_LIBS})
endfunction()

function(fiscora_library name)
  cmake_parse_arguments(L "" "INCLUDE_BASE" "SOURCES;HEADERS;LIBS" ${ARGN})
  if(NOT L_INCLUDE_BASE)
    set(L_INCLUDE_BASE ${PROJECT_SOURCE_DIR}/src)
  endif()
  add_library(${name} STATIC ${L_SOURCES} ${L_HEADERS})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  _fiscora_declare(${name} ${L_INCLUDE_BASE} SOURCES ${L_SOURCES} HEADERS ${L_HEADERS}
    LIBS ${L_LIBS})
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
  endif()
  if(FISCORA_BUILD_GUI AND P_PAGES)
    set(rules "")
    if(P_RULES)
      set(rules fiscora_${folder}_rules)
    endif()
    fiscora_qt_library(fiscora_${folder}_pages SOURCES ${P_PAGES}
      LIBS ${rules} fiscora_widgets ${P_PAGES_LIBS})
  endif()
endfunction()

# Writes what the check reads (build/fiscora_dependencies.cmake) and runs it;
# with the tests, also registers it as the test "dependencies".
function(fiscora_check_dependencies)
  get_property(libraries GLOBAL PROPERTY FISCORA_LIBRARIES)
  set(manifest "# Written by fiscora_check_dependencies(); read by cmake/CheckDependencies.cmake.\n")
  string(APPEND manifest "set(FISCORA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")\n")
  string(APPEND manifest "set(FISCORA_LIBRARIES \"${libraries}\")\n")
  foreach(library ${libraries})
    foreach(what FILES NAMES LINKS)
      get_property(value GLOBAL PROPERTY FISCORA_${what}_${library})
      string(APPEND manifest "set(FISCORA_${what}_${library} \"${value}\")\n")
    endforeach()
  endforeach()
  # Every header under src/ must belong to a library; the Qt-free build declares
  # only some of them.
  set(headers "")
  if(FISCORA_BUILD_GUI)
    file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/src/*.h)
  endif()
  string(APPEND manifest "set(FISCORA_SOURCE_HEADERS \"${headers}\")\n")
  set(file ${PROJECT_BINARY_DIR}/fiscora_dependencies.cmake)
  file(WRITE ${file} "${manifest}")

  set(check ${PROJECT_SOURCE_DIR}/cmake/CheckDependencies.cmake)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${file} -P ${check}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The libraries' LIBS do not match their includes (see above).")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${check})
  if(FISCORA_BUILD_TESTS)
    add_test(NAME dependencies COMMAND ${CMAKE_COMMAND} -DMANIFEST=${file} -P ${check})
  endif()
endfunction()
