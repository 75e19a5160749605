# Installing and packaging: `cmake --build build --target package` makes
#   ravelle-dmx_<version>_amd64.deb          installs into /usr, with its
#                                            dependencies on Debian's Qt 6
#   ravelle-dmx-<version>-linux-x86_64.tar.gz  one folder: the program, its
#                                            launcher, menu entry and icon
# The page is compiled into the program, so the program runs from wherever it
# is installed. Qt comes from the system in both.

set(PACKAGE_FILES ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS ravelle-dmx RUNTIME DESTINATION bin COMPONENT app)
install(FILES ${PACKAGE_FILES}/ravelle-dmx.desktop DESTINATION share/applications COMPONENT app)
install(FILES ${PACKAGE_FILES}/ravelle-dmx.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT app)
# Lets the user at the desktop open the bridge boards without joining the
# dialout group. The .deb puts it where udev reads packaged rules
# (/usr/lib/udev/rules.d); the .tar.gz carries it for add-to-menu.sh to offer.
install(FILES ${PACKAGE_FILES}/70-ravelle-dmx.rules DESTINATION lib/udev/rules.d COMPONENT app)

# Only the .tar.gz: its launcher (which also marks a folder the app may
# replace when it updates itself), the menu script and a short README.
install(PROGRAMS ${PACKAGE_FILES}/launcher.sh DESTINATION . RENAME ravelle-dmx COMPONENT archive)
install(PROGRAMS ${PACKAGE_FILES}/add-to-menu.sh DESTINATION . COMPONENT archive)
install(FILES ${PACKAGE_FILES}/README.txt DESTINATION . COMPONENT archive)

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "ravelle-dmx")
set(CPACK_PACKAGE_VENDOR "Ravelle DMX")
set(CPACK_PACKAGE_CONTACT "Ravelle DMX maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Lighting controller for a robotics competition arena")
set(CPACK_PACKAGE_DESCRIPTION
  "Drives up to 32 DMX fixtures through a USB serial bridge: scenes, a phone remote and the match feed.")
set(CPACK_PACKAGE_FILE_NAME "ravelle-dmx-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_STRIP_FILES ON)
# Each generator makes one package of the components it takes
# (cpack_options.cmake): the .deb leaves out the .tar.gz's own files.
set(CPACK_COMPONENTS_ALL app archive)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
# The dependencies are read off the program (Debian's web engine library
# brings its helper process, libqt6webenginecore6-bin, along with it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PACKAGE_FILES}/cpack_options.cmake)
# Applies the udev rule to a board already plugged in.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PACKAGE_FILES}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The udev rule, read strictly and, where the machine allows, by udev itself.
add_test(NAME UdevRule
  COMMAND /usr/bin/python3 ${PACKAGE_FILES}/tests/udev_rule_test.py ${PACKAGE_FILES}/70-ravelle-dmx.rules)
set_tests_properties(UdevRule PROPERTIES TIMEOUT 120)
