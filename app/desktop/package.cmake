# `make package`: Tessaline_<version>_amd64.deb with CPack's DEB generator.
# Its dependencies come from dpkg-shlibdeps; it holds the executable, the
# desktop entry, the file types, the icons, the AppStream metainfo, the
# copyright and the changelog. The desktop's caches are the business of the
# system's triggers: install.cmake refreshes them only for a plain install.
set(DESKTOP_DIR ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set(DOC_DIR share/doc/tessaline)
install(FILES ${DESKTOP_DIR}/com.harlowen.tessaline.metainfo.xml DESTINATION share/metainfo)
install(FILES ${DESKTOP_DIR}/copyright DESTINATION ${DOC_DIR})
# Debian wants the changelog compressed, without a time stamp in the gzip header.
set(CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG_GZ}
                   COMMAND gzip -9nc ${DESKTOP_DIR}/changelog > ${CHANGELOG_GZ}
                   DEPENDS ${DESKTOP_DIR}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CHANGELOG_GZ})
install(FILES ${CHANGELOG_GZ} DESTINATION ${DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "Tessaline_${PROJECT_VERSION}_amd64")
set(CPACK_PACKAGE_CONTACT "Harlowen <packages@tessaline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "embroidery design editor")
# The extended description under the summary line (CPack indents it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaline turns pictures, vector drawings and lettering into embroidery
designs and writes the files that embroidery machines read: DST, EXP, PES,
JEF, VP3, XXX and TAP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed into a staging folder through DESTDIR, which tells install.cmake
# to leave the desktop's caches alone.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
