# pellim lint: its engine with the real plug-in module, its own reading as units, and the
# command on the samples and fixtures.

pellim_add_test(lint_engine_test lint_engine_test.cpp LIBS cli_core)
target_compile_definitions(lint_engine_test PRIVATE PELLIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(lint_engine_test Pellim)
pellim_add_test(lint_units_test lint_units_test.cpp LIBS pellim_lint)

# The command as a user runs it, compared byte for byte with golden output in both builds.
set(lint_golden ../../cli/lint/golden)
pellim_cli_golden(lint_examples STATUS 1
                  ARGS lint examples/crlf.M examples/sample.M examples/short-line.M
                  STDOUT ${lint_golden}/lint-examples.txt
                  STDERR ${lint_golden}/lint-examples.stderr)
pellim_cli_golden(lint_csv STATUS 1
                  ARGS lint -f csv tests/cli/lint/blank-number.M tests/cli/lint/both-separators.M
                  STDOUT ${lint_golden}/lint-fixtures.csv)
pellim_cli_golden(lint_jsonl STATUS 1
                  ARGS lint --format jsonl tests/cli/lint/short-lines.M tests/cli/lint/utf8-name.M
                  STDOUT ${lint_golden}/lint-fixtures.jsonl)
pellim_cli_golden(lint_max_per_rule STATUS 1
                  ARGS lint --max-per-rule 1 tests/cli/lint/not-decimal.M
                  STDOUT ${lint_golden}/lint-max-per-rule.txt
                  STDERR ${lint_golden}/lint-max-per-rule.stderr)
pellim_cli_golden(lint_no_finding STATUS 0 ARGS lint examples/sample.M STDOUT empty.txt)
pellim_cli_golden(lint_missing_file STATUS 4 ARGS lint tests/data/cli/missing.M STDOUT empty.txt)
pellim_cli_golden(lint_needs_a_file STATUS 2 ARGS lint STDOUT empty.txt)
pellim_cli_golden(lint_unknown_format STATUS 2 ARGS lint -f xml examples/sample.M STDOUT empty.txt)
add_test(NAME cli_lint_help COMMAND pellim lint --help)
set_tests_properties(cli_lint_help PROPERTIES PASS_REGULAR_EXPRESSION
                     "--format.*text.*csv.*jsonl.*--max-per-rule.*Exit status:")

# dump refuses a file that fails the plug-in's format check, and goes on with the next one;
# --no-check imports it anyway; an empty file holds no record and is not refused.
pellim_cli_golden(dump_refuses_not_of_format STATUS 1
                  ARGS dump -f csv tests/data/cli/not-of-format.txt examples/crlf.M
                  STDOUT crlf.csv STDERR ${lint_golden}/dump-refused.stderr)
pellim_cli_golden(dump_no_check STATUS 0
                  ARGS dump -f csv --no-check tests/data/cli/not-of-format.txt
                  STDOUT ${lint_golden}/dump-no-check.csv)
pellim_cli_golden(dump_empty_file_not_refused STATUS 0
                  ARGS dump -f csv tests/cli/lint/golden/empty.M
                  STDOUT ${lint_golden}/dump-empty.csv)
