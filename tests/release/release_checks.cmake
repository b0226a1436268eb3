# Checks shared by the tests of the installed tree and of the archives. Each appends what it
# finds wrong to the caller's `failures`.

# The modules of a release tree: every file that begins as an ELF or a PE image does.
function(release_modules root out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
  set(modules "")
  foreach(file ${files})
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46" OR magic MATCHES "^4d5a")
      list(APPEND modules "${file}")
    endif()
  endforeach()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# No module names a folder the build ran in, as narrow or as UTF-16 text (`strings` on the
# whole file, every section). The folders follow the arguments named.
function(check_no_build_paths root strings_program)
  release_modules("${root}" modules)
  if(NOT modules)
    string(APPEND failures "no module under ${root} to look into\n")
  endif()
  foreach(module ${modules})
    foreach(encoding s l)
      execute_process(COMMAND "${strings_program}" -a -e ${encoding} "${module}"
                      OUTPUT_VARIABLE text RESULT_VARIABLE status)
      if(status)
        string(APPEND failures "${strings_program} fails on ${module}\n")
      endif()
      foreach(folder ${ARGN})
        string(FIND "${text}" "${folder}" at)
        if(NOT at EQUAL -1)
          string(APPEND failures "${module} names the build's folder ${folder}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A PE image's bytes as hex with its two link-time fields zeroed: the COFF header's time stamp
# and the optional header's checksum, which stripping writes anew.
function(pe_hex_without_stamps file out)
  file(READ "${file}" hex HEX)
  if(NOT hex MATCHES "^4d5a")
    set(${out} "${hex}" PARENT_SCOPE)
    return()
  endif()
  # e_lfanew, little-endian, at 0x3c.
  string(SUBSTRING "${hex}" 120 8 lfanew)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" lfanew "${lfanew}")
  math(EXPR pe "0x${lfanew}")
  # "PE\0\0", then the COFF header (time stamp at +4 of it), then the optional header (checksum
  # at +64 of it).
  math(EXPR stamp "(${pe} + 8) * 2")
  math(EXPR checksum "(${pe} + 24 + 64) * 2")
  foreach(at ${stamp} ${checksum})
    string(SUBSTRING "${hex}" 0 ${at} before)
    math(EXPR after "${at} + 8")
    string(SUBSTRING "${hex}" ${after} -1 rest)
    set(hex "${before}00000000${rest}")
  endforeach()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# The two trees hold the same files with the same bytes, PE time stamps and checksums aside.
function(check_same_bytes expected_root actual_root)
  file(GLOB_RECURSE expected RELATIVE "${expected_root}" LIST_DIRECTORIES false
       "${expected_root}/*")
  foreach(file ${expected})
    if(NOT EXISTS "${actual_root}/${file}")
      string(APPEND failures "${actual_root} holds no ${file}\n")
      continue()
    endif()
    pe_hex_without_stamps("${expected_root}/${file}" want)
    pe_hex_without_stamps("${actual_root}/${file}" got)
    if(NOT want STREQUAL got)
      string(APPEND failures "${actual_root}/${file} differs from ${expected_root}/${file}\n")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
