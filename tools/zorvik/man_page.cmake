# Makes the manual page zorvik(1) from the tool's own help: help2man reads
# `zorvik --help` and `--version`, and a section COMMANDS holds the text of
# `zorvik COMMAND --help` for every command that `zorvik --help` lists.
#   cmake -DTOOL=zorvik -DHELP2MAN=help2man -DGZIP=gzip -DOUT=zorvik.1 -P man_page.cmake
# writes OUT and OUT.gz.
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed: ${status}")
endif()

# The commands: the lines of the block after "Subcommands:".
string(REGEX MATCH "\nSubcommands:\n(  [^\n]*\n)+" block "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" names "${block}")
if(NOT names)
  message(FATAL_ERROR "no commands in the help of ${TOOL}")
endif()

set(include "[COMMANDS]\nEach command has its own options, before or after its arguments.\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  execute_process(COMMAND ${TOOL} ${name} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${name} --help failed: ${status}")
  endif()
  # Text as it is, in roff: a backslash is \e, a line may not start a request.
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  # The command's summary as a paragraph, the rest as the tool prints it.
  string(FIND "${text}" "\n" summaryEnd)
  string(SUBSTRING "${text}" 0 ${summaryEnd} summary)
  math(EXPR restStart "${summaryEnd} + 1")
  string(SUBSTRING "${text}" ${restStart} -1 rest)
  string(APPEND include ".SS ${name}\n${summary}\n.PP\n.nf\n${rest}.fi\n")
endforeach()
# The examples one a line, as --help shows them: help2man would run them
# together, so it reads the help without them, through a wrapper.
string(REGEX MATCH "\nExamples:\n(  [^\n]*\n)+" examples "${help}")
string(REGEX REPLACE "^\nExamples:\n" "" examples "${examples}")
string(REPLACE "\\" "\\e" examples "${examples}")
string(APPEND include "[EXAMPLES]\n.nf\n${examples}.fi\n")
string(APPEND include "[SEE ALSO]\nThe README of libzorvik, section \"The zorvik tool\".\n")
file(WRITE ${OUT}.include "${include}")

get_filename_component(dir ${OUT} DIRECTORY)
set(wrapper ${dir}/help2man/zorvik)
file(WRITE ${wrapper}
  "#!/bin/sh\n"
  "if [ \"$1\" = --help ]; then \"${TOOL}\" --help | sed '/^Examples:$/,/^$/d'; "
  "else exec \"${TOOL}\" \"$@\"; fi\n")
file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1
          "--name=look at, check, query and edit command containers"
          --include=${OUT}.include --output=${OUT} ${wrapper}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${status}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c ${OUT} OUTPUT_FILE ${OUT}.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed: ${status}")
endif()
