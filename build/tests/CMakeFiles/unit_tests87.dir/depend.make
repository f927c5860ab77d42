# Empty dependencies file for unit_tests87.
# This may be replaced when dependencies are built.
