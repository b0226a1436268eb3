# Installs the build into an empty folder and compiles the probes beside this script against its
# headers alone.
#   BUILD_DIR    the build to install; PREFIX the folder to install into (emptied first)
#   INCLUDE_DIR  the headers' folder, relative to PREFIX
#   CLANG        clang++, standing in for the platform's own compiler
#   COMPILER     the build's C++ compiler, for the GCC host
#   PROBES       this folder
set(failures "")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/../support/platform_compiler_macros.cmake")
set(include "${PREFIX}/${INCLUDE_DIR}")

foreach(standard cxx11 cxx14)
  string(REPLACE "cxx" "c++" flag "${standard}")
  execute_process(
    COMMAND "${CLANG}" --target=i686-pc-windows-msvc -fms-extensions -fms-compatibility -undef
            -nostdinc ${platform_macros} ${${standard}_macros} -std=${flag} -Wall -Wextra
            -pedantic-errors -Werror -isystem "${PROBES}/sdk_stand_ins" -I "${include}"
            -fsyntax-only "${PROBES}/platform_compiler_probe.cpp"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(status)
    string(APPEND failures "the platform's compiler, ${flag}: exit status ${status}\n${out}\n")
  endif()
endforeach()

execute_process(
  COMMAND "${COMPILER}" -std=c++11 -Wall -Wextra -Wpedantic -Werror -I "${include}" -fsyntax-only
          "${PROBES}/gcc_host_probe.cpp"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  string(APPEND failures "a GCC host, c++11: exit status ${status}\n${out}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the installed headers compile for the platform's compiler and for a GCC host")
