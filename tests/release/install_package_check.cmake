# Runs cpack on the build and checks each archive as a packager and an integrator would: it holds
# exactly the files of a release, with the bytes `cmake --install --strip` gives (PE time stamps
# and checksums aside), no module names the folders the build ran in, every runtime library it
# ships is named in its notices, and lintian finds nothing wrong with the .deb (where lintian is
# installed).
#   BUILD_DIR  the build to pack; CPACK the cpack program; STRINGS binutils' strings, to look
#              for the build's folders in the modules when CHECK_BUILD_PATHS is on
#   OUT_DIR    the folder for the archives (emptied first)
#   FILES      every file a release holds, relative to its root, '|'-separated
#   PACKAGES   the archives cpack must make, as file name patterns, '|'-separated
#   PYTHON     the Python the package is for, when the build has it; PYTHON_DIR its folder and
#              MODULE the plug-in's, relative to the root; SOURCE_DIR the source tree
include(${CMAKE_CURRENT_LIST_DIR}/release_checks.cmake)
set(failures "")

file(REMOVE_RECURSE "${OUT_DIR}")
set(stripped "${OUT_DIR}/install-strip")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${stripped}" --strip
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "cmake --install --strip failed (${status}):\n${out}")
endif()
find_program(lintian lintian)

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

  set(unpacked "${OUT_DIR}/unpacked-${name}")
  if(name MATCHES "\\.deb$")
    execute_process(COMMAND dpkg-deb -x "${package}" "${unpacked}" RESULT_VARIABLE status)
    set(unpacked_root "${unpacked}/usr")
  else()
    file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${unpacked}")
    string(REGEX REPLACE "/$" "" unpacked_root "${unpacked}/${root}")
  endif()
  check_same_bytes("${stripped}" "${unpacked_root}")
  if(CHECK_BUILD_PATHS)
    check_no_build_paths("${unpacked_root}" "${STRINGS}" "${SOURCE_DIR}" "${BUILD_DIR}")
  endif()

  # A library of others that the archive ships is named in its notices.
  if(EXISTS "${unpacked_root}/NOTICE")
    file(READ "${unpacked_root}/NOTICE" notice)
    release_modules("${unpacked_root}" modules)
    foreach(module ${modules})
      get_filename_component(module_name "${module}" NAME)
      string(FIND "${notice}" "${module_name}" at)
      if(NOT module_name MATCHES "^[Pp]ellim" AND at EQUAL -1)
        string(APPEND failures "${name} ships ${module_name}, which its NOTICE does not name\n")
      endif()
    endforeach()
  endif()

  if(lintian AND name MATCHES "\\.deb$")
    execute_process(COMMAND "${lintian}" --fail-on error,warning "${package}"
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(status)
      string(APPEND failures "lintian ${name} (${status}):\n${out}${err}\n")
    endif()
  endif()

  # The .deb's Python package, unpacked, imports and loads the .deb's own Pellim.so.
  if(PYTHON AND name MATCHES "\\.deb$")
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
