test_pmup(assistant_test assistant Qt6::Test)
test_pmup(apercu_test assistant Qt6::Test)
# The whole company from the window is compared with the command line's run.
add_dependencies(assistant_test pmupstock-lot)
target_compile_definitions(assistant_test PRIVATE PMUPSTOCK_LOT="$<TARGET_FILE:pmupstock-lot>")
# Taking a run back from the window, driven by clicks on the demo, offscreen and on an X server.
test_pmup(annulation_fenetre_test assistant demo_pmup Qt6::Test)
test_firebird(annulation_fenetre_test_x11 X11 COMMAND $<TARGET_FILE:annulation_fenetre_test>)
set_tests_properties(annulation_fenetre_test annulation_fenetre_test_x11 PROPERTIES TIMEOUT 300)
