# The Debian package: the program, its device library and the virtual tower.
# From a release build configured with -DCMAKE_INSTALL_PREFIX=/usr:
#   cpack -G DEB
# The install rules lay the files out; this adds what Debian asks of every
# package (copyright, changelog) and the control fields.

set(QV_PACKAGE_NAME qvusb-demo)
set(QV_PACKAGE_MAINTAINER "QV-USB Demo developers <qvusb-demo@users.noreply.github.com>")
# The release date in the metainfo, as the changelog writes dates.
set(QV_PACKAGE_RELEASE_DATE "Mon, 14 Dec 2026 00:00:00 +0000")
# GNUInstallDirs' DOCDIR follows the project name, which has an underscore;
# Debian wants the package name here.
set(QV_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${QV_PACKAGE_NAME})
set(QV_PACKAGE_STAGE ${PROJECT_BINARY_DIR}/packaging)

# copyright, in the machine-readable format, with the license text of LICENSE
# as one indented paragraph (an empty line becomes " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qv_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" qv_license_holder "${qv_license}")
set(qv_license_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n" "" qv_license_body "${qv_license}")
string(STRIP "${qv_license_body}" qv_license_body)
string(REGEX REPLACE "\n\n" "\n.\n" qv_license_body "${qv_license_body}")
string(REGEX REPLACE "\n" "\n " qv_license_body " ${qv_license_body}")
file(CONFIGURE OUTPUT ${QV_PACKAGE_STAGE}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @QV_PACKAGE_NAME@
Upstream-Contact: @QV_PACKAGE_MAINTAINER@

Files: *
Copyright: @qv_license_holder@
License: proprietary

License: proprietary
@qv_license_body@
")

# A native package keeps its changelog as changelog.gz, compressed without a
# time stamp so that the package builds the same each time.
file(CONFIGURE OUTPUT ${QV_PACKAGE_STAGE}/changelog @ONLY CONTENT
"@QV_PACKAGE_NAME@ (@PROJECT_VERSION@) unstable; urgency=medium

  * First release: the panel, its device library and the virtual tower.

 -- @QV_PACKAGE_MAINTAINER@  @QV_PACKAGE_RELEASE_DATE@
")
execute_process(
  COMMAND gzip -9 -n -c ${QV_PACKAGE_STAGE}/changelog
  OUTPUT_FILE ${QV_PACKAGE_STAGE}/changelog.gz
  RESULT_VARIABLE qv_gzip_result)
if(NOT qv_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip failed on the package changelog: ${qv_gzip_result}")
endif()

# Manual pages, compressed as Debian installs them.
foreach(qv_page ${PROJECT_SOURCE_DIR}/res/man/qvusb-demo.1
                ${PROJECT_SOURCE_DIR}/tower/qvusb-virtual-tower.1
                ${PROJECT_SOURCE_DIR}/res/man/qvusb-ctl.1
                ${PROJECT_SOURCE_DIR}/res/man/qvusb-serve.1)
  get_filename_component(qv_page_name ${qv_page} NAME)
  execute_process(
    COMMAND gzip -9 -n -c ${qv_page}
    OUTPUT_FILE ${QV_PACKAGE_STAGE}/${qv_page_name}.gz
    RESULT_VARIABLE qv_gzip_result)
  if(NOT qv_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${qv_page}: ${qv_gzip_result}")
  endif()
  install(FILES ${QV_PACKAGE_STAGE}/${qv_page_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The menu's launcher is described on the demo's page.
file(WRITE ${QV_PACKAGE_STAGE}/qvusb-demo-launch.1 ".so man1/qvusb-demo.1\n")
execute_process(
  COMMAND gzip -9 -n -c ${QV_PACKAGE_STAGE}/qvusb-demo-launch.1
  OUTPUT_FILE ${QV_PACKAGE_STAGE}/qvusb-demo-launch.1.gz
  RESULT_VARIABLE qv_gzip_result)
if(NOT qv_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip failed on the launcher's manual page: ${qv_gzip_result}")
endif()
install(FILES ${QV_PACKAGE_STAGE}/qvusb-demo-launch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian ships shared libraries without the execute bit; CMake does so only
# where it recognises the platform.
set(CMAKE_INSTALL_SO_NO_EXE ON)

install(FILES ${QV_PACKAGE_STAGE}/copyright ${QV_PACKAGE_STAGE}/changelog.gz
  DESTINATION ${QV_PACKAGE_DOC_DIR})

set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QV-USB Demo developers")
set(CPACK_PACKAGE_CONTACT ${QV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "panel to demonstrate and test a USB signal tower")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# A package installs under /usr whatever the build's prefix; configure with
# -DCMAKE_INSTALL_PREFIX=/usr all the same, so that GNUInstallDirs picks the
# multiarch library folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"QV-USB Demo App shows a signal tower of up to five colored LED units on a
base with a buzzer. Each unit can be switched on steadily or in one of four
blink patterns, and the buzzer started, stopped or sounded a set number of
times. Every light command is mirrored on screen.

The package holds the panel, the device library it drives the tower through,
and a virtual tower that stands in for the hardware (lights and buzzer, heard
through the audio output), so the panel can be tried without a device; the
menu entry starts the two together. The command-line tool qvusb-ctl drives
the same tower from scripts, cron jobs and CI; the daemon qvusb-serve offers
it over HTTP (an API, an event stream and a live web page), on loopback and
behind a token by default.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The device library sits in a private folder, reached through the program's
# RUNPATH; dpkg-shlibdeps runs in the package tree and looks there too.
file(RELATIVE_PATH qv_private_lib_dir /
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/${QV_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${qv_private_lib_dir})
# Qt finds its display back end and its SVG image reader as plugins, which no
# library links: without them no window opens and no picture is drawn.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# On a Wayland desktop the windows are drawn by Qt's Wayland plugin; without it
# they go through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
