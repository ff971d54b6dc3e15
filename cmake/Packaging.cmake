# The Debian package: `cpack -G DEB` in a build folder makes plexa_<version>_amd64.deb of what
# `cmake --install` puts under /usr. dpkg-shlibdeps reads every binary in it (the command, the
# plugin, the host modules for playing and pictures, the Python extension) and declares the
# packages of the libraries they link; what is loaded rather than linked (Debian's python3 and
# NumPy for the Python package) is declared by hand.
set(CPACK_PACKAGE_NAME plexa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The plexa developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modular synthesizer plugin with Lua and Python hosts")
set(CPACK_PACKAGE_DESCRIPTION "plexa is a modular synthesizer delivered as a plugin library (libplexa.so) for a
scripting host. The plexa command runs Lua 5.4 scripts that build patches and render,
play or draw them; the plexa module does the same from Debian's python3. The examples
are in /usr/share/plexa/examples, the guide in /usr/share/doc/plexa.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PLEXA_PYTHON_DEB_DEPENDS}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
