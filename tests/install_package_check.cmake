# Runs cpack on the build and checks that each archive holds exactly the files of a release.
#   BUILD_DIR  the build to pack; CPACK the cpack program
#   OUT_DIR    the folder for the archives (emptied first)
#   FILES      every file a release holds, relative to its root, '|'-separated
#   PACKAGES   the archives cpack must make, as file name patterns, '|'-separated
#   PYTHON     the Python the package is for, when the build has it; PYTHON_DIR its folder and
#              MODULE the plug-in's, relative to the root; SOURCE_DIR the source tree
set(failures "")

file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "cpack failed (${status}):\n${out}")
endif()

string(REPLACE "|" ";" expected "${FILES}")
list(SORT expected)
string(REPLACE "|" ";" patterns "${PACKAGES}")
file(GLOB made RELATIVE "${OUT_DIR}" LIST_DIRECTORIES false "${OUT_DIR}/*")
set(matched "")
foreach(pattern ${patterns})
  file(GLOB package LIST_DIRECTORIES false "${OUT_DIR}/${pattern}")
  list(LENGTH package count)
  if(NOT count EQUAL 1)
    string(APPEND failures "cpack made no single ${pattern}; it made: ${made}\n")
    continue()
  endif()
  get_filename_component(name "${package}" NAME)
  list(APPEND matched "${name}")

  if(name MATCHES "\\.deb$")
    # Listed by dpkg-deb as `ls -l` lines; the package installs under /usr.
    execute_process(COMMAND dpkg-deb --contents "${package}" OUTPUT_VARIABLE listing
                    RESULT_VARIABLE status)
    string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" entries "${listing}")
    set(root "./usr/")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${package}" OUTPUT_VARIABLE listing
                    RESULT_VARIABLE status)
    string(REGEX MATCHALL "[^\n]*[^/\n]\n" entries "${listing}")
    # The archives hold one folder named after themselves.
    string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "/" root "${name}")
  endif()
  if(status)
    string(APPEND failures "cannot list ${name}\n")
    continue()
  endif()
  set(files "")
  foreach(entry ${entries})
    string(STRIP "${entry}" entry)
    string(FIND "${entry}" "${root}" at)
    if(NOT at EQUAL 0)
      list(APPEND files "(outside ${root}) ${entry}")
    else()
      string(LENGTH "${root}" root_length)
      math(EXPR begin "${at} + ${root_length}")
      string(SUBSTRING "${entry}" ${begin} -1 file)
      list(APPEND files "${file}")
    endif()
  endforeach()
  list(SORT files)
  if(NOT files STREQUAL expected)
    string(APPEND failures "${name} holds:\n  ${files}\nnot:\n  ${expected}\n")
  endif()

  # The .deb's Python package, unpacked, imports and loads the .deb's own Pellim.so.
  if(PYTHON AND name MATCHES "\\.deb$")
    set(unpacked "${OUT_DIR}/unpacked-deb")
    execute_process(COMMAND dpkg-deb -x "${package}" "${unpacked}" RESULT_VARIABLE status)
    get_filename_component(site "${PYTHON_DIR}" DIRECTORY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PELLIM_PLUGIN
                            PYTHONPATH=${unpacked}/usr/${site} PYTHONDONTWRITEBYTECODE=1 "${PYTHON}"
                            "${SOURCE_DIR}/tests/data/install/python_check.py" examples/sample.M
                    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE out ERROR_VARIABLE err
                    RESULT_VARIABLE status)
    if(status OR NOT out MATCHES "\nmodule ${unpacked}/usr/${MODULE}\nline,code,name")
      string(APPEND failures "the Python package of ${name} fails (${status}):\n${out}${err}\n")
    endif()
  endif()
endforeach()

set(unexpected ${made})
if(matched)
  list(REMOVE_ITEM unexpected ${matched})
endif()
if(unexpected)
  string(APPEND failures "cpack made more than the release's archives: ${unexpected}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
