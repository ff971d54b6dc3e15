# Empty compiler generated dependencies file for plexa.
# This may be replaced when dependencies are built.
