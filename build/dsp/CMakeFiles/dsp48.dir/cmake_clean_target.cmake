file(REMOVE_RECURSE
  "libdsp48.a"
)
