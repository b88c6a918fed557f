# Holds every library's LIBS against what its code includes; run at the end of
# each configuration and as the test "dependencies":
#
#   cmake -DMANIFEST=build/fiscora_dependencies.cmake -P cmake/CheckDependencies.cmake
#
# The manifest (written by fiscora_check_dependencies() in FiscoraTargets.cmake)
# gives, for each library, its sources and headers (FILES), the names its users
# include its headers by (NAMES) and the libraries it links (LINKS). A header
# is a library's when its name is among that library's NAMES; an include of any
# other name (the system's, Qt's, a test's) is not looked at. Prints one line per
# fault and exits with an error when there is any:
#   - a file of a library includes a header of a library that it does not link;
#   - a library links a library whose headers none of its files include;
#   - libraries link each other in a circle;
#   - a header under src/ belongs to no library, or to two.

cmake_minimum_required(VERSION 3.25)

if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Give the manifest: -DMANIFEST=<build>/fiscora_dependencies.cmake")
endif()
include(${MANIFEST})

set(faults 0)
macro(fault text)
  message("  ${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

function(relative out path)
  file(RELATIVE_PATH rel ${FISCORA_SOURCE_DIR} ${path})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Owner of each header, by the name it is included by.
foreach(library ${FISCORA_LIBRARIES})
  foreach(name ${FISCORA_NAMES_${library}})
    string(MAKE_C_IDENTIFIER "${name}" id)
    if(DEFINED owner_${id})
      fault("\"${name}\" belongs to both ${owner_${id}} and ${library}")
    endif()
    set(owner_${id} ${library})
  endforeach()
  foreach(file ${FISCORA_FILES_${library}})
    string(MAKE_C_IDENTIFIER "${file}" id)
    set(file_of_${id} ${library})
  endforeach()
endforeach()

foreach(library ${FISCORA_LIBRARIES})
  set(used "")
  foreach(file ${FISCORA_FILES_${library}})
    if(NOT EXISTS ${file})
      continue()  # removed since the configuration; the build says so
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
      string(MAKE_C_IDENTIFIER "${name}" id)
      if(NOT DEFINED owner_${id} OR owner_${id} STREQUAL library)
        continue()
      endif()
      set(owner ${owner_${id}})
      if(owner IN_LIST FISCORA_LINKS_${library})
        list(APPEND used ${owner})
      else()
        relative(rel ${file})
        fault("${rel} includes \"${name}\" of ${owner}, which ${library} does not link: add ${owner} to its LIBS")
      endif()
    endforeach()
  endforeach()
  foreach(link ${FISCORA_LINKS_${library}})
    if(link IN_LIST FISCORA_LIBRARIES AND NOT link IN_LIST used)
      fault("${library} links ${link} but includes none of its headers: drop it from its LIBS")
    endif()
  endforeach()
endforeach()

# The links run one way: peel off, round by round, the libraries all of whose
# links are peeled already; what is left links in a circle.
set(left ${FISCORA_LIBRARIES})
set(peeled "")
while(left)
  set(round "")
  foreach(library ${left})
    set(ready TRUE)
    foreach(link ${FISCORA_LINKS_${library}})
      if(link IN_LIST FISCORA_LIBRARIES AND NOT link IN_LIST peeled)
        set(ready FALSE)
        break()
      endif()
    endforeach()
    if(ready)
      list(APPEND round ${library})
    endif()
  endforeach()
  if(NOT round)
    # Then peel off from the top what no library left links: the rest is the
    # circle (or circles, and what lies between them).
    set(changed TRUE)
    while(changed)
      set(changed FALSE)
      foreach(library ${left})
        set(linked FALSE)
        foreach(other ${left})
          if(library IN_LIST FISCORA_LINKS_${other})
            set(linked TRUE)
            break()
          endif()
        endforeach()
        if(NOT linked)
          list(REMOVE_ITEM left ${library})
          set(changed TRUE)
        endif()
      endforeach()
    endwhile()
    list(JOIN left ", " circle)
    fault("these libraries link each other in a circle: ${circle}")
    break()
  endif()
  list(APPEND peeled ${round})
  list(REMOVE_ITEM left ${round})
endwhile()

foreach(header ${FISCORA_SOURCE_HEADERS})
  string(MAKE_C_IDENTIFIER "${header}" id)
  if(NOT DEFINED file_of_${id})
    relative(rel ${header})
    fault("${rel} belongs to no library: name it in the HEADERS of the library it belongs to")
  endif()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} dependency fault(s): a library links what it includes, and only that.")
endif()
list(LENGTH FISCORA_LIBRARIES count)
message(STATUS "The links of ${count} libraries match their includes.")
