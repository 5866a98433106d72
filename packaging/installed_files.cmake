# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix of this install (`cmake --install
# --prefix` changes it then): writes the desktop entry and the manual pages of the game and the
# picture tool with the paths the game and its data set get there, and installs them. Set by the
# install rule: GX_PACKAGING_DIR (these sources), GX_WORK_DIR (a folder of the build to write them
# in), GX_VERSION, and the folders as GNUInstallDirs gives them, relative to the prefix or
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

# In roff a backslash starts an escape, a hyphen in a path is written \-, and a path's spaces
# must not break the line.
string(REPLACE [[\]] [[\e]] GX_MAN_DATA_SET "${GX_DATA_SET}")
string(REPLACE "-" [[\-]] GX_MAN_DATA_SET "${GX_MAN_DATA_SET}")
string(REPLACE " " [[\ ]] GX_MAN_DATA_SET "${GX_MAN_DATA_SET}")
# The example command line quotes it when it has a space.
set(GX_MAN_DATA_SET_ARG "${GX_MAN_DATA_SET}")
if(GX_DATA_SET MATCHES " ")
  set(GX_MAN_DATA_SET_ARG "\"${GX_MAN_DATA_SET}\"")
endif()
configure_file("${GX_PACKAGING_DIR}/gambolix.6" "${gx_out}/gambolix.6" @ONLY)
configure_file("${GX_PACKAGING_DIR}/gambolix-pic.1" "${gx_out}/gambolix-pic.1" @ONLY)

# file(INSTALL) puts DESTDIR in front, reports each file and lists it in the install manifest, as
# the install's own rules do.
gx_installed_path(gx_applications "${GX_DATADIR}/applications")
gx_installed_path(gx_man6 "${GX_MANDIR}/man6")
gx_installed_path(gx_man1 "${GX_MANDIR}/man1")
file(INSTALL DESTINATION "${gx_applications}" TYPE FILE FILES "${gx_out}/gambolix.desktop")
file(INSTALL DESTINATION "${gx_man6}" TYPE FILE FILES "${gx_out}/gambolix.6")
file(INSTALL DESTINATION "${gx_man1}" TYPE FILE FILES "${gx_out}/gambolix-pic.1")
file(REMOVE_RECURSE "${gx_out}")
