# The version record of each Windows module and program, from the project's one version: 1.0.6
# is 1,0,6,0 in numbers and "1.00.0006" in text, the minor part in two digits and the patch in
# four. Every record is in Russian and Unicode, as the plug-in's own is.

# pellim_zero_pad(OUT VALUE WIDTH): VALUE with zeros in front up to WIDTH digits.
function(pellim_zero_pad out value width)
  string(LENGTH "${value}" length)
  set(zeros "")
  if(length LESS width)
    math(EXPR missing "${width} - ${length}")
    string(REPEAT 0 ${missing} zeros)
  endif()
  set(${out} "${zeros}${value}" PARENT_SCOPE)
endfunction()

pellim_zero_pad(pellim_minor "${PROJECT_VERSION_MINOR}" 2)
pellim_zero_pad(pellim_patch "${PROJECT_VERSION_PATCH}" 4)
set(PELLIM_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(PELLIM_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${pellim_minor}.${pellim_patch}")

# pellim_version_record(TARGET TYPE DESCRIPTION INTERNAL_NAME ORIGINAL_FILENAME): gives TARGET
# (a DLL or an APP, as TYPE says) a version record with these texts, exactly as given.
function(pellim_version_record target type description internal_name original_filename)
  set(PELLIM_FILE_TYPE VFT_${type})
  set(PELLIM_FILE_DESCRIPTION "${description}")
  set(PELLIM_INTERNAL_NAME "${internal_name}")
  set(PELLIM_ORIGINAL_FILENAME "${original_filename}")
  set(record ${CMAKE_BINARY_DIR}/version-records/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/plugin/loader/version.rc.in ${record} @ONLY)
  target_sources(${target} PRIVATE ${record})
endfunction()
