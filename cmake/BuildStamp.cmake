# cmake -DOUTPUT=FILE -P BuildStamp.cmake: writes FILE, a header defining HIRESCAM_BUILD_STAMP as the compiler's
# __DATE__ " " __TIME__ would read ("Mmm dd yyyy hh:mm:ss", a blank before a one-digit day). The build runs it every
# time; it rewrites FILE only when the stamp changes, so that only what includes FILE is compiled again.
# The time is SOURCE_DATE_EPOCH's in UTC (scripts/common.sh sets it to the last commit's, for reproducible packages),
# so a new commit restamps an existing build tree as a fresh build would be stamped. Without SOURCE_DATE_EPOCH, the
# first build's local time stays, as a compiler's __DATE__ stays with the object it was compiled into.
if(NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=FILE -P BuildStamp.cmake")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(zone UTC)
elseif(EXISTS "${OUTPUT}")
  return()
else()
  set(zone)
endif()
# The month's English name whatever the locale; the day's zero made a blank, as __DATE__ writes it.
string(TIMESTAMP month "%m" ${zone})
math(EXPR month_index "${month} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
string(TIMESTAMP day "%d" ${zone})
string(REGEX REPLACE "^0" " " day "${day}")
string(TIMESTAMP year_and_time "%Y %H:%M:%S" ${zone})
set(content "// Written at each build by cmake/BuildStamp.cmake: when the plug-in says it was built.
#define HIRESCAM_BUILD_STAMP \"${month_name} ${day} ${year_and_time}\"
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old_content)
  if(old_content STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
