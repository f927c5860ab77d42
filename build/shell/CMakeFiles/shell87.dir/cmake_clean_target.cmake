file(REMOVE_RECURSE
  "libshell87.a"
)
