# Run by cpack on the files staged for the package, before it packs them.
# cpack makes the staging directories itself, and mkdir takes the umask off
# their mode: under umask 077 the package's /usr would be 0700. Every
# directory of the package is the package's own, and opens to all.
file(GLOB_RECURSE odovant_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS odovant_staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
  endif()
endforeach()
