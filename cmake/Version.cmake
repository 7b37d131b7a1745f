# The program's name and version, from project(VERSION): as a header for the code
# (#include "TravikVersion.h" through the travik_version target), and as a shell
# file for the scripts that look for its window (build/generated/TravikVersion.sh).

# The name the editor's window title and the package show.
set(TRAVIK_APP_NAME "Dalvi V+ Travik")

# The build tag the About box shows after the version ("v1.07 Build 2e").
set(TRAVIK_BUILD_TAG 2e)

configure_file(${CMAKE_CURRENT_LIST_DIR}/TravikVersion.h.in
               ${PROJECT_BINARY_DIR}/generated/TravikVersion.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TravikVersion.sh.in
               ${PROJECT_BINARY_DIR}/generated/TravikVersion.sh @ONLY)

add_library(travik_version INTERFACE)
target_include_directories(travik_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
