# Empty compiler generated dependencies file for plexa_objects.
# This may be replaced when dependencies are built.
