# `cpack` packs the installed tree: Pellim-<version>-win32.zip from the Windows build, a .tar.gz
# and a .deb from the native one. The version is the project's, the one the version record
# takes.

set(CPACK_PACKAGE_NAME Pellim)
set(CPACK_PACKAGE_VENDOR Pellim)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "import plug-in for fixed-column text data files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PELLIM_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The build keeps its debugging information; what ships does not need it. `cmake --install
# --strip` gives the same bytes.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME pellim)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLIM_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The first line, the summary, comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Pellim reads data files of fixed-column text records (M, G, I and K lines)\n"
      "into the receiver a host application gives it, through the plug-in\n"
      "interface the host loads. This package holds the plug-in module Pellim.so,\n"
      "the pellim command that loads it as a host does and prints what it reads\n"
      "(as text, CSV or JSON), the headers of the binary interface for authors of\n"
      "other hosts, and the Python package pellim, which reads the same files\n"
      "through the same module into numpy arrays and pandas frames.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  if(PELLIM_PYTHON)
    # The Python package imports numpy; its readers make pandas frames, its bar is tqdm's.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.11), python3 (<< 3.12), python3-numpy")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-tqdm")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  endif()
endif()
include(CPack)
