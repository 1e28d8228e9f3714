# Refuses a QSaveFile commit() outside the checked writer. QSaveFile buffers
# its writes, and commit() on a full disk can rename a short file over the
# target and still return true; CommitWholeFile, WriteWholeFile and
# CopyWholeFile (src/services/filesave.*) check the flush first. Every other
# file writes through them. QFile::copy and a file opened to append are
# refused too: on a full disk they leave a part of a file where a whole one
# was expected.
#
#   cmake -DSOURCE_ROOT=<repository> -P nobarecommit.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "SOURCE_ROOT is not set")
endif()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT}
  ${SOURCE_ROOT}/src/*.cpp ${SOURCE_ROOT}/src/*.h ${SOURCE_ROOT}/tools/*.cpp ${SOURCE_ROOT}/tools/*.h)
set(allowed src/services/filesave.cpp)
set(found "")
foreach(source ${sources})
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS ${SOURCE_ROOT}/${source} hits
       REGEX "(\\.|->|::)commit[ \t]*\\(|QFile::copy[ \t]*\\(|(QIODevice|QFile|QFileDevice)::Append")
  foreach(hit ${hits})
    string(STRIP "${hit}" hit)
    string(APPEND found "\n  ${source}: ${hit}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "a file written past the checked writer; use WriteWholeFile, "
                      "CommitWholeFile or CopyWholeFile (services/filesave.h):${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} source files: no commit(), QFile::copy or append outside the checked writer")
