# Installing and packaging: the program with its manual page, menu entry and icons under the
# prefix's share/, and a Debian package of the same files (cpack -G DEB, or `make package`).
include(GNUInstallDirs)

# The icons: "bU" drawn from the screen font at build time, never committed.
add_executable(icon_gen tools/icon_gen.cpp)
target_link_libraries(icon_gen PRIVATE bakeui_core)
set(BAKEUI_ICONS "")
foreach(size 48 128)
  set(icon_dir ${CMAKE_BINARY_DIR}/generated/icons/${size}x${size})
  add_custom_command(
    OUTPUT ${icon_dir}/bakeUI.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND icon_gen ${size} ${icon_dir}/bakeUI.png
    DEPENDS icon_gen
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND BAKEUI_ICONS ${icon_dir}/bakeUI.png)
  install(FILES ${icon_dir}/bakeUI.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages are installed compressed, as Debian's policy asks; -n keeps the build repeatable.
set(BAKEUI_MAN_GZ ${CMAKE_BINARY_DIR}/generated/bakeUI.1.gz)
add_custom_command(
  OUTPUT ${BAKEUI_MAN_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/dist/bakeUI.1 > ${BAKEUI_MAN_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/bakeUI.1
  COMMENT "Compressing the manual page")
add_custom_target(bakeui_share_files ALL DEPENDS ${BAKEUI_ICONS} ${BAKEUI_MAN_GZ})

install(FILES ${BAKEUI_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/bakeUI.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bakeui)
set(CPACK_PACKAGE_CONTACT "bakeUI developers <bakeui@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven front end for compiling Tiltworld levels")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 bakeUI lists the .map level sources under a path prefix, shows whether each
 level is up to date, outdated or never compiled, and runs the game's map
 compiler bake.exe on one level or a batch. It counts an entity attribute
 across maps and upgrades old goal radii. The compiler itself is not included.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # bakeui_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the library packages, from dpkg-shlibdeps
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# Read back what an install and the package hold; both install through this build directory,
# whose install manifest they would otherwise write at once.
foreach(check install deb)
  add_test(NAME package.${check} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/${check}_test.sh)
  set_tests_properties(package.${check} PROPERTIES
    LABELS package
    TIMEOUT 300
    RESOURCE_LOCK bakeui_install_manifest
    ENVIRONMENT "BUILD_DIR=${CMAKE_BINARY_DIR};SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endforeach()
