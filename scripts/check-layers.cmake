# Fails when a file in src/ includes from a layer or a room above its own, or from a room beside it.
# The layers, bottom up:
#   util → services → data → print → ui → pages → app
# (each may include its own folder and any below it), and util, services and data (vantel_core)
# include no Qt Gui or Widgets header.
# Inside a layer that has rooms, a room may include itself and the rooms listed before it, never
# one listed after it or beside it; the layer's own top files (the facade) may include every room,
# and no room includes the facade. A folder inside a room belongs to that room (data/shared/pg).
# The build runs it before vantel_core; by hand:
#   cmake -DSOURCE_DIR=src -P scripts/check-layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  set(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(LAYERS util services data print ui pages app)
set(CORE_LAYERS util services data)

# The rooms of each layer, bottom up; "*" marks rooms that are peers (none includes another).
set(ROOMS_util text)
set(ROOMS_services)
# The keyring and its stand-in: one of them is built.
set(PEERS_services keyring keyring_none)
# The data rooms include db/ and catalogue/ (statements, results, the record and its value types),
# never one another.
set(ROOMS_data db catalogue)
set(PEERS_data search update invoices backup shared)
set(ROOMS_ui theme text input parts dialogs cards views)
# The details of a medicine are opened from every list, so the search room sits below the other
# features; the features themselves are peers.
set(ROOMS_pages search)
set(PEERS_pages catalogue calculator report update uses settings)
# The shared database's login, password prompt and banner, below the window that shows them.
set(ROOMS_app login)


# A file's place: its layer and room ("" for the layer's top files).
function(place_of path out_layer out_room)
  string(REGEX MATCH "^[^/]+" layer "${path}")
  set(room "")
  if(path MATCHES "^[^/]+/[^/]+/")
    string(REGEX REPLACE "^[^/]+/([^/]+)/.*" "\\1" room "${path}")
  endif()
  set(${out_layer} "${layer}" PARENT_SCOPE)
  set(${out_room} "${room}" PARENT_SCOPE)
endfunction()

# -1: not a room of the layer; otherwise its rank (peers share one rank above the ordered rooms).
function(rank_of layer room out)
  list(FIND ROOMS_${layer} "${room}" rank)
  if(rank EQUAL -1 AND DEFINED PEERS_${layer})
    list(FIND PEERS_${layer} "${room}" peer)
    if(NOT peer EQUAL -1)
      list(LENGTH ROOMS_${layer} rank)
    endif()
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

set(problems "")
set(unknown "")
foreach(layer IN LISTS LAYERS)
  list(FIND LAYERS ${layer} rank)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    place_of("${shown}" own_layer own_room)
    if(own_room)
      rank_of(${own_layer} "${own_room}" own_rank)
      if(own_rank EQUAL -1)
        string(APPEND unknown "  src/${shown}: ${own_layer}/${own_room} is no room the check knows\n")
        continue()
      endif()
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" target "${line}")
      if(target MATCHES "(^|/)\\.\\./")
        string(APPEND problems "  src/${shown}: ${target} (climbs out of its folder)\n")
        continue()
      endif()
      if(layer IN_LIST CORE_LAYERS AND target MATCHES "^Qt(Gui|Widgets|PrintSupport)(/|$)")
        string(APPEND problems "  src/${shown}: ${target} (the core library has no Gui or Widgets)\n")
      endif()
      if(NOT target MATCHES "/")
        continue()
      endif()
      # The shared database's backends are the store's own business.
      if(target MATCHES "^data/shared/(pg|none)/" AND NOT shown MATCHES "^data/shared/")
        string(APPEND problems "  src/${shown}: ${target} (only data/shared includes its backends)\n")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      list(FIND LAYERS "${top}" included)
      if(included EQUAL -1)
        continue()
      endif()
      if(included GREATER rank)
        string(APPEND problems "  src/${shown}: ${target} (${layer} may not include ${top})\n")
        continue()
      endif()
      if(NOT top STREQUAL layer)
        continue()
      endif()
      # Inside the layer: rooms point down their order; the facade is above every room.
      place_of("${target}" target_layer target_room)
      if(NOT own_room)
        continue()
      endif()
      if(NOT target_room)
        # A backend room implements an interface of the layer's top under the same file name.
        get_filename_component(own_name "${shown}" NAME_WE)
        get_filename_component(target_name "${target}" NAME_WE)
        if(own_name STREQUAL target_name AND shown MATCHES "\\.cpp$")
          continue()
        endif()
        string(APPEND problems "  src/${shown}: ${target} (a room of ${layer} may not include the layer's top files)\n")
        continue()
      endif()
      if(target_room STREQUAL own_room)
        continue()
      endif()
      rank_of(${layer} "${target_room}" target_rank)
      if(target_rank GREATER_EQUAL own_rank)
        string(APPEND problems "  src/${shown}: ${target} (${layer}/${own_room} may not include ${layer}/${target_room})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(unknown OR problems)
  message(FATAL_ERROR "Includes that point up or sideways "
                      "(layers util → services → data → print → ui → pages → app; rooms in the order "
                      "scripts/check-layers.cmake lists them):\n${unknown}${problems}")
endif()
