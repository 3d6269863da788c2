# The installed versions of what the build compiles and links against (compilers, binutils, C and C++ libraries and
# every -dev or cross package: their headers and libraries), as dpkg has them, made part of every compile's command
# line. A package upgrade keeps its headers' old file times, so the dependency scan sees nothing new; the changed
# command line rebuilds every object instead, and a build directory made before an upgrade cannot pass as current.
# CMake runs again after any change to dpkg's database, and the command lines change only when these versions do.
#   include(cmake/BuildInputs.cmake)        in the project: every target's compiles get -DHIRESCAM_BUILD_INPUTS=<digest>
#   cmake -P cmake/BuildInputs.cmake        prints the digest (for its test)
set(HIRESCAM_DPKG_STATUS /var/lib/dpkg/status)

# hirescam_build_inputs(VARIABLE): the SHA-256 of the selected packages' names, architectures and versions, or
# nothing where dpkg-query is missing (not a Debian system).
function(hirescam_build_inputs variable)
  find_program(dpkg_query dpkg-query)
  if(NOT dpkg_query)
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${dpkg_query} -W "-f=\${db:Status-Abbrev} \${Package} \${Architecture} \${Version}\n"
                  OUTPUT_VARIABLE installed ERROR_QUIET)
  string(REPLACE "\n" ";" installed "${installed}")
  set(selected)
  foreach(line IN LISTS installed)
    # Installed (or held) packages only; a removed one whose configuration stays is no input.
    if(line MATCHES "^[ih]i +([^ ]+) " AND
       CMAKE_MATCH_1 MATCHES "(-dev|-cross)$|^(gcc|g\\+\\+|cpp|binutils|clang|llvm)(-|$)|^(googletest|libc6|libstdc\\+\\+6|libgcc-s1)$")
      list(APPEND selected "${line}")
    endif()
  endforeach()
  list(SORT selected)
  string(SHA256 digest "${selected}")
  set(${variable} ${digest} PARENT_SCOPE)
endfunction()

hirescam_build_inputs(hirescam_build_inputs_digest)
if(CMAKE_SCRIPT_MODE_FILE)
  message("${hirescam_build_inputs_digest}")
elseif(hirescam_build_inputs_digest)
  add_compile_definitions(HIRESCAM_BUILD_INPUTS=${hirescam_build_inputs_digest})
  if(EXISTS ${HIRESCAM_DPKG_STATUS})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HIRESCAM_DPKG_STATUS})
  endif()
endif()
