# The stock's valuation at a day: the library and the command line, on a small company and on the demo.
test_pmup(valorisation_test demo_pmup)
add_dependencies(valorisation_test pmupstock-lot)
target_compile_definitions(valorisation_test PRIVATE PMUPSTOCK_LOT="$<TARGET_FILE:pmupstock-lot>")
# Its window, driven by clicks on the demo, offscreen and on an X server.
test_pmup(valorisation_fenetre_test assistant demo_pmup Qt6::Test)
test_firebird(valorisation_fenetre_test_x11 X11 COMMAND $<TARGET_FILE:valorisation_fenetre_test>)
set_tests_properties(valorisation_fenetre_test valorisation_fenetre_test_x11 PROPERTIES TIMEOUT 300)
