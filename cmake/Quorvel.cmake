# Shared compile settings and the program helper.

set(QUORVEL_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# _quorvel_lists_file(<var>): the calling folder's CMakeLists.txt, from the top of the source tree.
function(_quorvel_lists_file var)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(folder)
    set(${var} "${folder}/CMakeLists.txt" PARENT_SCOPE)
  else()
    set(${var} "CMakeLists.txt" PARENT_SCOPE)
  endif()
endfunction()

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

# The platform of a test started without QT_QPA_PLATFORM (by hand, outside CTest): Qt's offscreen
# platform with a desktop's 1920x1080 screen, as CTest gives it. Compiled into every test.
function(quorvel_default_test_platform)
  quorvel_offscreen_platform(platform 1920x1080)
  file(WRITE "${CMAKE_BINARY_DIR}/test_screens/default_platform.cpp.in"
    "// Generated: the platform of a test started without QT_QPA_PLATFORM.\n"
    "#include <QByteArray>\n"
    "#include <QtGlobal>\n"
    "namespace {\n"
    "[[maybe_unused]] const bool platform_chosen = [] {\n"
    "    if (!qEnvironmentVariableIsSet(\"QT_QPA_PLATFORM\")) qputenv(\"QT_QPA_PLATFORM\", QByteArray(\"${platform}\"));\n"
    "    return true;\n"
    "}();\n"
    "}  // namespace\n")
  configure_file("${CMAKE_BINARY_DIR}/test_screens/default_platform.cpp.in"
    "${CMAKE_BINARY_DIR}/test_screens/default_platform.cpp" COPYONLY)
endfunction()

# quorvel_add_test(NAME [WINDOW] SOURCES ... LIBS ... [SCREENS <w>x<h> ...]): one Qt Test executable
# registered with CTest, run under the offscreen platform in a private temporary home folder. The
# offscreen screen is a desktop's 1920x1080 unless SCREENS names others; with several sizes the
# executable runs once on each, as NAME_<w>x<h>. WINDOW marks a test that builds widgets: it carries
# the label "window", which ./quorvel fonttest runs again under a second font set.
function(quorvel_add_test name)
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # A test of the layers without widgets gets the support part without widgets, and must stay so.
  quorvel_is_pure(pure ${T_LIBS})
  if(pure AND NOT T_WINDOW)
    target_link_libraries(${name} PRIVATE ${T_LIBS} quorvel_test_support_base Qt6::Test quorvel_flags)
    quorvel_require_pure(${name})
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} quorvel_test_support Qt6::Test quorvel_flags)
  endif()
  # Started by hand, outside CTest, the test runs on the platform CTest gives it.
  target_sources(${name} PRIVATE "${CMAKE_BINARY_DIR}/test_screens/default_platform.cpp")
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
      ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
    if(T_WINDOW)
      set_tests_properties(${test_name} PROPERTIES LABELS window)
    endif()
  endforeach()
endfunction()

# quorvel_add_scaled_runs(<test> <width>x<height>@<scale>...): the window test <test> once more on
# each of these offscreen screens at that QT_SCALE_FACTOR, as laptop users set them, under the name
# <test>_<width>x<height>_<scale>x.
function(quorvel_add_scaled_runs name)
  foreach(screen_scale IN LISTS ARGN)
    string(REPLACE "@" ";" parts "${screen_scale}")
    list(GET parts 0 screen)
    list(GET parts 1 scale)
    quorvel_offscreen_platform(platform ${screen})
    add_test(NAME ${name}_${screen}_${scale}x COMMAND ${name})
    set_tests_properties(${name}_${screen}_${scale}x PROPERTIES TIMEOUT 120 LABELS window
      ENVIRONMENT "QT_QPA_PLATFORM=${platform};QT_SCALE_FACTOR=${scale}")
  endforeach()
endfunction()

