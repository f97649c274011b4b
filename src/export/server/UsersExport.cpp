// The users export.
