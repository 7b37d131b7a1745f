# The Windows installer, made by CPack's NSIS generator from the install rules
# (what scripts/build-windows.sh runs):
#
#   cpack -G NSIS64 --config build-windows/CPackConfig.cmake -B build-windows/package
#
# gives build-windows/package/DalviVPlusTravik-VERSION-win64.exe. It installs for
# all users under Program Files (asking for elevation), puts "Dalvi V+ Travik" in
# the Start menu, lets *.travik files open with the editor, offers to put the
# programs' folder (travik.exe) on the PATH, and registers an uninstaller that
# takes all of it away again. /S installs and uninstalls silently; with /S,
# /PATH=all or /PATH=user puts travik.exe on the PATH.
set(CPACK_GENERATOR NSIS64)
set(CPACK_PACKAGE_FILE_NAME "DalviVPlusTravik-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Dalvi V+ Travik")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "DalviVPlusTravik")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Also the Start menu folder's name.
set(CPACK_NSIS_PACKAGE_NAME "Dalvi V+ Travik")
set(CPACK_NSIS_DISPLAY_NAME "Dalvi V+ Travik")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/DalviVPlusTravik.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/DalviVPlusTravik.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\DalviVPlusTravik.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "https://zorvane.example.com/")
set(CPACK_NSIS_CONTACT "travik@zorvane.example.com")

# The Start menu entry: bin\DalviVPlusTravik.exe as "Dalvi V+ Travik".
set(CPACK_PACKAGE_EXECUTABLES DalviVPlusTravik "Dalvi V+ Travik")

# The map files' type, registered for the machine and taken away again; the
# PATH choice from the command line (/PATH=all or /PATH=user) for silent installs.
# A 64-bit installer (NSIS makes a 32-bit one otherwise, which a 64-bit-only
# Windows or Wine cannot start), in Unicode.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include FileFunc.nsh")
# CPack writes these into CPackConfig.cmake as they are, inside quotes, and
# reads them back: the quotes NSIS needs come escaped once more.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "!include \\\"${PROJECT_SOURCE_DIR}/resources/windows/install-file-type.nsh\\\"
!include \\\"${PROJECT_SOURCE_DIR}/resources/windows/install-path-option.nsh\\\"")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "!include \\\"${PROJECT_SOURCE_DIR}/resources/windows/uninstall-file-type.nsh\\\"")
