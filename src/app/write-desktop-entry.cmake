# Writes the desktop entry for the folder Quillox is installed into, known only when
# `cmake --install` runs (its --prefix may differ from the configured one).
#   cmake -DFOLDER=<application folder> -DTEMPLATE=<quillox.desktop.in> -DOUT=<file> -P this
# A desktop entry's values escape "\" as "\\"; inside the quoted Exec program a
# '"', '`', '$' and '\' take a further "\" first, and a '%' is written "%%".
function(desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(program "${FOLDER}/quillox")
foreach(special "\\" "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
desktop_string(QUILLOX_EXEC "${program}")
desktop_string(QUILLOX_ICON "${FOLDER}/share/icons/quillox.png")
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
message(STATUS "Installing: ${OUT}")
