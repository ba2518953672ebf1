# The program's packaged assets: Qt resources of the library vx_assets under ":/assets/", and the
# generated manifest ":/AssetManifest.json" that lists them in the order they are added. Every
# asset is added in src/assets/CMakeLists.txt, which writes the manifest last.

# vx_add_assets(NAME name BASE dir FILES file...): embeds the files, each under its path relative
# to BASE (which must start with "assets/"), and appends those paths to the manifest.
function(vx_add_assets)
    cmake_parse_arguments(A "" "NAME;BASE" "FILES" ${ARGN})
    set(names)
    foreach(file ${A_FILES})
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
            OUTPUT_VARIABLE absolute)
        cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${A_BASE} OUTPUT_VARIABLE name)
        # The names are written into the JSON manifest as they are.
        if(NOT name MATCHES "^assets/[A-Za-z0-9_./-]+$")
            message(FATAL_ERROR "Asset ${file}: its path under ${A_BASE} must be assets/..., "
                "of letters, digits and _ . / -")
        endif()
        list(APPEND names ${name})
    endforeach()
    get_property(known GLOBAL PROPERTY VX_ASSET_NAMES)
    foreach(name ${names})
        if(name IN_LIST known)
            message(FATAL_ERROR "Asset ${name} is added twice")
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VX_ASSET_NAMES ${names})
    # Uncompressed: the assets read at start are then read in place, without a decompressed copy.
    qt_add_resources(vx_assets ${A_NAME} PREFIX / BASE ${A_BASE} FILES ${A_FILES}
        OPTIONS --no-compress)
endfunction()

# Writes the manifest of every asset added so far and embeds it.
function(vx_write_asset_manifest)
    get_property(names GLOBAL PROPERTY VX_ASSET_NAMES)
    set(entries)
    foreach(name ${names})
        list(APPEND entries "  \"${name}\": [\"${name}\"]")
    endforeach()
    list(JOIN entries ",\n" body)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/manifest/AssetManifest.json)
    # Rewritten only when it changes, so the resources are rebuilt only then.
    file(CONFIGURE OUTPUT ${manifest} CONTENT "{\n${body}\n}\n" @ONLY)
    qt_add_resources(vx_assets asset_manifest PREFIX / BASE ${CMAKE_CURRENT_BINARY_DIR}/manifest
        FILES ${manifest} OPTIONS --no-compress)
endfunction()
