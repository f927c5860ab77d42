file(REMOVE_RECURSE
  "libdisplay48.a"
)
