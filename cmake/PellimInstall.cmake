# What a release holds, as `cmake --install` lays it out:
#   bin/                  pellim; on Windows also the plug-in (Pellim.dll and the two cores it
#                         loads, PellimCore.dll and PellimCoreSharedLibgcc.core) and the two
#                         runtime DLLs that pellim.exe needs
#   plugin/               Windows: the plug-in alone, what a host's plug-in folder holds
#   LICENSE, NOTICE, licenses/
#                         Windows: the licence, and the notices of what the release ships or
#                         links into its modules
#   lib/<multiarch>/pellim/
#                         Pellim.so (native build), off the linker's path
#   lib/python3/dist-packages/pellim/
#                         the Python package, for Debian's /usr/bin/python3 (native build);
#                         it loads lib/<multiarch>/pellim/Pellim.so
#   include/pellim/       the binary interface, for host authors: #include <pellim/interfaces.h>
#   share/doc/pellim/     the notes for host authors; natively also the licence as Debian's
#                         machine-readable copyright file and the changelog
#   share/man/man1/       pellim's manual page (native build, when help2man is installed)
# Test programs, benchmarks and fuzzers stay in the build tree. The modules are installed as
# built, with their debugging information; `cmake --install --strip` gives the bytes of the
# archives, which cpack strips.

set(PELLIM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/pellim)
set(PELLIM_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim)

# The module goes where pellim looks for it: beside it on Windows, the plug-in folder natively.
# A host loads it by name and never links it, so its import library is left out.
install(TARGETS Pellim
        RUNTIME DESTINATION ${PELLIM_INSTALL_MODULEDIR}
        LIBRARY DESTINATION ${PELLIM_INSTALL_MODULEDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
if(WIN32)
  install(TARGETS PellimCore PellimCoreSharedLibgcc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
  install(FILES ${PELLIM_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A host's plug-in folder gets exactly these three. Pellim.dll is the one module exporting
  # CreatePluginOblen, PellimCore.dll loads by itself, and PellimCoreSharedLibgcc.core, which does
  # not (it needs the libgcc_s_dw2-1.dll of the process), is not named *.dll.
  install(TARGETS Pellim PellimCore PellimCoreSharedLibgcc RUNTIME DESTINATION plugin
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} EXCLUDE_FROM_ALL)
endif()
if(TARGET pellim)
  install(TARGETS pellim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The headers include each other by their own names and the platform's types as platform/...,
# so they keep that layout under include/pellim/.
install(FILES abi/interfaces.h abi/import_sink.h abi/calling_convention.h abi/call_plugin.h
              abi/seh_guard.h abi/msvc_exception_records.h
        DESTINATION ${PELLIM_INSTALL_INCLUDEDIR})
install(FILES platform/guid.h platform/sys_alloc_string.h platform/atl_exception.h
              platform/hresult.h
        DESTINATION ${PELLIM_INSTALL_INCLUDEDIR}/platform)

# The licence and the notices of what the release ships; natively Debian's copyright file holds
# both, and the changelog goes beside it, compressed as Debian keeps it.
if(WIN32)
  install(FILES LICENSE NOTICE DESTINATION ${PELLIM_INSTALL_LICENSEDIR})
  install(DIRECTORY licenses/ DESTINATION ${PELLIM_INSTALL_LICENSEDIR}/licenses)
else()
  include(PellimDebianFiles)
endif()

# The notes for host authors, as they stand.
install(FILES docs/host-authors.md DESTINATION ${PELLIM_INSTALL_DOCDIR})
