# The Debian package, made by CPack from the install rules (cmake/Install.cmake):
#
#   cpack -G DEB --config build/CPackConfig.cmake -B build/package
#
# (what scripts/package.sh runs) gives
# build/package/dalvi-vplus-travik_VERSION-1_ARCH.deb, stripped, with its
# dependencies on shared libraries worked out by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME ${TRAVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zorvane Audio")
set(CPACK_PACKAGE_CONTACT "Zorvane Audio <travik@zorvane.example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zorvane.example.com/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for the Dalvi V+ DAW control surface")
# The extended description, wrapped as dpkg shows it (CPack indents the lines).
set(CPACK_PACKAGE_DESCRIPTION [=[
The Dalvi V+ is a USB MIDI control surface for digital audio workstations,
with 50 mappable buttons and four control modes: Mackie Control, Logic Pro,
Pro Tools (HUI) and User Defined.

This package holds its editor, which shows what each button sends, lets the
buttons of the User Defined mode be changed, sends the map to the device,
keeps maps in files and upgrades the device's firmware; and travik, a
command-line tool that does the same from scripts.]=])

if(WIN32)
    include(WindowsInstaller)
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# JUCE opens the X libraries itself at run time, so dpkg-shlibdeps cannot see
# them in the binaries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxinerama1, libxrandr2, libxrender1")

include(CPack)
