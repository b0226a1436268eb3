# Warnings, sanitizers and the Windows runtime linkage, for every target of the tree.

# The warnings are a target's usage requirement, so that they reach our code and no one else's
# (GoogleTest's, say): pellim_warnings, linked by every target of the tree at the end of the
# top-level CMakeLists.txt (pellim_warn_every_target). Generator expressions keep these flags
# away from windres, which compiles the version record.
add_library(pellim_warnings INTERFACE)
target_compile_options(pellim_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CXX>:-Wpedantic>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${PELLIM_WERROR}>>:-Werror>)

# pellim_warn_every_target(DIRECTORY): every target that compiles code, in DIRECTORY and the
# folders under it that belong to the tree, links pellim_warnings.
function(pellim_warn_every_target directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE pellim_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder ${folders})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${folder} ours)
    if(ours)
      pellim_warn_every_target(${folder})
    endif()
  endforeach()
endfunction()

# What ships names neither the source nor the build folder: __FILE__ in assertions and the
# debugging information say build/... and paths relative to the source root instead. The build
# folder is mapped first in GCC's eyes (it checks the last map given first), as it lies inside
# the source folder in every preset.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>
                    $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/>)

if(PELLIM_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "PELLIM_SANITIZE is for the native build only")
  endif()
  add_compile_options(-fsanitize=${PELLIM_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PELLIM_SANITIZE})
endif()
if(PELLIM_FUZZ)
  # Coverage for libFuzzer in every target, the module that fuzzers load included; only the
  # fuzzers themselves link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # Exceptions unwind across the modules of a process (a MinGW host's sink throws through the
  # plug-in's frames, and the tests catch what the plug-in throws): libgcc is shared, one DWARF-2
  # unwinder per process, while libstdc++ and winpthread are linked in, so a program of ours
  # imports only system DLLs and libgcc_s_dw2-1.dll. g++ appends its own -lstdc++ -lpthread
  # after our flags, hence the explicit static group at the end of every link line, which stays
  # static for what g++ appends: the system's libraries and libgcc_s.a are import libraries all
  # the same. A module that is to import system DLLs only (Pellim.dll, PellimCore.dll) links
  # with -static in place of these link options.
  add_link_options(-static-libstdc++ -shared-libgcc)
  set(CMAKE_CXX_STANDARD_LIBRARIES
      "${CMAKE_CXX_STANDARD_LIBRARIES} -Wl,-Bstatic -lstdc++ -lwinpthread")
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

  # The runtime DLLs that every program of ours needs beside it (the plug-in needs none).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                  OUTPUT_VARIABLE PELLIM_LIBGCC_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_file(PELLIM_WINPTHREAD_DLL libwinpthread-1.dll
            PATHS /usr/i686-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
  set(PELLIM_RUNTIME_DLLS ${PELLIM_LIBGCC_DLL} ${PELLIM_WINPTHREAD_DLL})
  file(COPY ${PELLIM_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
