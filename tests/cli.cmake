# pellim, the command-line host: its sink and writers as units, then the program itself, run
# on the sample data files and compared byte for byte with golden output. The golden files
# serve both builds, so the Windows program must write exactly what the native one writes.

pellim_add_test(cli_sink_test cli_sink_test.cpp LIBS cli_core)
target_compile_definitions(cli_sink_test PRIVATE PELLIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(cli_sink_test Pellim)
pellim_add_test(cli_output_test cli_output_test.cpp LIBS cli_core)

set(PELLIM_CLI_GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/data/cli)
set(PELLIM_CLI_ACTUAL ${CMAKE_CURRENT_BINARY_DIR}/cli-actual)

# pellim_cli_golden(NAME STATUS status ARGS args... [STDOUT file] [STDERR file] [WORK_DIR dir]
#                   [ENVIRONMENT vars...])
# Relative paths in ARGS are taken from the source tree, as a user in a fresh clone types them.
function(pellim_cli_golden name)
  cmake_parse_arguments(ARG "" "STATUS;STDOUT;STDERR;WORK_DIR" "ARGS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_WORK_DIR)
    set(ARG_WORK_DIR ${PROJECT_SOURCE_DIR})
  endif()
  set(stdout "")
  set(stderr "")
  if(ARG_STDOUT)
    set(stdout ${PELLIM_CLI_GOLDEN}/${ARG_STDOUT})
  endif()
  if(ARG_STDERR)
    set(stderr ${PELLIM_CLI_GOLDEN}/${ARG_STDERR})
  endif()
  string(REPLACE ";" "|" args "${ARG_ARGS}")
  add_test(NAME cli_golden_${name}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pellim>
                   "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" "-DARGS=${args}"
                   -DSTATUS=${ARG_STATUS} -DSTDOUT=${stdout} -DSTDERR=${stderr}
                   -DWORK_DIR=${ARG_WORK_DIR} -DOUT_DIR=${PELLIM_CLI_ACTUAL}
                   -DTEST_NAME=${name} -P ${CMAKE_CURRENT_SOURCE_DIR}/cli_golden.cmake)
  set_tests_properties(cli_golden_${name} PROPERTIES LABELS cli_golden)
  if(ARG_ENVIRONMENT)
    set_tests_properties(cli_golden_${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# Every format on every sample; the short line's records come out before its error.
foreach(sample sample crlf short-line)
  set(status 0)
  if(sample STREQUAL "short-line")
    set(status 3)
  endif()
  foreach(format table csv jsonl)
    pellim_cli_golden(dump_${sample}_${format} STATUS ${status}
                      ARGS dump --format ${format} examples/${sample}.M
                      STDOUT ${sample}.${format})
  endforeach()
endforeach()
pellim_cli_golden(dump_short_line_message STATUS 3 ARGS dump examples/short-line.M
                  STDERR short-line.stderr)

# The README's first command: no file, the sample inside the program.
pellim_cli_golden(dump_bundled_sample STATUS 0 ARGS dump STDOUT bundled-sample.table)

# Several files in one call, each reported on its own; the worst status wins.
pellim_cli_golden(dump_several_files STATUS 4
                  ARGS dump -f csv examples/crlf.M tests/data/cli/missing.M examples/short-line.M
                       examples
                  STDOUT several-files.csv STDERR several-files.stderr)
pellim_cli_golden(dump_name_not_cp1251 STATUS 3 ARGS dump -f csv tests/data/cli/bad-name.M
                  STDOUT bad-name.csv STDERR bad-name.stderr)
pellim_cli_golden(dump_raw_names STATUS 0 ARGS dump -f csv --encoding raw examples/sample.M
                  STDOUT sample-raw.csv)
pellim_cli_golden(dump_jsonl_needs_utf8 STATUS 2 ARGS dump -f jsonl -e raw examples/sample.M
                  STDOUT empty.txt STDERR jsonl-needs-utf8.stderr)
pellim_cli_golden(dump_unknown_format STATUS 2 ARGS dump -f xml examples/sample.M STDOUT empty.txt)
pellim_cli_golden(no_command STATUS 2 ARGS STDOUT empty.txt)
pellim_cli_golden(plugin_missing STATUS 4 ARGS --plugin tests/data/cli/no-such-module info
                  STDOUT empty.txt)
# A module whose factory fails, as the plug-in's does when its core cannot be loaded.
pellim_cli_golden(plugin_factory_fails STATUS 4
                  ARGS --plugin FailingFactory${CMAKE_SHARED_MODULE_SUFFIX} info STDOUT empty.txt
                  WORK_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
if(WIN32)
  # The plug-in's own Pellim.dll in a folder without its core (tests/loading makes it).
  pellim_cli_golden(plugin_core_missing STATUS 4 ARGS --plugin plugin-without-core/Pellim.dll info
                    STDOUT empty.txt WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/loading)
endif()

pellim_cli_golden(check_files STATUS 1
                  ARGS check examples/sample.M tests/data/cli/not-of-format.txt examples/crlf.M
                  STDOUT check.txt)
pellim_cli_golden(check_all_match STATUS 0 ARGS check examples/sample.M examples/short-line.M)
pellim_cli_golden(check_missing STATUS 4 ARGS check tests/data/cli/missing.M
                  STDERR check-missing.stderr)

# Cyrillic paths reach the plug-in whole: UTF-8 natively, UTF-16 through the Windows command
# line (Wine converts our UTF-8 arguments by the locale). A character outside code page 1251
# is one the plug-in cannot take.
set(cyrillic_dir ${CMAKE_CURRENT_BINARY_DIR}/cli-paths)
file(MAKE_DIRECTORY ${cyrillic_dir}/данные)
configure_file(${PROJECT_SOURCE_DIR}/examples/sample.M ${cyrillic_dir}/данные/Проба.M COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/examples/sample.M ${cyrillic_dir}/データ.M COPYONLY)
pellim_cli_golden(dump_cyrillic_path STATUS 0 ARGS dump -f csv данные/Проба.M
                  STDOUT cyrillic-path.csv WORK_DIR ${cyrillic_dir} ENVIRONMENT LC_ALL=C.UTF-8)
if(WIN32)
  pellim_cli_golden(dump_path_outside_cp1251 STATUS 4 ARGS dump データ.M
                    STDERR path-outside-cp1251.stderr WORK_DIR ${cyrillic_dir}
                    ENVIRONMENT LC_ALL=C.UTF-8)
else()
  # Natively pellim opens such a file itself and hands the plug-in a name of the open file;
  # its messages still name the path the user gave.
  foreach(folder "café" "数据" "Zoë Müller")
    file(MAKE_DIRECTORY "${cyrillic_dir}/${folder}")
    configure_file(${PROJECT_SOURCE_DIR}/examples/sample.M "${cyrillic_dir}/${folder}/sample.M"
                   COPYONLY)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/examples/short-line.M "${cyrillic_dir}/数据/short-line.M"
                 COPYONLY)
  pellim_cli_golden(dump_path_outside_cp1251 STATUS 0
                    ARGS dump -f csv café/sample.M 数据/sample.M "Zoë Müller/sample.M" データ.M
                    STDOUT outside-cp1251.csv WORK_DIR ${cyrillic_dir} ENVIRONMENT LC_ALL=C.UTF-8)
  pellim_cli_golden(dump_path_outside_cp1251_failures STATUS 4
                    ARGS dump -f csv "Zoë Müller/missing.M" 数据/short-line.M
                    STDOUT outside-cp1251-failures.csv STDERR outside-cp1251-failures.stderr
                    WORK_DIR ${cyrillic_dir} ENVIRONMENT LC_ALL=C.UTF-8)
endif()

# A file whose every read fails is a read error, not an empty file.
if(NOT WIN32)
  pellim_cli_golden(dump_read_error STATUS 4 ARGS dump /proc/self/mem STDOUT empty.txt
                    STDERR read-error.stderr)
endif()

# Help, version and info say what they must; their exact wording is CLI11's and the module's.
pellim_cli_golden(help_succeeds STATUS 0 ARGS --help)
pellim_cli_golden(dump_help_succeeds STATUS 0 ARGS dump --help)
pellim_cli_golden(version_succeeds STATUS 0 ARGS dump --version)
add_test(NAME cli_help COMMAND pellim --help)
set_tests_properties(cli_help PROPERTIES PASS_REGULAR_EXPRESSION
                     "Usage: pellim.*info.*check.*dump.*Exit status:.*130")
add_test(NAME cli_dump_help COMMAND pellim dump --help)
set_tests_properties(cli_dump_help PROPERTIES PASS_REGULAR_EXPRESSION
                     "--format.*table.*csv.*jsonl.*--encoding.*Exit status:")
add_test(NAME cli_version COMMAND pellim --version)
set_tests_properties(cli_version PROPERTIES PASS_REGULAR_EXPRESSION "^pellim 1\\.0\\.6")
foreach(command info check dump)
  add_test(NAME cli_version_${command} COMMAND pellim ${command} --version)
  set_tests_properties(cli_version_${command} PROPERTIES PASS_REGULAR_EXPRESSION "^pellim 1\\.0\\.6")
endforeach()
add_test(NAME cli_info COMMAND pellim info)
if(WIN32)
  set(version_record ".*file version +\"1\\.00\\.0006\".*description +\"[^\"]*Pellim \"")
endif()
set_tests_properties(cli_info PROPERTIES PASS_REGULAR_EXPRESSION
  "name +Pellim\nidentifier +\\{23733925-FB1C-40F4-BCDA-41A11529A27C\\}\nformat +Pellim\nfile filter +\\*\\.L;\\*\\.T;\\*\\.M;\\*\\.X\nfixed number +1\n${version_record}.*module +[^\n]*Pellim\\.(so|dll)\n$")

# The progress bar and Ctrl-C under a pseudo-terminal: POSIX only.
if(NOT WIN32)
  pellim_add_test(cli_terminal_test cli_terminal_test.cpp LIBS util)
  add_dependencies(cli_terminal_test pellim)
endif()
