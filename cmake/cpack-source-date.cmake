# Read by cpack before it packs: the time stamp of every file in the package is
# SOURCE_DATE_EPOCH when the caller set it, otherwise the time of the checkout's last
# commit, otherwise (a tree from git archive, which gives every file the commit's time)
# the time of the project's CMakeLists.txt. Taken now, not when the build was
# configured, so that a commit made since then counts.
#
# A zip keeps each file's time as a local time (besides the UTC one of its extra field):
# packed in UTC, the builder's time zone does not get into it.
set(ENV{TZ} UTC)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(tessora_epoch "")
if(EXISTS "${CPACK_TESSORA_SOURCE_DIR}/.git")
  find_program(tessora_git git)
  if(tessora_git)
    execute_process(COMMAND ${tessora_git} -C "${CPACK_TESSORA_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE tessora_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT tessora_epoch MATCHES "^[0-9]+$")
  file(TIMESTAMP "${CPACK_TESSORA_SOURCE_DIR}/CMakeLists.txt" tessora_epoch "%s" UTC)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${tessora_epoch})
