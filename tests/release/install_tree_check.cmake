# Installs the build into an empty folder and checks the result as a user of the release would.
#   BUILD_DIR      the build to install
#   PREFIX         the folder to install into (emptied first)
#   FILES          every file the installed folder must hold and nothing else, '|'-separated
#   BUILT_PROGRAM  pellim in the build tree; PROGRAM the installed one, relative to PREFIX
#   MODULE         where the installed pellim must find the plug-in, relative to PREFIX
#   EMULATOR       runs the programs when set (Wine in the Windows build)
#   SOURCE_DIR     the source tree, for a sample data file
#   COMPILER       the build's C++ compiler; INCLUDE_DIR the headers' folder, relative to PREFIX
#   LOADING_HOSTS  Windows: host programs outside the installed folder that load the installed
#                  module's folder by a plain LoadLibraryW, '|'-separated, and the plug-in
#                  folder PLUGIN_FOLDER (relative to PREFIX), which they also scan
#   PYTHON         the Python the package is for, when the build has it; PYTHON_DIR the
#                  package's folder relative to PREFIX; BUILT_PYTHON_DIR the build tree's
#   STRINGS        binutils' strings, to look for the build's folders in the installed modules,
#                  when CHECK_BUILD_PATHS is on
include(${CMAKE_CURRENT_LIST_DIR}/release_checks.cmake)
set(failures "")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

string(REPLACE "|" ";" expected "${FILES}")
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  string(APPEND failures "the installed folder differs from a release:\n"
         "  not in a release: ${extra}\n  missing: ${missing}\n")
endif()

# The modules are installed as built, debugging information and all, and still name neither the
# source folder nor the build folder.
if(CHECK_BUILD_PATHS)
  check_no_build_paths("${PREFIX}" "${STRINGS}" "${SOURCE_DIR}" "${BUILD_DIR}")
endif()

# The installed program, run from the installed folder, writes what the built one writes; only
# the module it names differs, and that must be the installed one.
function(run_both name)
  foreach(which built installed)
    if(which STREQUAL "built")
      set(program "${BUILT_PROGRAM}")
    else()
      set(program "${PREFIX}/${PROGRAM}")
    endif()
    execute_process(COMMAND ${EMULATOR} "${program}" ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE out_${which} ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status STREQUAL "0")
      string(APPEND failures "${which} pellim ${ARGN}: exit status ${status}\n${err}\n")
    endif()
  endforeach()
  set(out_built "${out_built}" PARENT_SCOPE)
  set(out_installed "${out_installed}" PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

run_both(info info)
set(module_line "\nmodule +([^\n]*)\n$")
if(out_installed MATCHES "${module_line}")
  # Wine shows the path as Windows names it: a drive letter and backslashes.
  string(REPLACE "\\" "/" module "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^[A-Za-z]:" "" module "${module}")
  if(NOT module STREQUAL "${PREFIX}/${MODULE}")
    string(APPEND failures "the installed pellim loaded ${CMAKE_MATCH_1}, not ${PREFIX}/${MODULE}\n")
  endif()
else()
  string(APPEND failures "the installed pellim info names no module:\n${out_installed}\n")
endif()
string(REGEX REPLACE "${module_line}" "\n" info_built "${out_built}")
string(REGEX REPLACE "${module_line}" "\n" info_installed "${out_installed}")
if(NOT info_installed STREQUAL info_built OR info_built STREQUAL "")
  string(APPEND failures "pellim info differs:\n--- installed:\n${out_installed}--- built:\n${out_built}")
endif()

foreach(arguments "dump" "dump|--format|csv|examples/sample.M")
  string(REPLACE "|" ";" arguments "${arguments}")
  run_both(dump ${arguments})
  if(NOT out_installed STREQUAL out_built OR out_built STREQUAL "")
    string(APPEND failures "pellim ${arguments} differs:\n--- installed:\n${out_installed}--- built:\n${out_built}")
  endif()
endforeach()

# A host compiles against the installed headers with nothing of the source tree in reach.
execute_process(COMMAND "${COMPILER}" -std=c++20 -Wall -Wextra -Wpedantic -Werror
                        -I "${PREFIX}/${INCLUDE_DIR}" -c "${SOURCE_DIR}/tests/data/install/host.cpp"
                        -o "${PREFIX}.host.o"
                WORKING_DIRECTORY "${PREFIX}" OUTPUT_VARIABLE out ERROR_VARIABLE out
                RESULT_VARIABLE status)
if(status)
  string(APPEND failures "a host does not compile against ${PREFIX}/${INCLUDE_DIR}:\n${out}\n")
endif()

# A host in a folder of its own loads the installed plug-in from where the release put it, by a
# plain LoadLibraryW of its full path (Wine names the root of the file system Z:).
string(REPLACE "|" ";" loading_hosts "${LOADING_HOSTS}")
get_filename_component(module_folder "${PREFIX}/${MODULE}" DIRECTORY)
set(host_runs "${module_folder}|*PlainLoadLibraryByFullPath|1 test")
if(PLUGIN_FOLDER)
  list(APPEND host_runs
       "${PREFIX}/${PLUGIN_FOLDER}|*PlainLoadLibraryByFullPath:PluginFolderScanTest.*|2 tests")
endif()
foreach(host ${loading_hosts})
  foreach(run ${host_runs})
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 folder)
    list(GET run 1 filter)
    list(GET run 2 passed)
    string(REPLACE "/" "\\" folder "Z:${folder}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "PELLIM_PLUGIN_FOLDER=${folder}"
                            ${EMULATOR} "${host}" --gtest_filter=${filter}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status STREQUAL "0" OR NOT out MATCHES "\\[  PASSED  \\] ${passed}")
      string(APPEND failures "${host} does not load the installed plug-in from ${folder} "
             "(exit status ${status}):\n${out}${err}\n")
    endif()
  endforeach()
