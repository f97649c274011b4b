# Set-up window tests.
