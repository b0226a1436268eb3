# Builds the Python wheel as a user does (pip, Debian's setuptools and wheel, no build
# isolation, no index) and checks that it carries the extension and Pellim.so, and that the
# unpacked wheel imports and reads through the plug-in inside it.
#   PYTHON      the Python the package is for
#   SOURCE_DIR  the source tree
#   OUT_DIR     the folder for the wheel (emptied first)
set(failures "")
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${PYTHON}" -m pip wheel "${SOURCE_DIR}/python" --no-build-isolation
                        --no-deps --no-index -w "${OUT_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "pip wheel failed (${status}):\n${out}")
endif()
file(GLOB wheels "${OUT_DIR}/pellim-*.whl")
list(LENGTH wheels count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "pip wheel made no single pellim wheel: ${wheels}")
endif()
file(ARCHIVE_EXTRACT INPUT "${wheels}" DESTINATION "${OUT_DIR}/unpacked")
foreach(file pellim/lib/Pellim.so pellim/__init__.py pellim/dask.py pellim/py.typed)
  if(NOT EXISTS "${OUT_DIR}/unpacked/${file}")
    string(APPEND failures "the wheel holds no ${file}\n")
  endif()
endforeach()
file(GLOB extension "${OUT_DIR}/unpacked/pellim/_pellim*.so")
if(NOT extension)
  string(APPEND failures "the wheel holds no compiled module\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PELLIM_PLUGIN
                        PYTHONPATH=${OUT_DIR}/unpacked PYTHONDONTWRITEBYTECODE=1 "${PYTHON}"
                        "${SOURCE_DIR}/tests/data/install/python_check.py" examples/sample.M
                WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(status OR NOT out MATCHES "\nmodule ${OUT_DIR}/unpacked/pellim/lib/Pellim.so\nline,code,name")
  string(APPEND failures "the unpacked wheel does not read through its own plug-in (${status}):\n${out}${err}\n")
endif()
# The wheel's metadata names the project's licence.
file(GLOB metadata "${OUT_DIR}/unpacked/pellim-*.dist-info/METADATA")
if(NOT metadata)
  string(APPEND failures "the wheel holds no METADATA\n")
else()
  file(READ "${metadata}" text)
  if(NOT text MATCHES "\nLicense: MIT\n" OR NOT text MATCHES "Classifier: License :: OSI Approved :: MIT License")
    string(APPEND failures "the wheel's metadata does not name the MIT licence:\n${text}\n")
  endif()
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
