# Empty dependencies file for dsp87.
# This may be replaced when dependencies are built.
