# The steps of `make install` and `make uninstall` that run at install time rather than at configure
# time: the prefix is only known then (`cmake --install --prefix`, a package's staging folder).
# Install.cmake includes this file into the install script; `make uninstall` runs it with
# `cmake -DRECORD=<file> -P`.

# The desktop's caches of entries (which program opens lumivex: links) and icons, where the tools exist.
function(lumivex_refresh_desktop_caches applications icons)
  find_program(_update_desktop_database update-desktop-database)
  if(_update_desktop_database AND IS_DIRECTORY "${applications}")
    execute_process(COMMAND ${_update_desktop_database} -q "${applications}")
  endif()
  find_program(_update_icon_cache gtk-update-icon-cache)
  if(_update_icon_cache AND IS_DIRECTORY "${icons}")
    execute_process(COMMAND ${_update_icon_cache} -q -t -f "${icons}" OUTPUT_QUIET ERROR_QUIET)
  endif()
endfunction()

# A path as one argument of a desktop entry's Exec key, "%" doubled. Quoted only when it holds a
# character the format reserves (xdg-open on a bare window manager takes quotes for part of the
# name): then the characters reserved inside quotes are escaped, and every backslash once more
# for the string value.
function(lumivex_exec_argument out path)
  if(path MATCHES "[ \t\n\"'\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" quoted "${path}")
    foreach(c "\"" "`" "$")
      string(REPLACE "${c}" "\\${c}" quoted "${quoted}")
    endforeach()
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    set(quoted "\"${quoted}\"")
  else()
    set(quoted "${path}")
  endif()
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# Writes the desktop entry naming the installed program. Outside a staged install (DESTDIR, a
# package) it then refreshes the caches and keeps the list of what this install put, for uninstall.
function(lumivex_install_desktop_entry template staging program applications icons)
  lumivex_exec_argument(LUMIVEX_EXEC "${CMAKE_INSTALL_PREFIX}/${program}")
  get_filename_component(name "${template}" NAME_WLE)
  # One staging folder per destination: a package and an install may run from one build at once.
  string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(staged "${staging}/${destination}/${name}")
  configure_file("${template}" "${staged}" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${applications}" TYPE FILE FILES "${staged}")
  # file(INSTALL) listed the entry in this function's copy of the manifest.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
  if("$ENV{DESTDIR}" STREQUAL "")
    lumivex_refresh_desktop_caches("${CMAKE_INSTALL_PREFIX}/${applications}" "${CMAKE_INSTALL_PREFIX}/${icons}")
  endif()
endfunction()

# Kept outside the install manifest that every install (a package's staged one too) rewrites: the
# prefix on the first line, then every file.
function(lumivex_record_install record)
  if("$ENV{DESTDIR}" STREQUAL "")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" files)
    file(WRITE "${record}" "${CMAKE_INSTALL_PREFIX}\n${files}\n")
  endif()
endfunction()

# Removes every file of the record, then the folders of our own name that are left empty, and
# refreshes the caches of the folders it took an entry or an icon from.
function(lumivex_uninstall record)
  if(NOT EXISTS "${record}")
    message(STATUS "Nothing to uninstall: no install was recorded in ${record}")
    return()
  endif()
  file(STRINGS "${record}" files)
  list(POP_FRONT files prefix)
  set(folders)
  set(caches)
  foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(STATUS "Removing ${file}")
      file(REMOVE "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    list(APPEND folders "${folder}")
    if(file MATCHES "^(.*/applications)/[^/]+\\.desktop$")
      list(APPEND caches "${CMAKE_MATCH_1}")
    elseif(file MATCHES "^(.*/icons/hicolor)/")
      list(APPEND caches "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  # Deepest first, so a parent is empty once its children are gone; only the folders named for us
  # below the prefix and what they hold (share/lumivex/Scripts/..., libexec/lumivex, lib/lumivex):
  # bin/ or share/applications/ stay for the other programs.
  list(REMOVE_DUPLICATES folders)
  set(candidates)
  string(LENGTH "${prefix}/" prefix_length)
  foreach(folder IN LISTS folders)
    string(FIND "${folder}/" "${prefix}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    string(SUBSTRING "${folder}/" ${prefix_length} -1 below)
    while(below MATCHES "(^|/)lumivex/")
      list(APPEND candidates "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
      string(SUBSTRING "${folder}/" ${prefix_length} -1 below)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  list(SORT candidates ORDER DESCENDING)
  foreach(folder IN LISTS candidates)
    # rmdir removes a folder only when it is empty.
    execute_process(COMMAND rmdir "${folder}" OUTPUT_QUIET ERROR_QUIET)
  endforeach()
  list(REMOVE_DUPLICATES caches)
  foreach(cache IN LISTS caches)
    if(cache MATCHES "/applications$")
      lumivex_refresh_desktop_caches("${cache}" "")
    else()
      lumivex_refresh_desktop_caches("" "${cache}")
    endif()
  endforeach()
  file(REMOVE "${record}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  lumivex_uninstall("${RECORD}")
endif()
