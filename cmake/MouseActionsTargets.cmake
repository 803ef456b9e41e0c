# Settings shared by every library that goes into the plugin module.
function(mouseactions_library target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    mouseactions_warnings(${target})
    # Without this, moc's STB_GNU_UNIQUE symbols keep a Qt 6 module mapped after dlclose, so a
    # host that unloads the plugin would never run its unload order.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fno-gnu-unique)
    endif()
endfunction()

function(mouseactions_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
endfunction()

# Links target privately to the pkg-config module and defines definition where the module is
# found; where it is not, the target builds without it (each caller has its fallback).
function(mouseactions_optional_pkg target module definition)
    find_package(PkgConfig QUIET)
    if(NOT PkgConfig_FOUND)
        return()
    endif()
    string(TOUPPER "MOUSEACTIONS_PKG_${module}" prefix)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
    if(${prefix}_FOUND)
        target_link_libraries(${target} PRIVATE PkgConfig::${prefix})
        target_compile_definitions(${target} PRIVATE ${definition})
    endif()
endfunction()

# Gives target the built plugin module's path as MOUSEACTIONS_PLUGIN_PATH and builds the module
# before it: for the tests and benchmarks that load it as a host does.
function(mouseactions_use_plugin_module target)
    target_compile_definitions(${target} PRIVATE
        "MOUSEACTIONS_PLUGIN_PATH=\"$<TARGET_FILE:os_mouseactionplugin>\"")
    add_dependencies(${target} os_mouseactionplugin)
endfunction()

# The table's scan is inlined wherever actionFor is called. Left to chance, the loop of the tool's
# slot 7 lands wherever the code before it ends, and across a 32- or 64-byte boundary it runs up
# to half as fast again, so its speed changed with unrelated changes to the module. Aligned, the
# loop (22 bytes) starts a cache line and fits in it. Every function starts one too: the same
# machine code entered 16 bytes past a line or on one measured apart, and a ratio of the tool's
# slot to a baseline built here must not rest on which of the two each entry got.
function(mouseactions_align_lookup target)
    if(NOT MOUSEACTIONS_ALIGN_LOOKUP)
        return()
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC enters a rotated loop by a jump and aligns its head as a jump target, not a loop.
        target_compile_options(${target} PRIVATE -falign-functions=64 -falign-loops=64
                               -falign-jumps=64)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE -falign-functions=64 -falign-loops=64)
    endif()
endfunction()

# mouseactions_path_from_bin(VAR FOLDER): an install folder (relative to the prefix, or absolute)
# as the host finds it from its executable's folder: relative while both folders are, so the
# installed tree can move, else absolute.
function(mouseactions_path_from_bin var folder)
    if(IS_ABSOLUTE "${folder}")
        set(full "${folder}")
    else()
        set(full "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    if(IS_ABSOLUTE "${folder}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
        set(${var} "${full}" PARENT_SCOPE)
    else()
        file(RELATIVE_PATH relative "${CMAKE_INSTALL_FULL_BINDIR}" "${full}")
        set(${var} "${relative}" PARENT_SCOPE)
    endif()
endfunction()
