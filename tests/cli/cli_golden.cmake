# Runs pellim once and compares what it wrote, byte for byte, with golden files.
#   PROGRAM    the program; EMULATOR runs it when set (Wine in the Windows build)
#   ARGS       its arguments, separated by '|'
#   STATUS     the exit status it must give
#   STDOUT     golden file for standard output (optional)
#   STDERR     golden file for standard error (optional)
#   WORK_DIR   folder to run it in
string(REPLACE "|" ";" arguments "${ARGS}")
set(actual_stdout "${OUT_DIR}/${TEST_NAME}.stdout")
set(actual_stderr "${OUT_DIR}/${TEST_NAME}.stderr")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${arguments}
                WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_FILE "${actual_stdout}" ERROR_FILE "${actual_stderr}"
                RESULT_VARIABLE status)

set(failures "")
if(NOT status STREQUAL STATUS)
  file(READ "${actual_stderr}" err)
  string(APPEND failures "exit status ${status}, expected ${STATUS}; stderr:\n${err}\n")
endif()
foreach(stream STDOUT STDERR)
  if(${stream})
    string(TOLOWER ${stream} lower)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${actual_${lower}}" "${${stream}}"
                    RESULT_VARIABLE differs)
    if(differs)
      file(READ "${actual_${lower}}" got)
      file(READ "${${stream}}" want)
      string(APPEND failures "${lower} differs from ${${stream}}\n--- got:\n${got}\n--- want:\n${want}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
