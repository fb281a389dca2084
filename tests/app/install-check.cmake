# `cmake --install` into a folder of the user's choice makes it the application folder:
# the program, a new links.mdb (an existing one is kept), the help, the icon and a
# desktop entry that starts the program in that folder, whatever its name holds; and
# quillox-check beside it with its manual page and a systemd user service and timer
# that run it in that folder.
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
foreach(file quillox quillox-check links.mdb quillox.html share/icons/quillox.png
             share/applications/quillox.desktop share/man/man1/quillox-check.1
             share/systemd/user/quillox-check.service share/systemd/user/quillox-check.timer)
  if(NOT EXISTS "${folder}/${file}")
    message(FATAL_ERROR "install left out ${file}")
  endif()
endforeach()
foreach(program quillox quillox-check)
  execute_process(COMMAND test -x "${folder}/${program}" RESULT_VARIABLE notRunnable)
  if(notRunnable)
    message(FATAL_ERROR "the installed ${program} cannot be run")
  endif()
endforeach()
file(READ "${folder}/links.mdb" header LIMIT 15)
string(STRIP "${header}" header)
expect("links.mdb" "${header}" "SQLite format 3")

file(STRINGS "${folder}/share/applications/quillox.desktop" exec REGEX "^Exec=")
file(STRINGS "${folder}/share/applications/quillox.desktop" icon REGEX "^Icon=")
# Inside the quotes: \" \$ \` with their backslash doubled by the string escape, %%.
set(quoted "${SCRATCH}/My \\\\\"Quillox\\\\\" \\\\$HOME \\\\`links\\\\` 100%%/quillox")
expect("Exec line" "${exec}" "Exec=\"${quoted}\"")
expect("Icon line" "${icon}" "Icon=${folder}/share/icons/quillox.png")

# quillox-check works on the folder it is in: there, without settings, it says so.
execute_process(COMMAND "${folder}/quillox-check" --all RESULT_VARIABLE status ERROR_VARIABLE said)
expect("quillox-check without settings" "${status}: ${said}"
       "2: quillox-check: ${folder}/quillox.ini: there is no settings file (start Quillox once to make it)\n")

# The service starts quillox-check of this folder; "$" and "%" are doubled there and
# '"' escaped, so systemd reads the name as it is. Exit status 1 is a normal night.
file(STRINGS "${folder}/share/systemd/user/quillox-check.service" execStart REGEX "^ExecStart=")
expect("ExecStart line" "${execStart}"
       "ExecStart=/usr/bin/env \"${SCRATCH}/My \\\"Quillox\\\" $$HOME `links` 100%%/quillox-check\" --all --send-mail --quiet")
file(STRINGS "${folder}/share/systemd/user/quillox-check.service" success REGEX "^SuccessExitStatus=")
expect("SuccessExitStatus line" "${success}" "SuccessExitStatus=1")
file(STRINGS "${folder}/share/systemd/user/quillox-check.timer" timer REGEX "^(OnCalendar|Persistent|WantedBy)=")
expect("timer lines" "${timer}" "OnCalendar=*-*-* 03:00:00;Persistent=true;WantedBy=timers.target")
find_program(SYSTEMD_ANALYZE systemd-analyze)
if(SYSTEMD_ANALYZE)
  execute_process(COMMAND "${SYSTEMD_ANALYZE}" verify ./quillox-check.service ./quillox-check.timer
                  WORKING_DIRECTORY "${folder}/share/systemd/user"
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  expect("systemd-analyze verify" "${status}${said}" "0")
endif()

# A second install over a folder in use keeps the user's partners.
file(WRITE "${folder}/links.mdb" "the user's partners")
install_into("${folder}")
file(READ "${folder}/links.mdb" kept)
expect("links.mdb after a second install" "${kept}" "the user's partners")
file(REMOVE_RECURSE "${SCRATCH}")