endforeach()
# The installed Python package, from the prefix's site folder, loads the installed Pellim.so
# and reads what the build tree's package reads; and /usr/bin/python3 looks in that site folder
# under /usr, where the .deb puts it.
if(PYTHON)
  get_filename_component(site "${PYTHON_DIR}" DIRECTORY)
  foreach(which built installed)
    if(which STREQUAL "built")
      set(path "${BUILT_PYTHON_DIR}")
    else()
      set(path "${PREFIX}/${site}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PELLIM_PLUGIN PYTHONPATH=${path}
                            PYTHONDONTWRITEBYTECODE=1 "${PYTHON}"
                            "${SOURCE_DIR}/tests/data/install/python_check.py" examples/sample.M
                    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE py_${which}
                    ERROR_VARIABLE err RESULT_VARIABLE status)
    if(status)
      string(APPEND failures "the ${which} Python package fails (${status}):\n${err}\n")
    endif()
  endforeach()
  if(NOT py_installed MATCHES "^package ${PREFIX}/${PYTHON_DIR}/__init__.py\nmodule ${PREFIX}/${MODULE}\n")
    string(APPEND failures "the installed package is not the one imported or does not load the "
           "installed module:\n${py_installed}")
  endif()
  string(REGEX REPLACE "^package [^\n]*\nmodule [^\n]*\n" "" read_built "${py_built}")
  string(REGEX REPLACE "^package [^\n]*\nmodule [^\n]*\n" "" read_installed "${py_installed}")
  if(NOT read_installed STREQUAL read_built OR read_built STREQUAL "")
    string(APPEND failures "the installed package reads otherwise:\n${py_installed}--- built:\n${py_built}")
  endif()
  execute_process(COMMAND "${PYTHON}" -c "import sys; print('/usr/${site}' in sys.path)"
                  OUTPUT_VARIABLE searched OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT searched STREQUAL "True")
    string(APPEND failures "${PYTHON} does not search /usr/${site}: ${searched}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
