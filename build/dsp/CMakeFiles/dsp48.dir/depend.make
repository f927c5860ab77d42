# Empty dependencies file for dsp48.
# This may be replaced when dependencies are built.
