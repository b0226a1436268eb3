# pellim lint: its engine with the real plug-in module, its own reading as units, and the
# command on the samples and fixtures.

pellim_add_test(lint_engine_test cli/lint_engine_test.cpp LIBS cli_core)
target_compile_definitions(lint_engine_test PRIVATE PELLIM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(lint_engine_test Pellim)
pellim_add_test(lint_units_test cli/lint_units_test.cpp LIBS pellim_lint)
