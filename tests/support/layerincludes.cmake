# Refuses an include that climbs out of its folder ("../stationlink/stationlink.h")
# or names an absolute path. A quoted include is looked for beside the
# including file first, so such a spelling would reach another layer's or
# another subsystem's headers past the include roots that the layers offer
# (cmake/Talvo.cmake). Every include names its header from a root
# ("stationlink/stationlink.h") or is a header of the file's own folder.
#
#   cmake -DSOURCE_ROOT=<repository> -P layerincludes.cmake
# The top CMakeLists.txt includes it as well, so that the configuration stops.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(talvo_refuse_climbing_includes root)
  file(GLOB_RECURSE sources RELATIVE ${root}
    ${root}/src/*.cpp ${root}/src/*.h ${root}/tools/*.cpp ${root}/tools/*.h)
  set(found "")
  foreach(source ${sources})
    file(STRINGS ${root}/${source} hits
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*[/\\\\])?\\.\\.[/\\\\]|^[ \t]*#[ \t]*include[ \t]*[<\"][/\\\\]")
    foreach(hit ${hits})
      string(STRIP "${hit}" hit)
      string(APPEND found "\n  ${source}: ${hit}")
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "an include that climbs out of its folder passes the layers by; name the "
                        "header from its root (\"stationlink/stationlink.h\"), and only where the "
                        "layers allow it (docs/architecture.md):${found}")
  endif()
  if(CMAKE_SCRIPT_MODE_FILE)
    list(LENGTH sources count)
    message(STATUS "${count} source files: no include climbs out of its folder")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SOURCE_ROOT)
    message(FATAL_ERROR "SOURCE_ROOT is not set")
  endif()
  talvo_refuse_climbing_includes(${SOURCE_ROOT})
else()
  talvo_refuse_climbing_includes(${CMAKE_SOURCE_DIR})
endif()
