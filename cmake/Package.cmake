# The Debian package: `cpack -G DEB` in a build folder (README: "Installing"). Its dependencies
# are the shared libraries the programs link (found by dpkg-shlibdeps) and what the programs load
# by name at run time: the Qt SQL drivers of both engines and a font with Cyrillic letters.
set(CPACK_PACKAGE_NAME timetable-lite-zur)
set(CPACK_PACKAGE_VENDOR "Расписание LITE-ZUR")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timetable editor of a university (Расписание LITE-ZUR)")
set(CPACK_PACKAGE_DESCRIPTION "Timetable clerks fill the weekly board of a student group with
lessons; every save is checked for clashes of groups, teachers and
auditories. Occupancy views, printing, spreadsheet exports and the
reference data. The data lives in one SQLite file or on a PostgreSQL
server; timetable-admin creates the databases and the connection file.")
# The contact is in the reserved .example domain until the maintainers' address is settled.
set(CPACK_PACKAGE_CONTACT "Timetable editor developers <timetable@litezur.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(WARNING "dpkg-shlibdeps is missing (package dpkg-dev): the package will list only the explicit dependencies")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6sql6, libqt6xml6, libqt6printsupport6, libquazip1-qt6-1, libpq5, libsqlite3-0, libical3")
endif()
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ")
endif()
# libical reads the time zones of the published calendars from the system's zone files.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core, qt6-translations-l10n, tzdata")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc")
# Purging the package also removes the system's connection folder in /etc/xdg (see the script).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