# quorvel_pure_library(TARGET SOURCES <files>... [FORBID <header names>...] [LISTED_IN <text>]
#                      [WINDOW_LIBRARY <library>]): marks TARGET as a layer without widgets. Before it
# builds, its files are checked for includes of Qt Gui or Widgets, of the kit's widgets or
# window-bound platform layer, or of a program's window (a `window/` folder or one of the FORBID
# names), however the path is written; at the end of configuration its link closure is checked for
# Qt Gui and Widgets (quorvel_check_pure_links). A failed check says what to do: LISTED_IN names where
# a new pure file is listed (by default this call's SOURCES in the calling CMakeLists.txt),
# WINDOW_LIBRARY where code that needs widgets goes.
function(quorvel_pure_library target)
  cmake_parse_arguments(L "" "LISTED_IN;WINDOW_LIBRARY" "SOURCES;FORBID" ${ARGN})
  if(NOT L_LISTED_IN)
    _quorvel_lists_file(lists)
    set(L_LISTED_IN "the SOURCES of quorvel_pure_library(${target} SOURCES ...) in ${lists}")
  endif()
  if(NOT L_WINDOW_LIBRARY)
    set(L_WINDOW_LIBRARY "a library with widgets")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORVEL_PURE_TARGETS ${target})
  set(files "")
  foreach(file IN LISTS L_SOURCES)
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endif()
    if(NOT file MATCHES "^${CMAKE_BINARY_DIR}/")
      list(APPEND files "${file}")
    endif()
  endforeach()
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_include_layer.stamp")
  string(REPLACE ";" "|" file_arg "${files}")
  string(REPLACE ";" "|" forbid_arg "${L_FORBID}")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DFILES=${file_arg}" "-DFORBID=${forbid_arg}" "-DSTAMP=${stamp}"
            "-DTARGET=${target}" "-DLISTED_IN=${L_LISTED_IN}" "-DWINDOW_LIBRARY=${L_WINDOW_LIBRARY}"
            -P "${QUORVEL_CMAKE_DIR}/IncludeLayerCheck.cmake"
    DEPENDS ${files} "${QUORVEL_CMAKE_DIR}/IncludeLayerCheck.cmake"
    COMMENT "Checking that ${target} includes no window or widget header"
    VERBATIM)
  add_custom_target(${target}_include_layer DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_include_layer)
endfunction()

# quorvel_is_pure(<var> <libs>...): true when every one of the libraries is a layer without widgets.
function(quorvel_is_pure var)
  get_property(pure GLOBAL PROPERTY QUORVEL_PURE_TARGETS)
  set(result TRUE)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^(Qt6::(Core|Test|Network|DBus|Positioning)|CURL::libcurl|OpenSSL::.*|benchmark::.*|quorvel_flags)$")
      continue()
    endif()
    if(lib MATCHES "^/" OR lib MATCHES "^-")
      continue()  # a library file (GMP, MPFR, libnova) or a flag
    endif()
    if(NOT lib IN_LIST pure)
      set(result FALSE)
    endif()
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# quorvel_require_pure(TARGET): TARGET (a test, fuzz target or benchmark of the pure layers) must
# link no Qt Gui or Widgets; checked with the libraries at the end of configuration.
function(quorvel_require_pure target)
  set_property(GLOBAL APPEND PROPERTY QUORVEL_PURE_USERS ${target})
endfunction()

