# Read by cpack as it starts: every date in the package is SOURCE_DATE_EPOCH, so two builds of
# one source give the same bytes. Without one given, the last commit's date, or else the newest
# changelog entry's (a tarball without git metadata).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(
  COMMAND git -C "${CPACK_BAKEUI_SOURCE_DIR}" log -1 --format=%ct
  OUTPUT_VARIABLE epoch
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed
  ERROR_QUIET)
if(failed OR NOT epoch MATCHES "^[0-9]+$")
  execute_process(
    COMMAND dpkg-parsechangelog -l "${CPACK_BAKEUI_SOURCE_DIR}/dist/changelog" -STimestamp
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
