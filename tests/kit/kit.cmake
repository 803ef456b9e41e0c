# cmake -DBUILD_DIR=... -DSCRATCH=... -P kit.cmake (the variables: tests/kit/CMakeLists.txt)
# Installs the Development component into a scratch prefix and builds the tiny host in host/
# from it alone, with CMake and with a compile line from pkg-config; each build loads PLUGIN,
# creates the tool and looks up a default binding. Then installs everything into another prefix:
# the kit is there too, and its pkg-config file names where that installation's plugin is.
cmake_minimum_required(VERSION 3.24)

function(run_checked what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
    endif()
    set(run_out "${out}" PARENT_SCOPE)
endfunction()

# The host's output must name the plugin's metadata and the default binding's action.
function(check_host what plugin)
    run_checked("${what}" ${ARGN} ${plugin})
    set(expected "^plugin: Mouse actions ${VERSION} by [^\n]+\naction: 1\n$")
    if(NOT run_out MATCHES "${expected}")
        message(FATAL_ERROR "${what} printed\n${run_out}\nnot\n${expected}")
    endif()
    message(STATUS "${what}: ${run_out}")
endfunction()

function(installed_files var root)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
    list(SORT files)
    set(${var} "${files}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
set(kit ${SCRATCH}/kit)
run_checked("installing the Development component"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${kit} --component Development)

# Every header of hostapi/, and nothing of the host or the plugin.
file(GLOB headers RELATIVE ${HOSTAPI_DIR} ${HOSTAPI_DIR}/*.h)
list(APPEND headers hostidentifiers.h)
set(expected
    ${LIBDIR}/cmake/MouseActions/MouseActionsConfig.cmake
    ${LIBDIR}/cmake/MouseActions/MouseActionsConfigVersion.cmake
    ${LIBDIR}/cmake/MouseActions/MouseActionsTargets.cmake
    ${LIBDIR}/pkgconfig/mouseactions-hostapi.pc)
foreach(header ${headers})
    list(APPEND expected ${INCLUDEDIR}/mouseactions/hostapi/${header})
endforeach()
list(SORT expected)
installed_files(kit_files ${kit})
if(NOT kit_files STREQUAL expected)
    message(FATAL_ERROR "the Development component installed\n${kit_files}\nnot\n${expected}")
endif()

# With CMake, seeing no more of this project than the installed kit.
run_checked("configuring the tiny host"
    ${CMAKE_COMMAND} -S ${HOST_SOURCE_DIR} -B ${SCRATCH}/cmake-host -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${HOST_COMPILE_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${HOST_LINK_FLAGS}" -DCMAKE_PREFIX_PATH=${kit} -DQt${QT_MAJOR}_DIR=${QT_DIR}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run_checked("building the tiny host" ${CMAKE_COMMAND} --build ${SCRATCH}/cmake-host)
check_host("the host built with CMake" ${PLUGIN} ${SCRATCH}/cmake-host/kithost)

# With pkg-config: its flags compile and link the host, with the -fPIC that Qt asks of every
# build including its headers (its CMake targets add it; its pkg-config files do not).
set(ENV{PKG_CONFIG_PATH} ${kit}/${LIBDIR}/pkgconfig)
run_checked("pkg-config" ${PKG_CONFIG} --cflags --libs mouseactions-hostapi)
string(STRIP "${run_out}" flags)
separate_arguments(flags UNIX_COMMAND "${HOST_COMPILE_FLAGS} ${flags} ${HOST_LINK_FLAGS}")
run_checked("compiling the tiny host from pkg-config's flags"
    ${CXX} -std=c++17 -fPIC ${HOST_SOURCE_DIR}/kithost.cpp -o ${SCRATCH}/pkgconfig-host ${flags})
check_host("the host built from pkg-config's flags" ${PLUGIN} ${SCRATCH}/pkgconfig-host)
# Each header alone, as a host may include just one: nothing it needs is left out of the kit.
foreach(header ${headers})
    set(source ${SCRATCH}/headers/${header}.cpp)
    file(WRITE ${source} "#include \"hostapi/${header}\"\n")
    run_checked("compiling hostapi/${header} alone"
        ${CXX} -std=c++17 -fPIC -fsyntax-only ${source} ${flags})
endforeach()

# The default install holds the kit too, and the installation's own plugin loads.
set(all ${SCRATCH}/all)
run_checked("installing everything" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${all})
installed_files(all_files ${all})
foreach(file ${kit_files})
    if(NOT file IN_LIST all_files)
        message(FATAL_ERROR "the default install has no ${file}")
    endif()
endforeach()
set(ENV{PKG_CONFIG_PATH} ${all}/${LIBDIR}/pkgconfig)
run_checked("pkg-config" ${PKG_CONFIG} --variable=plugindir mouseactions-hostapi)
string(STRIP "${run_out}" plugin_dir)
check_host("the host on the installed plugin" ${plugin_dir}/${PLUGIN_FILE_NAME}
    ${SCRATCH}/pkgconfig-host)
