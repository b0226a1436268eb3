# Debian's files for the native release, installed under share/ and so in the .deb: the
# machine-readable copyright file, the changelog compressed as Debian keeps it (gzip -9n: no name
# and no time stamp inside), and pellim's manual page, made from its own --help by help2man so
# the two cannot part.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${packaging_out}/copyright @ONLY)

# The changelog's newest entry is the version this build makes: a new version needs its entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^pellim \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${newest}\", "
                      "not with an entry for ${PROJECT_VERSION}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${packaging_out}/changelog @ONLY)

find_program(PELLIM_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
                   COMMAND ${PELLIM_GZIP} -9nfk ${packaging_out}/changelog
                   DEPENDS ${packaging_out}/changelog VERBATIM)
set(debian_files ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellim)

# Without help2man (scripts/run.sh does not install it) the build makes no manual page.
find_program(PELLIM_HELP2MAN help2man)
set(PELLIM_MANPAGE "")
if(PELLIM_HELP2MAN AND TARGET pellim)
  set(PELLIM_MANPAGE ${CMAKE_INSTALL_MANDIR}/man1/pellim.1.gz)
  add_custom_command(
    OUTPUT ${packaging_out}/pellim.1.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${PELLIM_HELP2MAN} --no-info
            "--name=read data files through the Pellim plug-in"
            --include=${PROJECT_SOURCE_DIR}/packaging/pellim.h2m
            --output=${packaging_out}/pellim.1 $<TARGET_FILE:pellim>
    COMMAND ${PELLIM_GZIP} -9nf ${packaging_out}/pellim.1
    DEPENDS pellim ${PROJECT_SOURCE_DIR}/packaging/pellim.h2m VERBATIM)
  list(APPEND debian_files ${packaging_out}/pellim.1.gz)
  install(FILES ${packaging_out}/pellim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(pellim_debian_files ALL DEPENDS ${debian_files})
