# The Debian package (scripts/package): what `cmake --install` installs,
# under /usr, with the project's version, a maintainer, and the shared
# libraries' packages (SQLite among them) found by dpkg-shlibdeps.
set(QUORVEL_PACKAGE_MAINTAINER "Quorvel maintainers <maintainers@quorvel.example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "save and restore the trustee assignments of NetWare file servers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Console tools for the administrator of NetWare file servers: QVSAVE saves every\n"
    "trustee assignment of a volume, the owners and the inherited rights masks into\n"
    "text files; QVLOAD puts them back onto the same or another server, resolving the\n"
    "names again, also from a bindery server into a Directory Services tree;\n"
    "QVCHECK compares a save with a live server without changing it, to preview or\n"
    "verify a restore; Quorvel-2-CSV converts a save to CSV; Zovivez scrambles the\n"
    "server modules' password; nwsim administers the emulated NetWare network the\n"
    "programs run against.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
