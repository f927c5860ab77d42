file(REMOVE_RECURSE
  "libshell48.a"
)
