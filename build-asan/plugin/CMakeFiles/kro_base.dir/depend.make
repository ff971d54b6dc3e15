# Empty dependencies file for kro_base.
# This may be replaced when dependencies are built.
