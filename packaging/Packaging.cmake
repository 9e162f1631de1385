# The Debian package of Corvane Blocker, built by CPack (scripts/package): the program and the
# desktop files of packaging/, installed under /usr.
#
# Library dependencies come from the binary through dpkg-shlibdeps; only what the binary cannot
# tell is named: pkexec, through which a normal user's start asks for root, and a font that the
# dialog font maps to. The icon cache and the menu's desktop database are refreshed the Debian way,
# by the file triggers that hicolor-icon-theme and desktop-file-utils hold on their folders. The one
# maintainer script, postrm, takes away on purge the state folder that the program's edits made.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} packaging)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-blocker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quenfort)
set(CPACK_PACKAGE_CONTACT "Quenfort <support@quenfort.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "block or unblock the Corvane social network on this computer")
set(CPACK_PACKAGE_DESCRIPTION "\
Corvane Blocker is a small desktop program that blocks the Corvane social
network with one click and unblocks it with another. Blocking adds the
service's host names to /etc/hosts, pointed at the computer itself; unblocking
takes them out again and leaves every other line of the file as it was.
.
The program needs administrator rights: started from the menu it asks for an
administrator's password through the desktop's polkit prompt.")

# The package installs under /usr wherever the build was configured to install. CPack runs the
# install with that prefix and DESTDIR, so that the install rules see the final prefix: the polkit
# action names the program's full path.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PRODUCT_PAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec, fonts-liberation | fonts-dejavu-core")
# A polkit agent shows the password prompt, xdg-open the program's web pages; the accessibility
# bridge, which the program loads only when a screen reader's bus is there, puts it on that bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "polkit-1-auth-agent, xdg-utils, libatk-bridge2.0-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
