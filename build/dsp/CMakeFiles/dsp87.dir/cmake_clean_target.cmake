file(REMOVE_RECURSE
  "libdsp87.a"
)
