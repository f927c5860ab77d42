# Empty dependencies file for shell48.
# This may be replaced when dependencies are built.
