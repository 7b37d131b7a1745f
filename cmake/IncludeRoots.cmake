# The sources spell their includes from the project root ("app/model/Arrays.h"),
# but no target has the project root on its include path: that would let any
# folder include any other. Instead each folder gets an include root of its own
# in the build tree, holding a link to that folder alone at the same relative
# path. A library puts its folder's root on its PUBLIC include path, so its users
# see it and nothing else: an include of a folder a target does not link does not
# compile. tests/layering/check_layering.sh checks the folders that share a
# library (model, device and files; the firmware core and its wizard).
function(travik_include_folder target scope folder)
    string(REPLACE "/" "_" name "${folder}")
    set(root "${PROJECT_BINARY_DIR}/include-roots/${name}")
    if(NOT IS_SYMLINK "${root}/${folder}")
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} "${root}")
endfunction()
