# Empty dependencies file for unit_tests48.
# This may be replaced when dependencies are built.
