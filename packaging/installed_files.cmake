# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix of this install (`cmake --install
# --prefix` changes it then): writes the desktop entry and the manual pages of the game and the
# picture tool with the paths the game and its data set get there, and installs them. Set by the
# install rule: GX_PACKAGING_DIR (these sources), GX_MAN_SOURCE_DIR (the manual pages' sources),
# GX_WORK_DIR (a folder of the build to write them in), GX_VERSION, and the folders as GNUInstallDirs gives them, relative to the prefix or
# absolute: GX_BINDIR, GX_DATADIR, GX_MANDIR and GX_GAME_DATADIR (the data set's).

function(gx_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# One argument of a desktop entry's Exec key: quoted when it holds a reserved character, with ",
# `, $ and \ escaped inside the quotes; % doubled so that it is no field code; and every backslash
# doubled once more, since the value is a string of the entry first.
function(gx_exec_argument out arg)
  if(arg MATCHES [=[[] 	"'\\><~|&;$*?#()`]]=])
    string(REPLACE [[\]] [[\\]] arg "${arg}")
    string(REPLACE [["]] [[\"]] arg "${arg}")
    string(REPLACE [[`]] [[\`]] arg "${arg}")
    string(REPLACE [[$]] [[\$]] arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  string(REPLACE "%" "%%" arg "${arg}")
  string(REPLACE [[\]] [[\\]] arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

gx_installed_path(GX_GAME "${GX_BINDIR}/gambolix")
gx_installed_path(GX_DATA_SET "${GX_GAME_DATADIR}")

gx_exec_argument(gx_game "${GX_GAME}")
gx_exec_argument(gx_data "${GX_DATA_SET}")
set(GX_EXEC "${gx_game} --data ${gx_data}")
string(REPLACE [[\]] [[\\]] GX_TRY_EXEC "${GX_GAME}")

# Each install writes in a folder of its own, so that two installs to different places at once
# cannot mix their files.
string(RANDOM LENGTH 12 gx_run)
set(gx_out "${GX_WORK_DIR}/${gx_run}")
configure_file("${GX_PACKAGING_DIR}/gambolix.desktop.in" "${gx_out}/gambolix.desktop" @ONLY)

# The pages' sources name the data set of an install into /usr/local, so that they read as they
# stand; an install elsewhere writes its own folder in that text's place. In the examples
# (between .EX and .EE, lines kept as they are) it is a shell argument, quoted when it needs to
# be. In the running text, a macro's argument, its spaces do not break, and it may be too long
# for a line: it may break after each slash and, within a longer name, after every 20
# characters, so that no path makes the formatter complain that it cannot break a line.
set(gx_page_data_set /usr/local/share/gambolix)

function(gx_roff_escape out text)
  string(REPLACE [[\]] [[\e]] text "${text}")
  string(REPLACE "-" [[\-]] text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(gx_roff_path out path)
  set(text "")
  set(run 0)
  string(LENGTH "${path}" n)
  set(i 0)
  while(i LESS n)
    string(SUBSTRING "${path}" ${i} 1 c)
    math(EXPR i "${i} + 1")
    if(c STREQUAL " ")
      set(c [[\ ]])
    elseif(c STREQUAL [["]])
      set(c [[\(dq]])
    else()
      gx_roff_escape(c "${c}")
    endif()
    string(APPEND text "${c}")
    math(EXPR run "${run} + 1")
    if(i LESS n AND (c STREQUAL "/" OR run EQUAL 20))
      string(APPEND text [[\:]])
      set(run 0)
    endif()
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(gx_shell_argument out arg)
  if(arg MATCHES [=[[^A-Za-z0-9_./+,:=@%^-]]=])
    string(REPLACE [[\]] [[\\]] arg "${arg}")
    string(REPLACE [["]] [[\"]] arg "${arg}")
    string(REPLACE [[`]] [[\`]] arg "${arg}")
    string(REPLACE [[$]] [[\$]] arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  gx_roff_escape(arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

# Writes the page `name` of the sources, with this install's data set and the version, to
# `out`.
function(gx_manual_page name out)
  set(source "${GX_MAN_SOURCE_DIR}/${name}")
  file(READ "${source}" page)
  if(NOT page MATCHES "\n\\.TH [^\n]* \"Gambolix\" ")
    message(FATAL_ERROR "${source}: no title line with \"Gambolix\" to put the version in")
  endif()
  string(REGEX REPLACE "(\n\\.TH [^\n]* \"Gambolix)\" " "\\1 ${GX_VERSION}\" " page "${page}")
  if(NOT GX_DATA_SET STREQUAL gx_page_data_set)
    string(FIND "${page}" "${gx_page_data_set}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${source} names no ${gx_page_data_set} to put the installed data set in")
    endif()
    gx_roff_path(text "${GX_DATA_SET}")
    gx_shell_argument(argument "${GX_DATA_SET}")
    set(written "")
    while(NOT page STREQUAL "")
      string(FIND "${page}" "\n.EX\n" example)
      if(example LESS 0)
        string(REPLACE "${gx_page_data_set}" "${text}" page "${page}")
        string(APPEND written "${page}")
        break()
      endif()
      math(EXPR example "${example} + 5")
      string(SUBSTRING "${page}" 0 ${example} before)
      string(SUBSTRING "${page}" ${example} -1 page)
      string(FIND "${page}" "\n.EE\n" end)
      if(end LESS 0)
        message(FATAL_ERROR "${source}: an .EX without its .EE")
      endif()
      string(SUBSTRING "${page}" 0 ${end} lines)
      string(SUBSTRING "${page}" ${end} -1 page)
      string(REPLACE "${gx_page_data_set}" "${text}" before "${before}")
      string(REPLACE "${gx_page_data_set}" "${argument}" lines "${lines}")
      string(APPEND written "${before}${lines}")
    endwhile()
    set(page "${written}")
  endif()
  file(WRITE "${out}" "${page}")
endfunction()
gx_manual_page(gambolix.6 "${gx_out}/gambolix.6")
gx_manual_page(gambolix-pic.1 "${gx_out}/gambolix-pic.1")

# file(INSTALL) puts DESTDIR in front, reports each file and lists it in the install manifest, as
# the install's own rules do.
gx_installed_path(gx_applications "${GX_DATADIR}/applications")
gx_installed_path(gx_man6 "${GX_MANDIR}/man6")
gx_installed_path(gx_man1 "${GX_MANDIR}/man1")
file(INSTALL DESTINATION "${gx_applications}" TYPE FILE FILES "${gx_out}/gambolix.desktop")
file(INSTALL DESTINATION "${gx_man6}" TYPE FILE FILES "${gx_out}/gambolix.6")
file(INSTALL DESTINATION "${gx_man1}" TYPE FILE FILES "${gx_out}/gambolix-pic.1")
file(REMOVE_RECURSE "${gx_out}")
