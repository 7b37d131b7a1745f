# The JUCE modules, compiled once into two static libraries: juce_modules, the
# modules free of UI that the application, the tests and the tools all link, and
# juce_gui_modules, graphics and components on top of it, for the editor, its UI
# tests and the image tools alone. The modules are linked PRIVATE so their
# sources are built here only; their compile definitions and include paths are
# passed on to every user through the INTERFACE generator expressions below. The
# UI modules' headers are on the include path only of what links
# juce_gui_modules, so the model, device, file and protocol code cannot use them.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

# The libraries JUCE takes from the system: on Linux through pkg-config, as
# JUCE's own targets say; for Windows the ones built from Debian's sources by
# scripts/build-windows.sh, linked statically. JUCE includes <jpeglib.h> in a
# way that needs the C headers first, so a shim header of that name comes first
# on the include path.
if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    add_library(travik_juce_system_deps INTERFACE)
    target_link_libraries(travik_juce_system_deps INTERFACE ZLIB::ZLIB)
    add_library(travik_juce_image_deps INTERFACE)
    target_include_directories(travik_juce_image_deps INTERFACE
        ${TRAVIK_WINDOWS_PREFIX}/include/juce-jpeg ${PNG_INCLUDE_DIRS} ${JPEG_INCLUDE_DIRS})
    target_link_libraries(travik_juce_image_deps INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    add_library(travik_juce_system_deps INTERFACE)
    target_link_libraries(travik_juce_system_deps INTERFACE juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    add_library(travik_juce_image_deps INTERFACE)
    target_link_libraries(travik_juce_image_deps INTERFACE
        juce::pkgconfig_juce_graphics_LINUX_DEPS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

add_library(juce_modules STATIC)

target_link_libraries(juce_modules
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
        juce::juce_audio_devices
        travik_juce_system_deps
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(juce_modules
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        $<$<NOT:$<PLATFORM_ID:Windows>>:JUCE_USE_CURL=1>
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_XCURSOR=0
        JUCE_JACK=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)

target_include_directories(juce_modules
    INTERFACE
        $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)

set_target_properties(juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# SHA-256 and the other hashes (juce_cryptography): its sources only, as the UI
# modules' below, so that the digest of an image comes from JUCE while every
# other user of juce_modules keeps its compile flags.
get_target_property(juce_cryptography_sources juce::juce_cryptography INTERFACE_JUCE_MODULE_SOURCES)
target_sources(juce_modules PRIVATE ${juce_cryptography_sources})

# JUCE's own sources are not ours to warn about.
target_compile_options(juce_modules PRIVATE -w)
travik_relax_sanitizers_for_juce(juce_modules)

# The UI modules: their own sources only (linking JUCE's module targets would
# compile juce_core and the others a second time), their dependencies through
# juce_modules. Built only for what links it.
get_target_property(juce_graphics_sources juce::juce_graphics INTERFACE_JUCE_MODULE_SOURCES)
get_target_property(juce_gui_basics_sources juce::juce_gui_basics INTERFACE_JUCE_MODULE_SOURCES)
add_library(juce_gui_modules STATIC EXCLUDE_FROM_ALL ${juce_graphics_sources} ${juce_gui_basics_sources})

target_link_libraries(juce_gui_modules
    PUBLIC
        juce_modules
    PRIVATE
        travik_juce_image_deps)

# The Windows libraries JUCE's graphics and windows code asks for with
# "#pragma comment", which MinGW does not read.
if(WIN32)
    target_link_libraries(juce_gui_modules PUBLIC dxgi d2d1 dwrite comctl32 imm32)
endif()

target_compile_definitions(juce_gui_modules
    PUBLIC
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_MODULE_AVAILABLE_juce_gui_basics=1)

set_target_properties(juce_gui_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

target_compile_options(juce_gui_modules PRIVATE -w)
travik_relax_sanitizers_for_juce(juce_gui_modules)
