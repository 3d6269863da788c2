# Run by cpack after it has written the packages: builds each .deb and .ddeb again from its contents the way
# Debian's reproducible builds do, so that two builds of one commit give the same bytes wherever and whenever they
# ran:
#   - every date is SOURCE_DATE_EPOCH (from the environment, else the time of the source tree's last commit);
#   - archive members sorted by name, owned by root, with modes 0755 (directories, programs, maintainer scripts) or
#     0644;
#   - the data archive leaves out ./opt itself: base-files makes /opt and no package owns it, so a package that
#     listed it would take it away on removal when it is empty;
#   - Installed-Size as dpkg-gencontrol counts it (each file and link by its KiB, 1 for each directory);
#   - md5sums of the files by their paths in the package;
#   - the debug-symbol package's .debug files compressed (objcopy --compress-debug-sections, as dh_strip does) and
#     mode 0644, its documentation directory a link to the main package's, whose exact version it depends on.
find_program(HIRESCAM_DPKG_DEB dpkg-deb REQUIRED)
find_program(HIRESCAM_TAR tar REQUIRED)
find_program(HIRESCAM_XZ xz REQUIRED)
find_program(HIRESCAM_AR ar REQUIRED)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${CPACK_HIRESCAM_SOURCE_DIR}" log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packages: no SOURCE_DATE_EPOCH in the environment and no git commit in "
                        "${CPACK_HIRESCAM_SOURCE_DIR} to take the packages' date from")
  endif()
endif()

# tar_xz(DIR LIST OUTPUT): the members named in LIST (one path a line, relative to DIR) as a reproducible tar.xz.
function(tar_xz dir list output)
  execute_process(COMMAND ${HIRESCAM_TAR} --create --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner
                          --mtime=@${epoch} -C "${dir}" --files-from "${list}"
                  COMMAND ${HIRESCAM_XZ} --threads=1 -6 --to-stdout
                  OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${HIRESCAM_DPKG_DEB} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(package MATCHES "\\.ddeb$")
    file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${tree}/usr/lib/debug/*.debug")
    foreach(debug_file IN LISTS debug_files)
      execute_process(COMMAND ${CPACK_OBJCOPY_EXECUTABLE} --compress-debug-sections "${debug_file}"
                      COMMAND_ERROR_IS_FATAL ANY)
      file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} "${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym" SYMBOLIC)
  endif()

  # The members, sorted as the C locale sorts; programs keep their execute bits, nothing is writable but by root.
  file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  list(FILTER members EXCLUDE REGEX "^DEBIAN(/|$)")
  list(REMOVE_ITEM members opt)
  list(SORT members)
  set(md5sums "")
  set(data_list "./\n")
  set(installed_kib 0)
  foreach(member IN LISTS members)
    set(path "${tree}/${member}")
    string(APPEND data_list "./${member}\n")
    if(IS_SYMLINK "${path}")
      file(READ_SYMLINK "${path}" target)
      string(LENGTH "${target}" size)
    elseif(IS_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                       WORLD_EXECUTE)
      math(EXPR installed_kib "${installed_kib} + 1")
      continue()
    else()
      file(SIZE "${path}" size)
      file(MD5 "${path}" sum)
      string(APPEND md5sums "${sum}  ${member}\n")
      execute_process(COMMAND test -x "${path}" RESULT_VARIABLE not_executable)
      if(not_executable)
        file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      else()
        file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                         WORLD_EXECUTE)
      endif()
    endif()
    math(EXPR installed_kib "${installed_kib} + (${size} + 1023) / 1024")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${installed_kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  file(GLOB control_members LIST_DIRECTORIES false RELATIVE "${tree}/DEBIAN" "${tree}/DEBIAN/*")
  list(SORT control_members)
  set(control_list "./\n")
  foreach(member IN LISTS control_members)
    if(member MATCHES "^(preinst|postinst|prerm|postrm)$")   # maintainer scripts: dpkg runs them
      file(CHMOD "${tree}/DEBIAN/${member}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                        WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${tree}/DEBIAN/${member}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    string(APPEND control_list "./${member}\n")
  endforeach()
  file(CHMOD "${tree}/DEBIAN" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                          WORLD_EXECUTE)

  set(parts "${package}.parts")
  file(REMOVE_RECURSE "${parts}")
  file(MAKE_DIRECTORY "${parts}")
  file(WRITE "${parts}/data.list" "${data_list}")
  file(WRITE "${parts}/control.list" "${control_list}")
  file(WRITE "${parts}/debian-binary" "2.0\n")
  tar_xz("${tree}/DEBIAN" "${parts}/control.list" "${parts}/control.tar.xz")
  tar_xz("${tree}" "${parts}/data.list" "${parts}/data.tar.xz")
  # ar's deterministic mode: members dated 0, owned by root, mode 0644; debian-binary first, as dpkg wants.
  file(REMOVE "${package}")
  execute_process(COMMAND ${HIRESCAM_AR} rcD "${package}" debian-binary control.tar.xz data.tar.xz
                  WORKING_DIRECTORY "${parts}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}" "${parts}")
endforeach()
