# cmake -DBUILD_DIR=... -DPREFIX=... -P uninstall.cmake: removes from $DESTDIR$PREFIX every file
# an install of BUILD_DIR puts there, and nothing else. The list is that of a fresh install into
# a scratch directory, so it holds whatever the last install, or a package build, left behind.
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
set(scratch "${BUILD_DIR}/uninstall-scratch")
file(REMOVE_RECURSE "${scratch}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
          ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${scratch}"
  OUTPUT_QUIET
  COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${scratch}" "${scratch}/*")
file(REMOVE_RECURSE "${scratch}")
set(root "$ENV{DESTDIR}${PREFIX}")
foreach(relative IN LISTS installed)
  # A link counts as the file itself: it is removed, never what it points to.
  if(EXISTS "${root}/${relative}" OR IS_SYMLINK "${root}/${relative}")
    if(IS_DIRECTORY "${root}/${relative}" AND NOT IS_SYMLINK "${root}/${relative}")
      message(WARNING "not removed, a directory: ${root}/${relative}")
      continue()
    endif()
    message(STATUS "Removing: ${root}/${relative}")
    file(REMOVE "${root}/${relative}")
  endif()
endforeach()
