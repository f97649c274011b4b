# Internal checks tests.
