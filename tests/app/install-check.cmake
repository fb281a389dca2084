# `cmake --install` into a folder of the user's choice makes it the application folder:
# the program, a new links.mdb (an existing one is kept), the help, the icon and a
# desktop entry that starts the program in that folder, whatever its name holds.
#   cmake -DBUILD=<build dir> -DSCRATCH=<scratch dir> -P install-check.cmake
set(folder "${SCRATCH}/My \"Quillox\" $HOME `links` 100%")
file(REMOVE_RECURSE "${SCRATCH}")

function(install_into dir)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${dir}"
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install into ${dir} failed: ${rc}")
  endif()
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

install_into("${folder}")
foreach(file quillox links.mdb quillox.html share/icons/quillox.png
             share/applications/quillox.desktop)
  if(NOT EXISTS "${folder}/${file}")
    message(FATAL_ERROR "install left out ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x "${folder}/quillox" RESULT_VARIABLE notRunnable)
if(notRunnable)
  message(FATAL_ERROR "the installed program cannot be run")
endif()
file(READ "${folder}/links.mdb" header LIMIT 15)
string(STRIP "${header}" header)
expect("links.mdb" "${header}" "SQLite format 3")

file(STRINGS "${folder}/share/applications/quillox.desktop" exec REGEX "^Exec=")
file(STRINGS "${folder}/share/applications/quillox.desktop" icon REGEX "^Icon=")
# Inside the quotes: \" \$ \` with their backslash doubled by the string escape, %%.
set(quoted "${SCRATCH}/My \\\\\"Quillox\\\\\" \\\\$HOME \\\\`links\\\\` 100%%/quillox")
expect("Exec line" "${exec}" "Exec=\"${quoted}\"")
expect("Icon line" "${icon}" "Icon=${folder}/share/icons/quillox.png")

# A second install over a folder in use keeps the user's partners.
file(WRITE "${folder}/links.mdb" "the user's partners")
install_into("${folder}")
file(READ "${folder}/links.mdb" kept)
expect("links.mdb after a second install" "${kept}" "the user's partners")
file(REMOVE_RECURSE "${SCRATCH}")
