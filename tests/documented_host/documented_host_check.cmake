# Installs the build, compiles and links the documented host against the installed headers, and
# runs it against the installed plug-in folder.
#   BUILD_DIR    the build to install; WORK_DIR a folder of this test's own (emptied first)
#   INCLUDE_DIR  the headers' folder, relative to the install prefix
#   CLANG, LINKER  clang++ and lld-link for the platform's ABI
#   RUNTIME_DIR  the MSVC-ABI test hosts' objects and import libraries (on msvcrt.dll)
#   EMULATOR     Wine; SOURCE_DIR the source tree, for the sample
set(here "${CMAKE_CURRENT_LIST_DIR}")
set(prefix "${WORK_DIR}/install")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

# The platform compiler's predefined macros for a current version's default build (C++14).
include("${CMAKE_CURRENT_LIST_DIR}/../support/platform_compiler_macros.cmake")
list(APPEND platform_macros ${cxx14_macros})
set(object "${WORK_DIR}/documented_host.obj")
set(program "${WORK_DIR}/documented_host.exe")
execute_process(
  COMMAND "${CLANG}" --target=i686-pc-windows-msvc -fms-extensions -fms-compatibility -undef
          -nostdinc ${platform_macros} -std=c++14 -O2 -fno-builtin -fexceptions -fcxx-exceptions
          -fno-stack-protector -fno-threadsafe-statics -Wall -Wextra -Werror
          -isystem "${here}/../installed_headers/sdk_stand_ins" -isystem "${here}/runtime_stand_ins"
          -I "${prefix}/${INCLUDE_DIR}" -c "${here}/documented_host.cpp" -o "${object}"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "the documented host does not compile (${status}):\n${out}")
endif()
execute_process(
  COMMAND "${LINKER}" -nologo -subsystem:console -entry:HostEntry -nodefaultlib -out:${program}
          "${object}" "${RUNTIME_DIR}/host_runtime.obj" "${RUNTIME_DIR}/runtime_msvcrt.obj"
          "${RUNTIME_DIR}/kernel32.lib" "${RUNTIME_DIR}/oleaut32.lib" "${RUNTIME_DIR}/msvcrt.lib"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "the documented host does not link (${status}):\n${out}")
endif()

# Wine names the root of the file system Z:.
function(windows_path out path)
  string(REPLACE "/" "\\" path "Z:${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
file(WRITE "${WORK_DIR}/short-line.M" "M ALFA        12.5\nM SH\n")
windows_path(folder "${prefix}/plugin")
windows_path(sample "${SOURCE_DIR}/examples/sample.M")
windows_path(short_line "${WORK_DIR}/short-line.M")
windows_path(missing "${WORK_DIR}/missing.M")
execute_process(COMMAND ${EMULATOR} "${program}" "${folder}" "${sample}" "${short_line}"
                        "${missing}"
                WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message(STATUS "documented_host:\n${out}")
if(NOT status STREQUAL "0" OR out MATCHES "FAILED" OR NOT out MATCHES "ok: Pellim.dll is freed")
  message(FATAL_ERROR "the documented host fails (exit status ${status}):\n${out}${err}")
endif()
