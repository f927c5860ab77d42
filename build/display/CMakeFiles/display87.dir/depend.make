# Empty dependencies file for display87.
# This may be replaced when dependencies are built.
