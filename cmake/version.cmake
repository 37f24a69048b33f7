# The version and the releases of the game, read from debian/changelog, the one place
# where a new version is written. Read before project(), which takes the version.
#
#   TESSORA_VERSION          the newest entry's upstream version: 1.1 of 1.1-1
#   TESSORA_DATE             that version's date (YYYY-MM-DD): its first entry's
#   TESSORA_RELEASES_XML     AppStream <release> elements, newest first: one for each
#                            upstream version, dated by its first entry (YYYY-MM-DD)
#
# A release tarball (scripts/release) has no debian/: it carries a copy of the
# changelog as RELEASES, read in its place.

set(tessora_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
if(NOT EXISTS ${tessora_changelog} AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../RELEASES)
  set(tessora_changelog ${CMAKE_CURRENT_LIST_DIR}/../RELEASES)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tessora_changelog})
file(STRINGS ${tessora_changelog} tessora_changelog_lines REGEX "^(tessora \\(| -- )")

set(tessora_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(TESSORA_VERSION "")
set(tessora_versions)
set(tessora_entry_version "")
foreach(line IN LISTS tessora_changelog_lines)
  if(line MATCHES "^tessora \\(([0-9]+:)?([^)]+)\\)")
    # The upstream part: no epoch, no Debian revision.
    string(REGEX REPLACE "-[^-]*$" "" tessora_entry_version "${CMAKE_MATCH_2}")
    if(TESSORA_VERSION STREQUAL "")
      set(TESSORA_VERSION ${tessora_entry_version})
    endif()
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND tessora_months ${CMAKE_MATCH_2} month)
    if(month LESS 0 OR tessora_entry_version STREQUAL "")
      message(FATAL_ERROR "debian/changelog: cannot read the entry's date: ${line}")
    endif()
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    string(REGEX REPLACE "^0" "" day ${day})
    if(day LESS 10)
      set(day 0${day})
    endif()
    # Older entries come later: the last date seen for a version is its first entry's.
    if(NOT tessora_entry_version IN_LIST tessora_versions)
      list(APPEND tessora_versions ${tessora_entry_version})
    endif()
    set(tessora_date_${tessora_entry_version} ${year}-${month}-${day})
    set(tessora_entry_version "")
  endif()
endforeach()
if(NOT TESSORA_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$" OR NOT tessora_versions)
  message(FATAL_ERROR "debian/changelog: no entry with a version such as 1.1-1 and a date")
endif()

set(TESSORA_DATE ${tessora_date_${TESSORA_VERSION}})

set(TESSORA_RELEASES_XML "")
foreach(version IN LISTS tessora_versions)
  string(APPEND TESSORA_RELEASES_XML
    "    <release version=\"${version}\" date=\"${tessora_date_${version}}\"/>\n")
endforeach()
string(STRIP "${TESSORA_RELEASES_XML}" TESSORA_RELEASES_XML)
