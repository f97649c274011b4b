# The users export set-up window.
