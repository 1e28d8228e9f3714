# Layers. Every library sees only the headers of its own folder and of the
# libraries it links: its folder is offered under build/layers/<folder>, and a
# library that links another gets that one's folder too. A file that includes a
# header of a layer above its own therefore fails to compile.

# talvo_library(NAME [FOLDER folder] sources...) : one static library of a
# folder under src/ (FOLDER defaults to NAME; a folder may hold a window-free
# core and its window side as two libraries). The library names what it uses
# with target_link_libraries: the talvo_ libraries below it and the outside
# libraries its files include.
function(talvo_library name)
  cmake_parse_arguments(L "" "FOLDER" "" ${ARGN})
  if(NOT L_FOLDER)
    set(L_FOLDER ${name})
  endif()
  add_library(talvo_${name} STATIC ${L_UNPARSED_ARGUMENTS})
  set(root ${CMAKE_BINARY_DIR}/layers/${L_FOLDER})
  if(NOT EXISTS ${root}/${L_FOLDER})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${L_FOLDER} ${root}/${L_FOLDER} SYMBOLIC)
  endif()
  target_include_directories(talvo_${name} PUBLIC ${root})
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
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALVO_TEST_SUPPORT=${CMAKE_SOURCE_DIR}/tests/support;TALVO_ASSETS=${CMAKE_SOURCE_DIR}/assets")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # Tests labelled "audio" share the test run's one PulseAudio sink "air":
  # one at a time, so that no test hears another's announcements.
  if("audio" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK pulseaudio-air)
  endif()
endfunction()
