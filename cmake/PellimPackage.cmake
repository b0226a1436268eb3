# `cpack` packs the installed tree: Pellim-<version>-win32.zip from the Windows build, a .tar.gz
# and a .deb from the native one. The version is the project's, the one the version record
# takes.

set(CPACK_PACKAGE_NAME Pellim)
set(CPACK_PACKAGE_VENDOR Pellim)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File-import plug-in for fixed-column text data files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pellim developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The build keeps its debugging information; what ships does not need it.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME pellim)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(PELLIM_PYTHON)
    # The Python package imports numpy; its readers make pandas frames, its bar is tqdm's.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.11), python3 (<< 3.12), python3-numpy")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-tqdm")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  endif()
endif()
include(CPack)
