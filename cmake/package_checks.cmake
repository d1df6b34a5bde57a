# Read by cpack before it packages: a Debian package needs `file` and
# dpkg-shlibdeps to work out its Depends: field, and CPack would otherwise
# warn and leave the field out.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(BLOCKCFG_FILE_TOOL file)
  find_program(BLOCKCFG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT BLOCKCFG_FILE_TOOL OR NOT BLOCKCFG_SHLIBDEPS)
    message(FATAL_ERROR "A Debian package needs the programs file and dpkg-shlibdeps: "
                        "run tools/install-deps package (or apt-get install file dpkg-dev)")
  endif()
endif()
