# The checks against a directory node.
