# Where a release puts what it ships, relative to the prefix. The programs that find the plug-in
# from where they are installed (pellim, the Python package) take their paths from here.
include(GNUInstallDirs)

if(WIN32)
  # A Windows host finds the plug-in's cores and runtime DLLs beside it, and pellim.exe beside it.
  set(PELLIM_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
  set(PELLIM_INSTALL_LICENSEDIR .)
else()
  # A program's plug-in modules lie in a folder of its own under the multiarch library folder,
  # off the linker's path: Pellim.so is loaded by its full path and never linked.
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(PELLIM_INSTALL_MODULEDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/pellim)
  else()
    set(PELLIM_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/pellim)
  endif()
  # Debian's folder for Python 3 packages of every minor version. /usr/bin/python3 searches it
  # under /usr; for another prefix, PYTHONPATH names <prefix>/lib/python3/dist-packages.
  set(PELLIM_INSTALL_PYTHONDIR lib/python3/dist-packages/pellim)
  set(PELLIM_INSTALL_LICENSEDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim)
endif()
