# Shared compile settings and the program helper.

add_library(quorvel_flags INTERFACE)
target_compile_options(quorvel_flags INTERFACE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(QUORVEL_WERROR)
  target_compile_options(quorvel_flags INTERFACE -Werror)
endif()
if(QUORVEL_SANITIZE)
  target_compile_options(quorvel_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quorvel_flags INTERFACE -fsanitize=address,undefined)
endif()

# quorvel_add_program(NAME CORE <core-target> ICON <file in assets/> SOURCES ...)
# Builds the thin executable and copies its icon into _internal/.assets beside it.
function(quorvel_add_program name)
  cmake_parse_arguments(P "" "CORE;ICON" "SOURCES" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_CORE} quorvel_flags)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  if(P_ICON)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:${name}>/_internal/.assets"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/assets/${P_ICON}"
              "$<TARGET_FILE_DIR:${name}>/_internal/.assets/${P_ICON}"
      VERBATIM)
  endif()
endfunction()

# quorvel_offscreen_platform(<var> <width>x<height>): the QT_QPA_PLATFORM value of Qt's offscreen
# platform with one screen of that size (its available area is the whole screen).
function(quorvel_offscreen_platform var screen)
  string(REGEX MATCH "^([0-9]+)x([0-9]+)$" ok "${screen}")
  if(NOT ok)
    message(FATAL_ERROR "screen size must read WIDTHxHEIGHT, not '${screen}'")
  endif()
  set(config "${CMAKE_BINARY_DIR}/test_screens/${screen}.json")
  file(WRITE "${config}.in" "{ \"screens\": [ { \"name\": \"screen-${screen}\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
  configure_file("${config}.in" "${config}" COPYONLY)
  set(${var} "offscreen:configfile=${config}" PARENT_SCOPE)
endfunction()

# quorvel_add_test(NAME [WINDOW] SOURCES ... LIBS ... [SCREENS <w>x<h> ...]): one Qt Test executable
# registered with CTest, run under the offscreen platform in a private temporary home folder. The
# offscreen screen is a desktop's 1920x1080 unless SCREENS names others; with several sizes the
# executable runs once on each, as NAME_<w>x<h>. WINDOW marks a test that builds widgets: it carries
# the label "window", which ./quorvel fonttest runs again under a second font set.
function(quorvel_add_test name)
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quorvel_test_support Qt6::Test quorvel_flags)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_SCREENS)
    set(T_SCREENS 1920x1080)
  endif()
  list(LENGTH T_SCREENS screen_count)
  foreach(screen IN LISTS T_SCREENS)
    set(test_name ${name})
    if(screen_count GREATER 1)
      set(test_name ${name}_${screen})
    endif()
    quorvel_offscreen_platform(platform ${screen})
    add_test(NAME ${test_name} COMMAND ${name})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=${platform};QUORVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(T_WINDOW)
      set_tests_properties(${test_name} PROPERTIES LABELS window)
    endif()
  endforeach()
endfunction()

# quorvel_add_core(NAME PROGRAM): every source file of the calling folder but main.cpp in the static
# library <program>_core, and the executable <program> from main.cpp with its icon. Returns false in
# QUORVEL_CORE_BUILT when the folder has no sources yet.
function(quorvel_add_core program)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(QUORVEL_CORE_BUILT FALSE PARENT_SCOPE)
    return()
  endif()
  add_library(${program}_core STATIC ${sources})
  target_include_directories(${program}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${program}_core PUBLIC nightvision Qt6::Widgets PRIVATE quorvel_flags)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    quorvel_add_program(${program} CORE ${program}_core ICON ${program}.ico SOURCES main.cpp)
  endif()
  set(QUORVEL_CORE_BUILT TRUE PARENT_SCOPE)
endfunction()

# quorvel_include_layer_check(TARGET FILES...): before TARGET builds, fails the build when one of
# the files includes a header of a layer above it: Qt Gui or Widgets, the kit's widgets or its
# platform layer (both in nightvision, which links Qt Widgets), or a program's window.
function(quorvel_include_layer_check target)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_include_layer.stamp")
  string(REPLACE ";" "|" files "${ARGN}")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DSTAMP=${stamp}" -P "${PROJECT_SOURCE_DIR}/cmake/IncludeLayerCheck.cmake"
    DEPENDS ${ARGN} "${PROJECT_SOURCE_DIR}/cmake/IncludeLayerCheck.cmake"
    COMMENT "Checking that ${target} includes no window or widget header"
    VERBATIM)
  add_custom_target(${target}_include_layer DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_include_layer)
endfunction()