# The link closure of a target: every target it links, directly or through link interfaces.
function(_quorvel_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(kind ${current} TYPE)
      if(property STREQUAL "LINK_LIBRARIES" AND kind STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(libs ${current} ${property})
      if(NOT libs)
        continue()
      endif()
      foreach(lib IN LISTS libs)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(lib MATCHES "^\\$<")
          continue()
        endif()
        list(APPEND queue ${lib})
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a layer without widgets, or a test, fuzz target or benchmark of one,
# links Qt Gui or Widgets, however indirectly. Called once, after every folder is added.
function(quorvel_check_pure_links)
  get_property(pure GLOBAL PROPERTY QUORVEL_PURE_TARGETS)
  get_property(users GLOBAL PROPERTY QUORVEL_PURE_USERS)
  set(found "")
  foreach(target IN LISTS pure users)
    _quorvel_link_closure(${target} closure)
    foreach(lib IN LISTS closure)
      if(lib MATCHES "^Qt6::(Gui|Widgets|OpenGL|OpenGLWidgets)(Private)?$" OR lib MATCHES "^Qt::(Gui|Widgets)$")
        list(APPEND found "${target} links ${lib}")
      endif()
    endforeach()
  endforeach()
  if(found)
    list(REMOVE_DUPLICATES found)
    string(REPLACE ";" "\n  " found "${found}")
    message(FATAL_ERROR "A layer without widgets links Qt Gui or Widgets:\n  ${found}")
  endif()
  # The tests are counted; the fuzz targets and benchmarks, which only their own builds have, are
  # named too.
  set(tests "")
  set(fuzzers "")
  set(benchmarks "")
  foreach(user IN LISTS users)
    get_target_property(folder ${user} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
    if(folder MATCHES "^fuzz(/|$)")
      list(APPEND fuzzers ${user})
    elseif(folder MATCHES "^bench(/|$)")
      list(APPEND benchmarks ${user})
    else()
      list(APPEND tests ${user})
    endif()
  endforeach()
  list(LENGTH pure count)
  set(counted "${count} libraries")
  foreach(kind tests fuzzers benchmarks)
    list(LENGTH ${kind} count)
    if(count)
      string(REPLACE "fuzzers" "fuzz targets" what "${kind}")
      list(APPEND counted "${count} ${what}")
    endif()
  endforeach()
  list(POP_BACK counted last)
  string(REPLACE ";" ", " counted "${counted}")
  if(counted)
    set(counted "${counted} and ")
  endif()
  message(STATUS "Layers without widgets: ${counted}${last} link no Qt Gui or Widgets")
  foreach(kind fuzzers benchmarks)
    if(${kind})
      list(SORT ${kind})
      string(REPLACE ";" ", " names "${${kind}}")
      string(REPLACE "fuzzers" "fuzz targets" what "${kind}")
      message(STATUS "  ${what} without widgets: ${names}")
    endif()
  endforeach()
endfunction()

# quorvel_add_core(PROGRAM [BASE <files>...]): the program's pure part, the BASE files, in the static
# library <program>_base on Qt Core and the kit's base; every other source file of the calling folder
# but main.cpp in <program>_core (the window, on top of <program>_base); the executable <program> from
# main.cpp with its icon. The BASE files may include none of the window's headers: a header of the
# folder that is not listed in BASE is one of them.
function(quorvel_add_core program)
  cmake_parse_arguments(C "" "" "BASE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(base "")
  foreach(file IN LISTS C_BASE)
    set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${program}: no such file ${file}")
    endif()
    list(APPEND base "${file}")
    list(REMOVE_ITEM sources "${file}")
  endforeach()
  set(window_headers "")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      get_filename_component(name "${file}" NAME)
      list(APPEND window_headers "${name}")
    endif()
  endforeach()

  add_library(${program}_base STATIC ${base})
  target_include_directories(${program}_base PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${program}_base PUBLIC nightvision_base Qt6::Core PRIVATE quorvel_flags)
  _quorvel_lists_file(lists)
  quorvel_pure_library(${program}_base SOURCES ${base} FORBID ${window_headers}
    LISTED_IN "the BASE files of quorvel_add_core(${program} BASE ...) in ${lists}"
    WINDOW_LIBRARY ${program}_core)

  add_library(${program}_core STATIC ${sources})
  target_include_directories(${program}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${program}_core PUBLIC ${program}_base nightvision Qt6::Widgets PRIVATE quorvel_flags)
  quorvel_add_program(${program} CORE ${program}_core ICON ${program}.ico SOURCES main.cpp)
endfunction()
