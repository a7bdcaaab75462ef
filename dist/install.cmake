# What `cmake --install` puts in place, and the Debian package `cpack -G DEB`
# makes of it.

set(ODOVANT_MAINTAINER "Odovant developers <odovant@example.org>" CACHE STRING
  "The package's maintainer, as \"Name <address>\"")

# Directories the install makes are readable by all, whatever the umask of
# the one who installs. CMake asks mkdir for this mode, but mkdir takes the
# umask off it: under umask 077 the directories would be the installer's
# alone, and so would the package's /usr. So the directories that do not
# exist yet are noted before the files go in, and given the mode after.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# systemd looks for user units in lib/systemd/user under /usr and /usr/local
# (Debian's /usr/lib/systemd/user), whatever the library directory.
set(ODOVANT_USER_UNIT_DIR lib/systemd/user)
set(ODOVANT_INSTALL_DIRECTORIES ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_INSTALL_DATADIR}/bash-completion/completions ${CMAKE_INSTALL_DOCDIR}/docs
  ${ODOVANT_USER_UNIT_DIR})
install(CODE "set(odovant_install_directories \"${ODOVANT_INSTALL_DIRECTORIES}\")")
install(CODE [[
  set(odovant_new_directories)
  foreach(directory IN LISTS odovant_install_directories)
    if(NOT IS_ABSOLUTE "${directory}")
      set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
    endif()
    while(NOT directory MATCHES "^/*$" AND NOT EXISTS "$ENV{DESTDIR}${directory}")
      list(APPEND odovant_new_directories "$ENV{DESTDIR}${directory}")
      get_filename_component(directory "${directory}" DIRECTORY)
    endwhile()
  endforeach()
]])

# An installed program needs no symbols: strip unless the build was made for
# debugging (then `cmake --install --strip` still strips).
install(CODE [[
  if(NOT DEFINED CMAKE_INSTALL_DO_STRIP AND NOT CMAKE_INSTALL_CONFIG_NAME MATCHES "^(Debug|RelWithDebInfo)$")
    set(CMAKE_INSTALL_DO_STRIP TRUE)
  endif()
]])
install(TARGETS odovant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# strip keeps the compilers' notes, which only say what built the program.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:odovant>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
")

configure_file(${CMAKE_CURRENT_LIST_DIR}/odovant.1.in ${PROJECT_BINARY_DIR}/odovant.1 @ONLY)
set(ODOVANT_MAN_PAGE ${PROJECT_BINARY_DIR}/odovant.1)
set(ODOVANT_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
if(ODOVANT_PACKAGE)
  # Debian wants both compressed, without a name or time stamp inside, so
  # that the same sources give the same package.
  find_program(ODOVANT_GZIP gzip REQUIRED)
  set(ODOVANT_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
  add_custom_command(OUTPUT ${ODOVANT_PACKAGE_DIR}/odovant.1.gz ${ODOVANT_PACKAGE_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ODOVANT_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ODOVANT_MAN_PAGE} ${ODOVANT_CHANGELOG} ${ODOVANT_PACKAGE_DIR}
    COMMAND ${ODOVANT_GZIP} -9nf ${ODOVANT_PACKAGE_DIR}/odovant.1 ${ODOVANT_PACKAGE_DIR}/changelog
    DEPENDS ${ODOVANT_MAN_PAGE} ${ODOVANT_CHANGELOG}
    COMMENT "Compressing the man page and the changelog"
    VERBATIM)
  add_custom_target(odovant_package_files ALL
    DEPENDS ${ODOVANT_PACKAGE_DIR}/odovant.1.gz ${ODOVANT_PACKAGE_DIR}/changelog.gz)
  set(ODOVANT_MAN_PAGE ${ODOVANT_PACKAGE_DIR}/odovant.1.gz)
  set(ODOVANT_CHANGELOG ${ODOVANT_PACKAGE_DIR}/changelog.gz)
endif()
install(FILES ${ODOVANT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/odovant.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME odovant)
# The daily reminder: a systemd user service that runs `odovant due` and a
# timer for it. The service names the installed program, so it is made at
# install time, when the prefix is known (`--prefix`, or the package's
# /usr); the one made here, with the configured prefix, is for the tests.
set(ODOVANT_INSTALLED_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/odovant)
configure_file(${CMAKE_CURRENT_LIST_DIR}/odovant-due.service.in
  ${PROJECT_BINARY_DIR}/odovant-due.service @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(ODOVANT_PROGRAM_AT_INSTALL "${CMAKE_INSTALL_BINDIR}/odovant")
else()
  set(ODOVANT_PROGRAM_AT_INSTALL "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/odovant")
endif()
set(ODOVANT_INSTALL_UNIT ${PROJECT_BINARY_DIR}/install-units/odovant-due.service)
install(CODE "
  set(ODOVANT_INSTALLED_PROGRAM \"${ODOVANT_PROGRAM_AT_INSTALL}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/odovant-due.service.in\" \"${ODOVANT_INSTALL_UNIT}\" @ONLY)
")
install(FILES ${ODOVANT_INSTALL_UNIT} ${CMAKE_CURRENT_LIST_DIR}/odovant-due.timer
  DESTINATION ${ODOVANT_USER_UNIT_DIR})
file(GLOB ODOVANT_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright ${ODOVANT_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Beside the README, so that the paths it names (docs/reliability.md) hold.
install(FILES ${ODOVANT_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# The last install rule: every directory above is in place by now.
install(CODE [[
  foreach(directory IN LISTS odovant_new_directories)
    if(IS_DIRECTORY "${directory}")
      file(CHMOD "${directory}" DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
  endforeach()
]])

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ODOVANT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Odovant keeps the service and repair records of up to five vehicles on an
80x25 text screen: mileage, date, description, dealer, location, cost and
two document references for every service, a history with a reminder of the
next service due, a cost-per-mile analysis, and a 24-item sheet of
identification, purchase and sale data per vehicle. Hard copies go to a
printer file or to a print command such as lp.

From the command line it exports a vehicle's records as CSV, JSON or a
LubeLogger import file, imports CSV and LubeLogger files with a dry run and
line-by-line errors, and writes a printable HTML service-history report.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_ODOVANT_PACKAGE ${ODOVANT_PACKAGE})
set(CPACK_ODOVANT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_check.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
include(CPack)
