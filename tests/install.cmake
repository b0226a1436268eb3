# The release: the tree `cmake --install` lays out and the archives `cpack` makes from it hold
# exactly what a release holds, the installed pellim works from where it was installed, and a
# host compiles against the installed headers alone.

set(release_files
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/call_plugin.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/calling_convention.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/import_sink.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/interfaces.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/msvc_exception_records.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/seh_guard.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/platform/atl_exception.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/platform/guid.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/platform/hresult.h
    ${CMAKE_INSTALL_INCLUDEDIR}/pellim/platform/sys_alloc_string.h
    ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim/host-authors.md)
if(WIN32)
  list(APPEND release_files LICENSE NOTICE licenses/GCC-runtime-library-exception-3.1.txt
       licenses/GPL-3.txt licenses/mingw-w64-runtime.txt licenses/winpthreads.txt)
  list(APPEND release_files ${CMAKE_INSTALL_BINDIR}/Pellim.dll ${CMAKE_INSTALL_BINDIR}/PellimCore.dll
       ${CMAKE_INSTALL_BINDIR}/PellimCoreSharedLibgcc.core ${CMAKE_INSTALL_BINDIR}/libgcc_s_dw2-1.dll
       ${CMAKE_INSTALL_BINDIR}/libwinpthread-1.dll ${CMAKE_INSTALL_BINDIR}/pellim.exe
       plugin/Pellim.dll plugin/PellimCore.dll plugin/PellimCoreSharedLibgcc.core)
  set(installed_module ${PELLIM_INSTALL_MODULEDIR}/Pellim.dll)
  # Hosts in folders of their own that load the installed plug-in from bin/ and from plugin/,
  # and scan plugin/ as a host scans its plug-in folder (tests/loading/).
  set(loading_hosts $<TARGET_FILE:loading_test>|$<TARGET_FILE:loading_static_host_test>)
  set(plugin_folder plugin)
  set(packages Pellim-${PROJECT_VERSION}-win32.zip)
else()
  list(APPEND release_files ${CMAKE_INSTALL_BINDIR}/pellim ${PELLIM_INSTALL_MODULEDIR}/Pellim.so
       ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim/copyright
       ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim/changelog.gz ${PELLIM_MANPAGE}
       ${PELLIM_PYTHON_RELEASE_FILES})
  set(installed_module ${PELLIM_INSTALL_MODULEDIR}/Pellim.so)
  set(packages Pellim-${PROJECT_VERSION}-Linux.tar.gz pellim_${PROJECT_VERSION}_*.deb)
endif()
string(REPLACE ";" "|" release_files "${release_files}")
find_program(PELLIM_STRINGS strings REQUIRED)
# The sanitizers keep the source files' full names in tables of their own, for their reports,
# which the prefix maps do not reach; a sanitizer build is for finding faults, never a release,
# so only the other builds are held to naming no folder of the build.
if(PELLIM_SANITIZE)
  set(check_build_paths OFF)
else()
  set(check_build_paths ON)
endif()
string(REPLACE ";" "|" packages "${packages}")

add_test(NAME install_tree
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-tree -DFILES=${release_files}
                 -DBUILT_PROGRAM=$<TARGET_FILE:pellim> -DPROGRAM=${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:pellim>
                 -DMODULE=${installed_module} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCOMPILER=${CMAKE_CXX_COMPILER}
                 -DINCLUDE_DIR=${CMAKE_INSTALL_INCLUDEDIR} "-DLOADING_HOSTS=${loading_hosts}" "-DPLUGIN_FOLDER=${plugin_folder}"
                 -DPYTHON=${PELLIM_PYTHON_EXECUTABLE_FOUND} -DPYTHON_DIR=${PELLIM_INSTALL_PYTHONDIR}
                 -DBUILT_PYTHON_DIR=${CMAKE_BINARY_DIR}/python -DSTRINGS=${PELLIM_STRINGS}
                 -DCHECK_BUILD_PATHS=${check_build_paths}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/install_tree_check.cmake)
add_test(NAME install_package
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCPACK=${CMAKE_CPACK_COMMAND}
                 -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-package -DFILES=${release_files}
                 -DPACKAGES=${packages} -DPYTHON=${PELLIM_PYTHON_EXECUTABLE_FOUND}
                 -DPYTHON_DIR=${PELLIM_INSTALL_PYTHONDIR} -DMODULE=${installed_module}
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTRINGS=${PELLIM_STRINGS}
                 -DCHECK_BUILD_PATHS=${check_build_paths}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/install_package_check.cmake)
set_tests_properties(install_tree install_package PROPERTIES LABELS install)

# The wheel pip makes of python/ carries the extension and the plug-in.
if(PELLIM_PYTHON_EXECUTABLE_FOUND)
  add_test(NAME python_wheel
           COMMAND ${CMAKE_COMMAND} -DPYTHON=${PELLIM_PYTHON_EXECUTABLE_FOUND}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR}/python-wheel
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/python_wheel_check.cmake)
  set_tests_properties(python_wheel PROPERTIES LABELS install)
endif()
