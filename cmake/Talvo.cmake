# Layers. Every library sees only the headers of its own folder and of the
# libraries it links: the headers a library lists are offered under
# build/layers/<folder>/<folder>/ (one link per header), and a library that
# links another gets that one's root too. A file that includes a header of a
# layer above its own, or of another subsystem, therefore fails to compile.
# An include that climbs out of its folder ("../stationlink/stationlink.h")
# would pass the roots by: tests/support/layerincludes.cmake refuses it, at
# each configuration and as the test layer_includes. Whatever the spelling,
# the test layer_fence (tests/support/layerdeps.py) checks after the build
# what the compiler read for each library against build/layers/fence.txt,
# which the configuration writes (talvo_refuse_subsystem_links).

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
  set_property(GLOBAL APPEND PROPERTY TALVO_LAYER_LIBRARIES talvo_${name})
  # The links are read again when this folder has been read, where its own
  # targets are seen (an IMPORTED library is seen only in its folder).
  get_property(noted DIRECTORY PROPERTY TALVO_LINKS_NOTED)
  if(NOT noted)
    set_property(DIRECTORY PROPERTY TALVO_LINKS_NOTED ON)
    cmake_language(DEFER CALL talvo_note_links)
  endif()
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
  set_property(TARGET talvo_${name} PROPERTY TALVO_ROOT ${root})
  target_include_directories(talvo_${name} PUBLIC ${root})
endfunction()

