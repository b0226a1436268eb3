#pragma once
// _splitpath_s: splits a narrow path into drive, directory, file name and extension.
// Windows has it in its C runtime; elsewhere this is a stand-in with the runtime's contract:
//   - the drive is the first two characters when the second is ':';
//   - the directory runs to the last '\' or '/', both included;
//   - the extension starts at the last '.' of the remaining component;
//   - a null buffer must come with size 0 and is then skipped; a non-null buffer needs size > 0;
//   - EINVAL for a null path or a mismatched buffer, ERANGE when a part does not fit its buffer;
//     on failure every buffer that was asked for holds the empty string.

#include <cerrno>
#include <cstdlib>

#ifndef _WIN32
using errno_t = int;

#ifndef STRUNCATE
#define STRUNCATE 80
#endif

errno_t _splitpath_s(const char* path, char* drive, std::size_t drive_size, char* dir,
                     std::size_t dir_size, char* fname, std::size_t fname_size, char* ext,
                     std::size_t ext_size);
#endif
