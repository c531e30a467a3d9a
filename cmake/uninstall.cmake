# cmake -DBUILD_DIR=... -DPREFIX=... -P uninstall.cmake: removes from $DESTDIR$PREFIX every file
# an install of BUILD_DIR puts there, and nothing else. The list is that of a fresh install into
# a scratch directory, so it holds whatever the last install, or a package build, left behind.
# The directories that are the project's own (its documents, its icons' sizes) go once empty;
# those shared with every other program (bin, the manual's section) stay.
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

# Deepest first, so that a size's directory is empty once its apps/ is gone.
list(REVERSE installed)
foreach(relative IN LISTS installed)
  get_filename_component(dir "${relative}" DIRECTORY)
  while(dir MATCHES "^share/doc/bakeui$|^share/icons/hicolor/[0-9]+x[0-9]+(/apps)?$")
    if(NOT IS_DIRECTORY "${root}/${dir}" OR IS_SYMLINK "${root}/${dir}")
      break()
    endif()
    # rmdir removes only an empty directory: one that gained a file stays, with the file.
    execute_process(COMMAND rmdir -- "${root}/${dir}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept)
      break()
    endif()
    message(STATUS "Removed the empty directory: ${root}/${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
