# Fails when a file in src/ includes from a layer above its own. The layers, bottom up:
#   util → services → data → print → ui → pages → app
# (each may include its own folder and any below it), and util, services and data (vantel_core)
# include no Qt Gui or Widgets header. The build runs it before vantel_core; by hand:
#   cmake -DSOURCE_DIR=src -P scripts/check-layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  set(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(LAYERS util services data print ui pages app)
set(CORE_LAYERS util services data)

set(problems "")
foreach(layer IN LISTS LAYERS)
  list(FIND LAYERS ${layer} rank)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" target "${line}")
      if(target MATCHES "(^|/)\\.\\./")
        string(APPEND problems "  src/${shown}: ${target} (climbs out of its folder)\n")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      list(FIND LAYERS "${top}" included)
      if(target MATCHES "/" AND included GREATER rank)
        string(APPEND problems "  src/${shown}: ${target} (${layer} may not include ${top})\n")
      endif()
      if(layer IN_LIST CORE_LAYERS AND target MATCHES "^Qt(Gui|Widgets|PrintSupport)(/|$)")
        string(APPEND problems "  src/${shown}: ${target} (the core library has no Gui or Widgets)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that point up the layers "
                      "(util → services → data → print → ui → pages → app):\n${problems}")
endif()
