# The kit for other hosts, in the install component Development: the host interface headers
# (a host includes "hostapi/toolplugininterface.h"), a CMake package giving MouseActions::HostApi
# and a pkg-config file, mouseactions-hostapi.
include(CMakePackageConfigHelpers)

set(kit_include_root ${CMAKE_INSTALL_INCLUDEDIR}/mouseactions)
set(kit_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/MouseActions)
set(kit_pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(kit_headers)
foreach(header descriptionsink.h helpviewer.h hostfeaturesource.h hostvocabulary.h
               settingsreader.h settingswriter.h toolhost.h toolinterface.h
               toolplugininterface.h vendorplugininterface.h)
    list(APPEND kit_headers ${PROJECT_SOURCE_DIR}/hostapi/${header})
endforeach()
list(APPEND kit_headers ${PROJECT_BINARY_DIR}/hostapi/hostidentifiers.h)
install(FILES ${kit_headers} DESTINATION ${kit_include_root}/hostapi COMPONENT Development)

install(TARGETS mouseactions_hostapi EXPORT MouseActionsTargets COMPONENT Development
        INCLUDES DESTINATION ${kit_include_root})
install(EXPORT MouseActionsTargets NAMESPACE MouseActions:: DESTINATION ${kit_cmake_dir}
        COMPONENT Development)

set(MOUSEACTIONS_KIT_QT_MAJOR ${QT_VERSION_MAJOR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MouseActionsConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kit/MouseActionsConfig.cmake
    INSTALL_DESTINATION ${kit_cmake_dir}
    PATH_VARS MOUSEACTIONS_PLUGIN_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kit/MouseActionsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kit/MouseActionsConfig.cmake
              ${PROJECT_BINARY_DIR}/kit/MouseActionsConfigVersion.cmake
        DESTINATION ${kit_cmake_dir} COMPONENT Development)

# Its prefix is found from the file's own folder, so the installed tree can move as the host's can.
if(IS_ABSOLUTE "${kit_pkgconfig_dir}")
    set(kit_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH prefix_from_pc "${CMAKE_INSTALL_PREFIX}/${kit_pkgconfig_dir}"
         "${CMAKE_INSTALL_PREFIX}")
    string(REGEX REPLACE "/$" "" prefix_from_pc "${prefix_from_pc}")
    set(kit_pc_prefix "\${pcfiledir}/${prefix_from_pc}")
endif()
foreach(folder kit_include_root MOUSEACTIONS_PLUGIN_INSTALL_DIR)
    if(IS_ABSOLUTE "${${folder}}")
        set(kit_pc_${folder} "${${folder}}")
    else()
        set(kit_pc_${folder} "\${prefix}/${${folder}}")
    endif()
endforeach()
# No -fPIC here, though a Qt built to reduce relocations demands it of code including its headers
# and its own pkg-config files leave it out: a code-generation flag in a pkg-config file is an
# error to lintian. The host's own build adds it, as Qt's CMake targets do.
configure_file(${CMAKE_CURRENT_LIST_DIR}/mouseactions-hostapi.pc.in
               ${PROJECT_BINARY_DIR}/kit/mouseactions-hostapi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kit/mouseactions-hostapi.pc DESTINATION ${kit_pkgconfig_dir}
        COMPONENT Development)
