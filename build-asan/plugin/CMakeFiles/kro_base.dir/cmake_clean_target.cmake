file(REMOVE_RECURSE
  "libkro_base.a"
)
