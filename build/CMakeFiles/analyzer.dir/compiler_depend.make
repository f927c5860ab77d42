# Empty compiler generated dependencies file for analyzer.
# This may be replaced when dependencies are built.
