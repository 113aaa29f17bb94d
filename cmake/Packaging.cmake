# The Debian package: `cpack -G DEB` in the build folder makes
# verdalo_<version>-1_<arch>.deb from the install rules, with the
# dependencies computed by dpkg-shlibdeps and the libraries of readable text.
set(CPACK_PACKAGE_NAME verdalo)
set(CPACK_PACKAGE_VENDOR "The Verdalo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert HTML pages to plain text and text files to HTML, in bulk")
set(CPACK_PACKAGE_DESCRIPTION
  "Verdalo converts every HTML page of a folder (and of the folders below it)\n"
  "into a plain-text file beside it, or every text file into a simple HTML page.\n"
  "The package holds the desktop program and verdalo-batch, its command-line\n"
  "counterpart, which also works as a filter in pipelines.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "The Verdalo developers <verdalo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://verdalo.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by readable text when it is first asked for, so dpkg-shlibdeps does
# not see them; added to what it computes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2, libuchardet0")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)

include(CPack)
