# Installing and packaging: the program with its manual page, menu entry, icons and documents
# under the prefix's share/, and a Debian package of the same files (cpack -G DEB, or
# `make package`).
set(CMAKE_INSTALL_DOCDIR share/doc/bakeui CACHE PATH "The licence and the changelog")
include(GNUInstallDirs)
find_package(ZLIB REQUIRED)  # FreeType's own dependency: the icons are deflated with it

# The icons: "bU" drawn from the screen font at build time, never committed.
add_executable(icon_gen tools/icon_gen.cpp)
target_link_libraries(icon_gen PRIVATE bakeui_platform ZLIB::ZLIB)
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

# The changelog names each version; its newest entry must be this one.
file(STRINGS dist/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^bakeui \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog: the newest entry is not ${PROJECT_VERSION}: ${changelog_top}")
endif()

# The manual page carries the project's version. Documents are installed compressed, as Debian's
# policy asks; -n keeps the build repeatable.
configure_file(dist/bakeUI.1.in ${CMAKE_BINARY_DIR}/generated/bakeUI.1 @ONLY)
set(BAKEUI_MAN_GZ ${CMAKE_BINARY_DIR}/generated/bakeUI.1.gz)
set(BAKEUI_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/generated/changelog.gz)
add_custom_command(
  OUTPUT ${BAKEUI_MAN_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/generated/bakeUI.1 > ${BAKEUI_MAN_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/generated/bakeUI.1
  COMMENT "Compressing the manual page")
add_custom_command(
  OUTPUT ${BAKEUI_CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/dist/changelog > ${BAKEUI_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog")
add_custom_target(bakeui_share_files ALL DEPENDS ${BAKEUI_ICONS} ${BAKEUI_MAN_GZ} ${BAKEUI_CHANGELOG_GZ})

install(FILES ${BAKEUI_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/bakeUI.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/copyright ${BAKEUI_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped install (cpack, or --strip) also drops what Debian's own strip drops: the compiler's
# ident strings and the bare .note section.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/bakeUI\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bakeui)
set(CPACK_PACKAGE_CONTACT "bakeUI developers <bakeui@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven front end for compiling Tiltworld levels")
# The long text only: CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "bakeUI lists the .map level sources under a path prefix, shows whether each
level is up to date, outdated or never compiled, and runs the game's map
compiler bake.exe on one level or a batch. It counts an entity attribute
across maps and upgrades old goal radii. The compiler itself is not included.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # bakeui_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the library packages, from dpkg-shlibdeps
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The archive's dates: SOURCE_DATE_EPOCH when given, else the last commit's, else the changelog's.
set(CPACK_BAKEUI_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package_date.cmake)
include(CPack)
