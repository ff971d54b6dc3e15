file(REMOVE_RECURSE
  "libplexa_static.a"
)
