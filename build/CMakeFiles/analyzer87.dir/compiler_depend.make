# Empty compiler generated dependencies file for analyzer87.
# This may be replaced when dependencies are built.
