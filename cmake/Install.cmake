# Installing Lumivex like any desktop program (`make install`, `make uninstall`) and its Debian package
# (`make package`). Included once, after every target exists.
#
# Under the prefix:
#   bin/lumivex, bin/lumivexctl               the program and its command line
#   libexec/lumivex/lumivex-break             the break window program, started only by lumivex
#   lib/lumivex/libZarvoFoundation.so.1       private to the programs (found through their RUNPATH)
#   share/lumivex/                            the shipped data, laid out as in resources/
#   share/applications/com.zarvo.lumivex.desktop   the entry, also the lumivex: URL handler
#   share/icons/hicolor/*/apps/com.zarvo.lumivex.{png,svg}, share/metainfo/com.zarvo.lumivex.metainfo.xml
#   share/man/man1/lumivex.1.gz, share/man/man1/lumivexctl.1.gz
include(GNUInstallDirs)

# The programs find each other and their data from their own folder, so every folder must sit at
# a fixed place below the prefix.
foreach(dir BINDIR LIBEXECDIR LIBDIR DATADIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix, not ${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(LUMIVEX_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/lumivex)
set(LUMIVEX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/lumivex)
set(LUMIVEX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/lumivex)
set(_res ${PROJECT_SOURCE_DIR}/resources)

# The one place that turns these folders into paths at run time. Only this file gets them, so the
# rest of the library stays the same in every build folder (and in the compiler cache).
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/Installation.cpp TARGET_DIRECTORY lumivex_platform
  PROPERTIES COMPILE_DEFINITIONS
  "LUMIVEX_INSTALL_BINDIR=\"${CMAKE_INSTALL_BINDIR}\";LUMIVEX_INSTALL_HELPERDIR=\"${LUMIVEX_INSTALL_HELPERDIR}\";LUMIVEX_INSTALL_DATADIR=\"${LUMIVEX_INSTALL_DATADIR}\";LUMIVEX_BUILD_DIR=\"${PROJECT_BINARY_DIR}\";LUMIVEX_SOURCE_DATA_DIR=\"${_res}\"")

# ---- Programs and the library ----

install(TARGETS lumivex lumivexctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lumivex-break RUNTIME DESTINATION ${LUMIVEX_INSTALL_HELPERDIR})
# The web module lies beside lumivex-break, where both programs look for it.
install(TARGETS lumivex-web LIBRARY DESTINATION ${LUMIVEX_INSTALL_HELPERDIR})
# No development link: nothing outside the package builds against it.
install(TARGETS ZarvoFoundation LIBRARY DESTINATION ${LUMIVEX_INSTALL_LIBDIR} NAMELINK_SKIP)
# lumivex links it (lumivex-break does not): relative, so the installed tree works under any prefix.
file(RELATIVE_PATH _bin_to_lib /${CMAKE_INSTALL_BINDIR} /${LUMIVEX_INSTALL_LIBDIR})
set_target_properties(lumivex PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")

# ---- Shipped data, as the programs find it in resources/ when they run from the build folder ----

# What the programs read from Installation::sharedDataPath(); a new shipped folder or file joins here.
set(LUMIVEX_SHARED_DATA Sounds Scripts Themes ScriptsCatalog.json RulesScriptsCatalog.json ThemesCatalog.json MessagesCatalog.json)
foreach(item ${LUMIVEX_SHARED_DATA})
  if(IS_DIRECTORY ${_res}/${item})
    # Scripts keep their executable bit.
    install(DIRECTORY ${_res}/${item} DESTINATION ${LUMIVEX_INSTALL_DATADIR} USE_SOURCE_PERMISSIONS)
  elseif(EXISTS ${_res}/${item})
    install(FILES ${_res}/${item} DESTINATION ${LUMIVEX_INSTALL_DATADIR})
  else()
    message(FATAL_ERROR "resources/${item} is listed as shared data but does not exist")
  endif()
endforeach()

# ---- Desktop integration ----

install(DIRECTORY ${_res}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${_res}/com.zarvo.lumivex.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The entry names the installed program by its full path (known only at install time), so a
# lumivex: link reaches it whether or not its folder is on the PATH; then the desktop database
# and the icon cache are refreshed, unless this is a staged install (a package).
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake\")
  lumivex_install_desktop_entry(\"${_res}/com.zarvo.lumivex.desktop.in\" \"${PROJECT_BINARY_DIR}/install-staging\"
    \"${CMAKE_INSTALL_BINDIR}/lumivex\" \"${CMAKE_INSTALL_DATADIR}/applications\"
    \"${CMAKE_INSTALL_DATADIR}/icons/hicolor\")")

# ---- Manual pages, for `make install` and the package alike ----

find_program(LUMIVEX_GZIP gzip)
foreach(page lumivex.1 lumivexctl.1)
  # The pages name the program's version.
  configure_file(${_res}/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  if(LUMIVEX_GZIP)
    # Compressed as Debian installs manual pages; -n: the same page compresses to the same bytes.
    execute_process(COMMAND ${LUMIVEX_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page} COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# ---- Debian package: documentation files the format asks for ----

set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/lumivex)
set(CPACK_PACKAGE_CONTACT "Zarvo <lumivex@zarvo.com>")
if(LUMIVEX_GZIP)
  string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${_res}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  # -n: no name or time stamp inside, so the same changelog compresses to the same bytes.
  execute_process(COMMAND ${LUMIVEX_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${_docdir})
endif()
install(FILES ${_res}/debian/copyright DESTINATION ${_docdir})

# ---- make uninstall: what the last install from this build folder put, then the caches again ----

set(_install_record ${PROJECT_BINARY_DIR}/installed-files.txt)
# Last of the install rules, so that every file is listed.
install(CODE "lumivex_record_install(\"${_install_record}\")")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DRECORD=${_install_record} -P ${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake
  COMMENT "Removing what the last install from ${PROJECT_BINARY_DIR} put")

# ---- make package: a .deb for /usr, its dependencies found by dpkg-shlibdeps and named below ----

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivex)
set(CPACK_PACKAGE_VENDOR Zarvo)
set(CPACK_PACKAGE_HOMEPAGE_URL https://lumivex.zarvo.com/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "break reminder for the desktop")
set(CPACK_PACKAGE_DESCRIPTION "Lumivex lives in the system tray, counts down to each of your breaks
while you work, treats idle time as a natural break, and at break time covers
every screen with a break window. Breaks can be paused, postponed and skipped
from the tray, from lumivex: links and from the lumivexctl command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our private library is part of the package, not a dependency: dpkg-shlibdeps finds it where it is built.
get_target_property(_foundation_dir ZarvoFoundation BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_foundation_dir})

# What Qt and GStreamer load at run time, which dpkg-shlibdeps cannot see in our programs; CPack
# puts these before the libraries it found. (Qt's X11 platform plug-in and its JPEG, GIF and ICO
# readers come with libqt6gui6, which dpkg-shlibdeps names.) Without these the program does not work:
set(_depends
  # the SVG icon engine and image format: the symbols of the windows and our scalable icon
  libqt6svg6
  # the symbols' icon theme when the desktop names none
  adwaita-icon-theme
  # the web engine's resources and locales, read by every theme page and article
  libqt6webengine6-data
  # the elements of Qt's GStreamer media back end (audio conversion, resampling, volume): without
  # them Qt 6.4 hangs at the first sound played instead of failing that sound
  gstreamer1.0-plugins-base)
list(JOIN _depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# What one feature needs; apt installs these unless told not to:
set(_recommends
  # sounds: WAV parsing and the automatic audio sink, and the sink of the desktop's sound server
  # (PulseAudio or PipeWire's); without them each sound fails with a log line
  gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  # Speak Text: the speech-dispatcher plug-in (preferred) and its server, or the flite plug-in
  "qt6-speech-speechd-plugin | qt6-speech-flite-plugin" speech-dispatcher
  # a session bus: the automation service and lumivexctl, the tray item, desktop notifications
  "default-dbus-session-bus | dbus-session-bus"
  # links and articles opened in the user's browser (xdg-open)
  xdg-utils
  # the certificates that every HTTPS download (catalogs, themes, update feed) is checked against
  ca-certificates)
list(JOIN _recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
# The shipped "Notify" break action script runs notify-send.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libnotify-bin)

# CPack adds ldconfig calls to the maintainer scripts for any library below /usr/lib, a private
# folder as well, which ldconfig never reads: our library is found through the programs' run path.
# The package is rebuilt without those scripts; it needs none (desktop entry, icon and manual page
# caches are refreshed by the triggers of the tools that keep them).
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageWithoutLdconfig.cmake)
include(CPack)

# ---- Tests of the above, on this build folder as it is (nothing is built again) ----

# Installed into a throw-away prefix and used on a throw-away desktop, then uninstalled.
add_test(NAME lumivex_install_e2e
  COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e-env.sh ${PROJECT_SOURCE_DIR}/tests/install/install-e2e.sh
          ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/screenshots/install)
set_tests_properties(lumivex_install_e2e PROPERTIES LABELS e2e SKIP_RETURN_CODE 77 TIMEOUT 180)
# What users build, checked by `make test` from the sanitizer build's tests: the optimised build of
# the programs (`make run`'s, with warnings as errors; the asan preset names its folder) installed,
# started and used as above, and packaged and checked as `make package` makes it. The two take turns
# on that folder: both install from it.
set(LUMIVEX_CHECKED_BUILD "" CACHE PATH "An optimised build folder whose install and package this build's tests check")
if(LUMIVEX_CHECKED_BUILD)
  add_test(NAME lumivex_optimised_install_e2e
    COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e-env.sh ${PROJECT_SOURCE_DIR}/tests/install/install-e2e.sh
            ${LUMIVEX_CHECKED_BUILD} ${PROJECT_BINARY_DIR}/screenshots/install-optimised)
  set_tests_properties(lumivex_optimised_install_e2e PROPERTIES LABELS e2e SKIP_RETURN_CODE 77 TIMEOUT 180
    RESOURCE_LOCK lumivex_checked_build)
  add_test(NAME lumivex_optimised_package COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package-check.sh ${LUMIVEX_CHECKED_BUILD})
  set_tests_properties(lumivex_optimised_package PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 600
    RESOURCE_LOCK lumivex_checked_build)
endif()
# The Debian package of this build folder: minutes of packing on two cores, so it runs in
# .ci/periodic beside the bare install (package-check.sh on the normal build), and in a build
# folder configured with -DLUMIVEX_PACKAGE_TEST=ON.
option(LUMIVEX_PACKAGE_TEST "Register the Debian package check as a test of this build folder" OFF)
if(LUMIVEX_PACKAGE_TEST)
  add_test(NAME lumivex_package COMMAND ${PROJECT_SOURCE_DIR}/tests/install/package-check.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(lumivex_package PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
