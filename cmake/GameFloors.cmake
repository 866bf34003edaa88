# The game's folders are its floors. Each folder is one library standing on
# a numbered floor, and a library may use only libraries on lower floors.
# Two checks keep it so: at configure time no game library may link a game
# library on its own floor or above, and on every build no file of a game
# folder may include a header from a folder on its own floor or above.

set_property(GLOBAL PROPERTY HALVO_GAME_LIBRARIES "")
set_property(GLOBAL PROPERTY HALVO_GAME_FOLDER_FLOORS "")

# halvo_game_library(<name> FLOOR <n> [LINKS <library>...] [EXCLUDE <file>...])
# Builds every .cpp of the calling folder but the excluded ones into the
# static library <name>.
function(halvo_game_library name)
  cmake_parse_arguments(ARG "" "FLOOR" "LINKS;EXCLUDE" ${ARGN})
  if(NOT ARG_FLOOR MATCHES "^[0-9]+$")
    message(FATAL_ERROR "game library ${name} needs a FLOOR number")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES HALVO_FLOOR ${ARG_FLOOR})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_property(GLOBAL APPEND PROPERTY HALVO_GAME_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY HALVO_GAME_FOLDER_FLOORS "${folder}=${ARG_FLOOR}")
endfunction()

# Fails the configuration when a game library links a game library that
# does not stand below it, wherever in the project the link was added.
function(halvo_check_game_floors)
  get_property(libraries GLOBAL PROPERTY HALVO_GAME_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(floor ${library} HALVO_FLOOR)
    get_target_property(links ${library} LINK_LIBRARIES)
    get_target_property(interface_links ${library} INTERFACE_LINK_LIBRARIES)
    foreach(linked IN LISTS links interface_links)
      if(linked IN_LIST libraries)
        get_target_property(linked_floor ${linked} HALVO_FLOOR)
        if(NOT linked_floor LESS floor)
          message(FATAL_ERROR "${library} (floor ${floor}) links ${linked} (floor "
                              "${linked_floor}): a game library may link only lower floors")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# A target of the default build that scans the game folders' includes.
function(halvo_add_game_include_check)
  get_property(folder_floors GLOBAL PROPERTY HALVO_GAME_FOLDER_FLOORS)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/game/*.h
       ${PROJECT_SOURCE_DIR}/game/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/game_includes.checked)
  string(REPLACE ";" "," floors_argument "${folder_floors}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DGAME_DIR=${PROJECT_SOURCE_DIR}/game
            -DFLOORS=${floors_argument} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckGameIncludes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckGameIncludes.cmake
    COMMENT "Checking that game folders include only lower floors"
    VERBATIM)
  add_custom_target(halvo_game_include_check ALL DEPENDS ${stamp})
endfunction()
