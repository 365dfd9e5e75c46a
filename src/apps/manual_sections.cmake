# Writes OUT, a help2man include file for treize-tool's page: a COMMANDS
# section holding each command's --help, as TOOL prints it, then the sections
# of SECTIONS (examples, files, environment, exit status, see also).
set(text "[COMMANDS]\n")
foreach(command play record shot scenes check decode)
  execute_process(COMMAND "${TOOL}" ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${command} --help failed")
  endif()
  # Preformatted, every line taken literally by roff.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  string(REPLACE "\n" "\n\\&" help "${help}")
  string(APPEND text ".SS \"treize-tool ${command}\"\n.nf\n\\&${help}\n.fi\n")
endforeach()
file(READ "${SECTIONS}" sections)
file(WRITE "${OUT}" "${text}${sections}")
