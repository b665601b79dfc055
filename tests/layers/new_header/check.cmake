# cmake -DSOURCE=<new_header> -DBINARY=<folder> -DQUORVEL_SOURCE_DIR=<tree> -P check.cmake
# Builds toy's pure library twice: with tables.h not listed as pure, which must stop with the wall's
# message and its advice to list it in BASE; then with it listed so, which must build.
function(build_toy lists_tables rc_var out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${BINARY}" -G Ninja
                          "-DQUORVEL_SOURCE_DIR=${QUORVEL_SOURCE_DIR}" "-DTOY_LISTS_TABLES=${lists_tables}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY}" --target toy_base
                    RESULT_VARIABLE rc OUTPUT_VARIABLE build_out ERROR_VARIABLE build_out)
    string(APPEND out "${build_out}")
  else()
    message(FATAL_ERROR "configuring toy failed:\n${out}")
  endif()
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BINARY}")
build_toy(OFF rc out)
set(advice "If tables.h is new and holds no widget code, list it as pure: add tables.h (and its .cpp, if it has one) to the BASE files of quorvel_add_core(toy BASE ...) in toy/CMakeLists.txt.")
string(FIND "${out}" "A layer without widgets includes a window or widget header" wall)
string(FIND "${out}" "model.cpp: #include \"tables.h\"" line)
string(FIND "${out}" "${advice}" said)
if(rc EQUAL 0 OR wall LESS 0 OR line LESS 0 OR said LESS 0)
  message(FATAL_ERROR "tables.h not listed as pure: expected the wall to stop the build with\n  ${advice}\n"
                      "exit code ${rc}, output:\n${out}")
endif()
message(STATUS "not listed: the wall says where to list tables.h")

build_toy(ON rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tables.h listed as pure as the wall said, toy_base still does not build:\n${out}")
endif()
message(STATUS "listed in BASE: toy_base builds")
