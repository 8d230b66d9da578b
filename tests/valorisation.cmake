# The stock's valuation at a day: the library and the command line, on a small company and on the demo.
test_pmup(valorisation_test demo_pmup)
add_dependencies(valorisation_test pmupstock-lot)
target_compile_definitions(valorisation_test PRIVATE PMUPSTOCK_LOT="$<TARGET_FILE:pmupstock-lot>")
