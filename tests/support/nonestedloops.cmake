# Refuses a nested event loop in the program's sources: no handler on the
# window's thread waits for work (docs/architecture.md, Flows). A wait is a
# step of a flow instead. Refused: processEvents, a QEventLoop, the waiting
# forms of flows (flow::WaitFor, flowwait.h), net::pumpEvents. Allowed where
# no window runs: flowwait.h itself (tools and tests), the modem's sound card
# (its own thread), and the secret store's key read at start-up, before the
# window's event loop runs.
#
#   cmake -DSOURCE_ROOT=<repository> -P nonestedloops.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/src/*.cpp ${SOURCE_ROOT}/src/*.h)
set(allowed src/services/flowwait.h src/modem/soundcard.cpp src/mainwindow/secretstore.cpp)
set(found "")
foreach(source ${sources})
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS ${SOURCE_ROOT}/${source} hits
       REGEX "processEvents[ \t]*\\(|QEventLoop|WaitFor[ \t]*\\(|flowwait\\.h|waitingcalls\\.h|pumpEvents[ \t]*\\(")
  foreach(hit ${hits})
    string(STRIP "${hit}" hit)
    string(APPEND found "\n  ${source}: ${hit}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "an event loop nested on the window's thread; make the wait a step of a flow "
                      "(services/flow.h):${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} source files: no nested event loop")
