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

# Gives target the built plugin module's path as MOUSEACTIONS_PLUGIN_PATH and builds the module
# before it: for the tests and benchmarks that load it as a host does.
function(mouseactions_use_plugin_module target)
    target_compile_definitions(${target} PRIVATE
        "MOUSEACTIONS_PLUGIN_PATH=\"$<TARGET_FILE:os_mouseactionplugin>\"")
    add_dependencies(${target} os_mouseactionplugin)
endfunction()
