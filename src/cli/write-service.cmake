# Writes the systemd user service for the folder Quillox is installed into, known only
# when `cmake --install` runs (its --prefix may differ from the configured one).
#   cmake -DFOLDER=<application folder> -DTEMPLATE=<quillox-check.service.in> -DOUT=<file> -P this
# Inside the quoted ExecStart argument a '\' and a '"' take a "\" first, a line break
# is "\n"; "%" is written "%%" and "$" "$$", so neither is read as a specifier or a
# variable.
set(program "${FOLDER}/quillox-check")
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "\"" "\\\"" program "${program}")
string(REPLACE "%" "%%" program "${program}")
string(REPLACE "$" "$$" program "${program}")
string(REPLACE "\n" "\\n" program "${program}")
set(QUILLOX_EXEC "${program}")
# A line break in the folder's name would end the comment line.
string(REGEX REPLACE "[\r\n]" " " QUILLOX_FOLDER_COMMENT "${FOLDER}")
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
message(STATUS "Installing: ${OUT}")
