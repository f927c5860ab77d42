file(REMOVE_RECURSE
  "libdisplay87.a"
)
