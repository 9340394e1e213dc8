# Run by CPack once the package's files are staged, before they are packed:
# the programs go to /usr/bin, where the system finds Fwlink by itself, so
# they carry no RPATH (Debian's rule).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/usr/bin/[^/]+$")
    file(RPATH_REMOVE FILE "${file}")
  endif()
endforeach()
