# Empty compiler generated dependencies file for plexa_static.
# This may be replaced when dependencies are built.
