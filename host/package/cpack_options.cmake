# Read by CPack once per generator.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The .deb leaves out the .tar.gz's own files.
  set(CPACK_COMPONENTS_ALL app)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The .tar.gz is one folder.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
