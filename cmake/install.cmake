# Installing and packaging: the program with its manual page, menu entry, icons and documents
# under the prefix's share/, and a Debian package of the same files (cpack -G DEB, or
# `make package`).
set(CMAKE_INSTALL_DOCDIR share/doc/bakeui CACHE PATH "The licence and the changelog")
include(GNUInstallDirs)
# The component id, in reverse-DNS form: the menu entry and the metainfo are named for it.
set(BAKEUI_APP_ID org.bakeui.bakeui)
set(BAKEUI_ICON_SIZES 16 32 48 128 256)  # appIconSizes in platform/screen/app_icon.h

# The directories the install puts files in. Those it makes itself get 0755 whatever the
# builder's umask: mkdir applies the umask even to the modes CMake asks for, and a 0700
# directory in the package would hide it from every other user. A directory that was there
# before keeps its mode.
set(bakeui_install_dirs ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo ${CMAKE_INSTALL_DOCDIR})
foreach(size IN LISTS BAKEUI_ICON_SIZES)
  list(APPEND bakeui_install_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(CODE "
  set(bakeui_made_dirs \"\")
  foreach(dir ${bakeui_install_dirs})
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
    while(NOT EXISTS \"\${path}\")
      list(APPEND bakeui_made_dirs \"\${path}\")
      get_filename_component(path \"\${path}\" DIRECTORY)
    endwhile()
  endforeach()")
install(TARGETS bakeUI RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
find_package(ZLIB REQUIRED)  # FreeType's own dependency: the icons are deflated with it

# The icons: "bU" drawn from the screen font at build time, never committed.
add_executable(icon_gen tools/icon_gen.cpp)
target_link_libraries(icon_gen PRIVATE bakeui_platform ZLIB::ZLIB)
set(BAKEUI_ICONS "")
foreach(size IN LISTS BAKEUI_ICON_SIZES)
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

# The newest entry's date, as the manual page and the metainfo give it (YYYY-MM-DD).
file(STRINGS dist/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 changelog_trailer)
if(NOT changelog_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "dist/changelog: no date in '${changelog_trailer}'")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${month}" digits)
string(LENGTH "${CMAKE_MATCH_1}" day_digits)
if(digits EQUAL 1)
  set(month 0${month})
endif()
set(day ${CMAKE_MATCH_1})
if(day_digits EQUAL 1)
  set(day 0${day})
endif()
set(BAKEUI_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
file(READ dist/${BAKEUI_APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\" date=\"${BAKEUI_RELEASE_DATE}\"")
  message(FATAL_ERROR "dist/${BAKEUI_APP_ID}.metainfo.xml: the newest release is not "
                      "${PROJECT_VERSION} of ${BAKEUI_RELEASE_DATE}, as dist/changelog says")
endif()

# The manual page carries the project's version. Documents are installed compressed, as Debian's
# policy asks; -n keeps the build repeatable.
# Its KEYS section is made at build time from the key table the F1 page is drawn from.
configure_file(dist/bakeUI.1.in ${CMAKE_BINARY_DIR}/generated/bakeUI.1.in @ONLY)
add_executable(manual_page_gen tools/manual_page_gen.cpp)
target_link_libraries(manual_page_gen PRIVATE bakeui_app)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/bakeUI.1
  COMMAND manual_page_gen ${CMAKE_BINARY_DIR}/generated/bakeUI.1.in
          ${CMAKE_BINARY_DIR}/generated/bakeUI.1
  DEPENDS manual_page_gen ${CMAKE_BINARY_DIR}/generated/bakeUI.1.in
  COMMENT "Writing the manual page's keys")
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
install(FILES dist/${BAKEUI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/${BAKEUI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
# Last of all, so that every directory made above is there.
install(CODE "
  if(bakeui_made_dirs)
    file(CHMOD \${bakeui_made_dirs} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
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
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_modes.cmake)
include(CPack)
