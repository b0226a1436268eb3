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

# The macros the platform's compiler predefines for a 32-bit x86 C++ build with /EHsc /GR /MD,
# and nothing of GCC's or clang's (-undef): no __i386__, no __GNUC__, no __clang__. Two
# versions: one of the C++11 era (_MSC_VER 1800, no _MSVC_LANG), and a current one, whose
# default standard is C++14.
set(platform_macros
    -D_WIN32=1 -D_M_IX86=600 -D_M_IX86_FP=2 -D_MSC_EXTENSIONS=1 -D_MT=1 -D_DLL=1 -D_CPPRTTI=1
    -D_CPPUNWIND=1 -D_NATIVE_WCHAR_T_DEFINED=1 -D_WCHAR_T_DEFINED=1 -D_INTEGRAL_MAX_BITS=64
    -D__STDC_HOSTED__=1)
set(cxx11_macros -D_MSC_VER=1800 -D_MSC_FULL_VER=180040629 -D_MSC_BUILD=0)
set(cxx14_macros -D_MSC_VER=1938 -D_MSC_FULL_VER=193833135 -D_MSC_BUILD=0 -D_MSVC_LANG=201402L)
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
