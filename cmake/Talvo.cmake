# Layers. Every library sees only the headers of its own folder and of the
# libraries it links: the headers a library lists are offered under
# build/layers/<folder>/<folder>/ (one link per header), and a library that
# links another gets that one's root too. A file that includes a header of a
# layer above its own, or of another subsystem, therefore fails to compile.
# An include that climbs out of its folder ("../stationlink/stationlink.h")
# would pass the roots by: tests/support/layerincludes.cmake refuses it, at
# each configuration and as the test layer_includes.

# talvo_library(NAME [FOLDER folder] [OWN_ROOT] sources...) : one static
# library of a folder under src/ (FOLDER defaults to NAME; a folder may hold a
# window-free core and its window side as two libraries, which then share the
# folder's root). OWN_ROOT offers the library's headers in a root of its own,
# build/layers/talvo_<NAME>, for a window side that sits in a higher layer than
# its folder's core. The library names what it uses with
# target_link_libraries: the talvo_ libraries below it and the outside
# libraries its files include.
function(talvo_library name)
  cmake_parse_arguments(L "OWN_ROOT" "FOLDER" "" ${ARGN})
  if(NOT L_FOLDER)
    set(L_FOLDER ${name})
  endif()
  add_library(talvo_${name} STATIC ${L_UNPARSED_ARGUMENTS})
  set_property(TARGET talvo_${name} PROPERTY TALVO_FOLDER ${L_FOLDER})
  if(L_OWN_ROOT)
    set(root ${CMAKE_BINARY_DIR}/layers/talvo_${name})
  else()
    set(root ${CMAKE_BINARY_DIR}/layers/${L_FOLDER})
  endif()
  # Filled afresh at each configuration (a header no longer listed goes; an
  # older build's link to the whole folder goes too: only the link is removed).
  get_property(filled GLOBAL PROPERTY TALVO_ROOT_FILLED)
  if(NOT root IN_LIST filled)
    file(REMOVE_RECURSE ${root}/${L_FOLDER})
    file(MAKE_DIRECTORY ${root}/${L_FOLDER})
    set_property(GLOBAL APPEND PROPERTY TALVO_ROOT_FILLED ${root})
  endif()
  foreach(src ${L_UNPARSED_ARGUMENTS})
    if(src MATCHES "\\.h$")
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${L_FOLDER}/${src} ${root}/${L_FOLDER}/${src} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(talvo_${name} PUBLIC ${root})
endfunction()

# talvo_libraries_linked(target out) : every talvo_ library that
# `target` links, directly or through another. A library named inside a
# generator expression ($<BUILD_INTERFACE:talvo_x>, $<LINK_ONLY:talvo_x>, a
# condition) counts as linked: the expression is not evaluated here, so a
# link spelled that way is seen as well.
function(talvo_libraries_linked target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(entry IN LISTS direct iface)
      string(REGEX MATCHALL "talvo_[A-Za-z0-9_]+" names "${entry}")
      foreach(lib ${names})
        if(TARGET ${lib} AND NOT lib IN_LIST seen)
          list(APPEND seen ${lib})
          list(APPEND todo ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# talvo_refuse_subsystem_links(lib...) : the libraries of the subsystems. One
# that links a library of another subsystem's folder (and would so see its
# headers) stops the configuration.
function(talvo_refuse_subsystem_links)
  foreach(lib ${ARGN})
    get_target_property(folder ${lib} TALVO_FOLDER)
    talvo_libraries_linked(${lib} linked)
    foreach(other ${linked})
      if(other IN_LIST ARGN)
        get_target_property(otherFolder ${other} TALVO_FOLDER)
        if(NOT otherFolder STREQUAL folder)
          message(FATAL_ERROR "${lib} links ${other}: a subsystem never uses another subsystem's "
            "library or headers. Move what both need below both (docs/architecture.md).")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# talvo_test(NAME SOURCES src... LIBS lib...) : one Qt Test executable run by CTest.
# A test links the libraries of the program (each brings what it needs below
# it) and any LIBS it names.
function(talvo_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE talvo_testsupport ${TALVO_LIBS} ${T_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # A build that runs much slower (the sanitizers' one) stretches every limit.
  if(TALVO_TEST_TIMEOUT_SCALE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TALVO_TEST_TIMEOUT_SCALE}")
  endif()
  # The offscreen screen is a 1920 x 1080 one, as on an operator's desk: every
  # window is fitted on the screen, and the default 800 x 600 would shrink
  # the larger ones.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/support/offscreen.json;TALVO_TEST_SUPPORT=${CMAKE_SOURCE_DIR}/tests/support;TALVO_ASSETS=${CMAKE_SOURCE_DIR}/assets")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # Tests labelled "audio" share the test run's one PulseAudio sink "air":
  # one at a time, so that no test hears another's announcements.
  if("audio" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK pulseaudio-air)
  endif()
endfunction()
