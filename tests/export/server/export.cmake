# Users export tests.
