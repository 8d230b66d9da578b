test_pmup(assistant_test assistant Qt6::Test)
test_pmup(apercu_test assistant Qt6::Test)
