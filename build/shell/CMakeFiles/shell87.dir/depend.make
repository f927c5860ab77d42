# Empty dependencies file for shell87.
# This may be replaced when dependencies are built.
