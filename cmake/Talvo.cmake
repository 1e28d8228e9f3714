# talvo_library(NAME src...) : the static library of one subsystem folder.
function(talvo_library name)
  add_library(talvo_${name} STATIC ${ARGN})
  target_include_directories(talvo_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(talvo_${name} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Multimedia Qt6::MultimediaWidgets
    Qt6::TextToSpeech Qt6::SerialPort
    PkgConfig::CURL PkgConfig::OPENJP2 PkgConfig::SODIUM GIF::GIF ${LIQUID_LIB})
endfunction()

# talvo_test(NAME SOURCES src... LIBS lib...) : one Qt Test executable run by CTest.
# Every test links all subsystem libraries as one group, as the program does.
function(talvo_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE talvo_testsupport
    "-Wl,--start-group" ${TALVO_LIBS} "-Wl,--end-group" ${T_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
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
