# Empty compiler generated dependencies file for display48.
# This may be replaced when dependencies are built.
