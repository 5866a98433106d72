# Runs at the end of the Debian package's install (cmake/package.cmake): adds what Debian asks of
# every package to the staged tree. Set by the install rule: GX_DEBIAN_DIR (these sources),
# GX_WORK_DIR (a folder of the build to write in), GX_STRIP (the build's strip), and GX_BINDIR,
# GX_LIBEXECDIR, GX_DOCDIR and GX_MANDIR, relative to the prefix.

find_program(GX_GZIP gzip REQUIRED)
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# A stripped program keeps the compiler's notes, which nothing reads: every program loses them,
# those in the library folder (the window program) too.
file(GLOB programs LIST_DIRECTORIES false "${root}/${GX_BINDIR}/*")
file(GLOB library_programs LIST_DIRECTORIES false "${root}/${GX_LIBEXECDIR}/gambolix/*")
foreach(program IN LISTS programs library_programs)
  if(CMAKE_INSTALL_DO_STRIP AND GX_STRIP)
    execute_process(COMMAND "${GX_STRIP}" --remove-section=.comment --remove-section=.note
      "${program}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${GX_STRIP} ${program} failed (${status})")
    endif()
  endif()
endforeach()

# A game's programs live in games/, the picture tool with the game it serves; the desktop entry
# already names them there.
file(MAKE_DIRECTORY "${root}/games")
file(CHMOD "${root}/games" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  file(RENAME "${program}" "${root}/games/${name}")
endforeach()
file(GLOB left "${root}/${GX_BINDIR}/*")
if(NOT left)
  file(REMOVE_RECURSE "${root}/${GX_BINDIR}")
endif()

# Manual pages are installed compressed, as man finds them; -n leaves out the name and time, so
# that the same sources give the same package.
file(GLOB pages LIST_DIRECTORIES false "${root}/${GX_MANDIR}/man*/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  execute_process(COMMAND "${GX_GZIP}" -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed (${status})")
  endif()
endforeach()

# The package is its own upstream (a native one): its changelog is changelog.gz.
string(RANDOM LENGTH 12 run)
set(out "${GX_WORK_DIR}/${run}")
file(MAKE_DIRECTORY "${out}")
execute_process(COMMAND "${GX_GZIP}" -9nc "${GX_DEBIAN_DIR}/changelog"
  OUTPUT_FILE "${out}/changelog.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${GX_DEBIAN_DIR}/changelog failed (${status})")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${GX_DOCDIR}" TYPE FILE
  FILES "${GX_DEBIAN_DIR}/copyright" "${out}/changelog.gz")
file(REMOVE_RECURSE "${out}")
