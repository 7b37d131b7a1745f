# Where `cmake --install` puts the program, at GNUInstallDirs' places under the
# prefix: the editor and travik in bin; the desktop entry, the icons, the
# AppStream metainfo and the MIME type of map files where desktops look for
# them; the manual pages (made from their scdoc sources at build time) and
# travik's bash completion; the Debian copyright file and changelog in the
# package's doc folder. cmake/Packaging.cmake makes the .deb from the same rules.
include(GNUInstallDirs)

# The name desktops know the program by: the desktop entry, the metainfo, the
# MIME package and the icon are all named after it.
set(TRAVIK_APP_ID com.example.zorvane.DalviVPlusTravik)
set(TRAVIK_PACKAGE_NAME dalvi-vplus-travik)

set(travik_desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(travik_icon_sizes 16 22 24 32 48 64 128 256 512)

# What the install rules take from the build, and nothing else: packaging
# builds this target alone rather than every test and benchmark.
add_custom_target(travik_package_contents)

# 1. The programs.
install(TARGETS travik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_dependencies(travik_package_contents travik)

# For Windows only the two programs and the licence: the installer
# (cmake/Packaging.cmake) makes the Start menu entry, the file type and the
# PATH entry; manual pages, desktop files and completion are Linux things.
if(WIN32)
    if(TARGET DalviVPlusTravik)
        install(TARGETS DalviVPlusTravik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        add_dependencies(travik_package_contents DalviVPlusTravik)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
    return()
endif()

if(TARGET DalviVPlusTravik)
    install(TARGETS DalviVPlusTravik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(travik_package_contents DalviVPlusTravik)

    # 2. Desktop integration: the menu entry, which opens map files (%f); the
    #    MIME type of *.travik; the software centre's metainfo; the icons.
    install(FILES ${travik_desktop_dir}/${TRAVIK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${travik_desktop_dir}/${TRAVIK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${travik_desktop_dir}/${TRAVIK_APP_ID}.mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
            RENAME ${TRAVIK_APP_ID}.xml)

    foreach(size IN LISTS travik_icon_sizes)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME ${TRAVIK_APP_ID}.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${TRAVIK_APP_ID}.svg)
endif()

# 3. Manual pages: scdoc makes troff of each page (with the version filled in),
#    compressed as Debian keeps them.
find_program(SCDOC scdoc)
find_program(GZIP gzip)

set(travik_man_pages ${PROJECT_SOURCE_DIR}/tools/travik/travik.1.scd)
if(TARGET DalviVPlusTravik)
    list(APPEND travik_man_pages ${PROJECT_SOURCE_DIR}/app/shell/DalviVPlusTravik.1.scd)
endif()

if(SCDOC AND GZIP)
    set(travik_man_outputs)

    foreach(source IN LISTS travik_man_pages)
        get_filename_component(page ${source} NAME_WLE)               # travik.1
        string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
        set(configured ${PROJECT_BINARY_DIR}/man/${page}.scd)
        set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)

        configure_file(${source} ${configured} @ONLY)
        add_custom_command(OUTPUT ${output}
            COMMAND sh -c "\"$1\" < \"$2\" | \"$3\" -9n > \"$4\"" sh ${SCDOC} ${configured} ${GZIP} ${output}
            DEPENDS ${configured}
            COMMENT "Manual page ${page}"
            VERBATIM)

        list(APPEND travik_man_outputs ${output})
        install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()

    add_custom_target(travik_man_pages ALL DEPENDS ${travik_man_outputs})
    add_dependencies(travik_package_contents travik_man_pages)
else()
    message(STATUS "scdoc or gzip not found: the manual pages are neither built nor installed")
endif()

# 4. Bash completion for travik, where bash-completion loads it on first use.
install(FILES ${PROJECT_SOURCE_DIR}/tools/travik/travik.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME travik)

# 5. The licence terms and the changelog, as Debian keeps them.
set(travik_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
if(GZIP)
    add_custom_command(OUTPUT ${travik_changelog}
        COMMAND sh -c "\"$1\" -9n < \"$2\" > \"$3\"" sh ${GZIP} ${PROJECT_SOURCE_DIR}/resources/debian/changelog ${travik_changelog}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog
        COMMENT "Debian changelog"
        VERBATIM)
    add_custom_target(travik_changelog ALL DEPENDS ${travik_changelog})
    add_dependencies(travik_package_contents travik_changelog)
    install(FILES ${travik_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TRAVIK_PACKAGE_NAME})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TRAVIK_PACKAGE_NAME})