# talvo_libraries_linked(target out) : every target that `target` links,
# directly or through another, by target whatever its name: an ALIAS counts
# as the target it names, and an INTERFACE or IMPORTED library (a "bridge")
# as itself and everything it links. A name inside a generator expression
# ($<BUILD_INTERFACE:talvo_x>, $<LINK_ONLY:x>, a condition) counts as linked:
# the expression is not evaluated here, so a link spelled that way is seen
# as well.
function(talvo_libraries_linked target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    set(entries "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_LIBRARIES_DIRECT
                 IMPORTED_LINK_INTERFACE_LIBRARIES IMPORTED_LINK_DEPENDENT_LIBRARIES)
      get_target_property(value ${t} ${prop})
      if(value)
        list(APPEND entries ${value})
      endif()
    endforeach()
    set(names "")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "\\$<")
        # Every word of the expression that names a target.
        string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" words "${entry}")
        list(APPEND names ${words})
      else()
        list(APPEND names "${entry}")
      endif()
    endforeach()
    foreach(name IN LISTS names)
      if(NOT TARGET "${name}")
        continue()
      endif()
      get_target_property(real ${name} ALIASED_TARGET)
      if(real)
        set(name ${real})
      endif()
      get_target_property(type ${name} TYPE)
      if(type STREQUAL "EXECUTABLE" OR name STREQUAL target OR name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      list(APPEND todo ${name})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# talvo_refuse_subsystem_links(lib...) : the libraries of the subsystems. One
# that links a library of another subsystem's folder (and would so see its
# headers) stops the configuration. The check runs when the whole project has
# been read (a link added later, from another folder, is seen too), and then
# writes build/layers/fence.txt: each talvo_ library's folder, the headers it
# lists and the talvo_ libraries it links, for the check of what the compiler
# read (tests/support/layerdeps.py, the test layer_fence).
function(talvo_refuse_subsystem_links)
  set_property(GLOBAL PROPERTY TALVO_SUBSYSTEM_LIBRARIES ${ARGN})
  get_property(scheduled GLOBAL PROPERTY TALVO_FENCE_SCHEDULED)
  if(NOT scheduled)
    set_property(GLOBAL PROPERTY TALVO_FENCE_SCHEDULED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL talvo_check_layer_links)
  endif()
endfunction()

# talvo_note_links() : adds to each talvo_ library's TALVO_LINKED what it
# links as seen from the folder being read.
function(talvo_note_links)
  get_property(libraries GLOBAL PROPERTY TALVO_LAYER_LIBRARIES)
  foreach(lib ${libraries})
    talvo_libraries_linked(${lib} linked)
    set_property(TARGET ${lib} APPEND PROPERTY TALVO_LINKED ${linked})
  endforeach()
endfunction()

function(talvo_check_layer_links)
  get_property(subsystems GLOBAL PROPERTY TALVO_SUBSYSTEM_LIBRARIES)
  get_property(libraries GLOBAL PROPERTY TALVO_LAYER_LIBRARIES)
  set(fence "source\t${CMAKE_SOURCE_DIR}\n")
  foreach(lib ${libraries})
    get_target_property(folder ${lib} TALVO_FOLDER)
    get_target_property(root ${lib} TALVO_ROOT)
    get_target_property(sources ${lib} SOURCES)
    get_target_property(sourceDir ${lib} SOURCE_DIR)
    string(APPEND fence "library\t${lib}\t${folder}\t${root}\n")
    foreach(src ${sources})
      if(src MATCHES "\\.(h|hpp|inc)$")
        cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${sourceDir} NORMALIZE OUTPUT_VARIABLE header)
        string(APPEND fence "header\t${lib}\t${header}\n")
      endif()
    endforeach()
    # What it links as seen from here, and from each library's own folder.
    talvo_libraries_linked(${lib} linked)
    set(todo ${lib} ${linked})
    while(todo)
      list(POP_FRONT todo t)
      if(NOT TARGET ${t})
        continue()
      endif()
      get_property(noted TARGET ${t} PROPERTY TALVO_LINKED)
      foreach(other IN LISTS noted)
        if(NOT other IN_LIST linked AND NOT other STREQUAL lib)
          list(APPEND linked ${other})
          list(APPEND todo ${other})
        endif()
      endforeach()
    endwhile()
    foreach(other ${linked})
      if(other IN_LIST libraries)
        string(APPEND fence "link\t${lib}\t${other}\n")
      endif()
      if(lib IN_LIST subsystems AND other IN_LIST subsystems)
        get_target_property(otherFolder ${other} TALVO_FOLDER)
        if(NOT otherFolder STREQUAL folder)
          message(FATAL_ERROR "${lib} links ${other}: a subsystem never uses another subsystem's "
            "library or headers. Move what both need below both (docs/architecture.md).")
        endif()
      endif()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers/fence.txt "${fence}")
  # What each library links and is built from, evaluated as the build files
  # are written: a link whose name a generator expression builds, a library
  # linked by the path of its archive and another library's objects
  # ($<TARGET_OBJECTS:...>) show there by name, path or object, where the
  # check above reads only the words it is given. layerdeps.py refuses any
  # such link to a talvo_ library that the check above did not see.
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/layers/links)
  foreach(lib ${libraries})
    set(items "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES INTERFACE_SOURCES)
      string(APPEND items "$<JOIN:$<TARGET_GENEX_EVAL:${lib},$<TARGET_PROPERTY:${lib},${prop}>>,\n>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/links/${lib}.txt CONTENT "${items}" TARGET ${lib})
  endforeach()
endfunction()

# talvo_test(NAME SOURCES src... LIBS lib... [TIMEOUT s] [LABELS l...] [NO_RUN]) :
# one Qt Test executable run by CTest. A test links the libraries of the
# program (each brings what it needs below it) and any LIBS it names. NO_RUN
# builds it only, for a test run in parts (talvo_test_run).
function(talvo_test name)
  cmake_parse_arguments(T "NO_RUN" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE talvo_testsupport ${TALVO_LIBS} ${T_LIBS} Qt6::Test)
  if(NOT T_NO_RUN)
    talvo_test_run(${name} PROGRAM ${name} TIMEOUT "${T_TIMEOUT}" LABELS ${T_LABELS})
  endif()
endfunction()

# talvo_test_run(NAME PROGRAM test [ARGS a...] [ENV VAR=value...] [TIMEOUT s]
#                [LABELS l...] [COST c]) : one CTest entry that runs the test
# program `test` (of talvo_test) with ARGS, e.g. one of its test functions.
# Through tests/support/runtest.sh: a run that passed but skipped a case is
# shown as skipped, never as passed.
function(talvo_test_run name)
  cmake_parse_arguments(T "" "PROGRAM;TIMEOUT;COST" "ARGS;ENV;LABELS" ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/runtest.sh $<TARGET_FILE:${T_PROGRAM}> ${T_ARGS})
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
  set(env "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/support/offscreen.json"
    "TALVO_TEST_SUPPORT=${CMAKE_SOURCE_DIR}/tests/support" "TALVO_ASSETS=${CMAKE_SOURCE_DIR}/assets" ${T_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT "${env}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # A long test starts first on a fresh build tree, which has no timings yet.
  if(T_COST)
    set_tests_properties(${name} PROPERTIES COST ${T_COST})
  endif()
  # Tests labelled "audio" share the test run's one PulseAudio sink "air":
  # one at a time, so that no test hears another's announcements.
  if("audio" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK pulseaudio-air)
  endif()
endfunction()
