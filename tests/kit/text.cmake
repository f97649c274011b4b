# kav_add_test(...)
