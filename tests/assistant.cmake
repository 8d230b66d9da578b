test_pmup(assistant_test assistant Qt6::Test)
test_pmup(apercu_test assistant Qt6::Test)
# The whole company from the window is compared with the command line's run.
add_dependencies(assistant_test pmupstock-lot)
target_compile_definitions(assistant_test PRIVATE PMUPSTOCK_LOT="$<TARGET_FILE:pmupstock-lot>")
