# Copies INPUT to OUTPUT with CRLF line ends, for Notepad:
#   cmake -DINPUT=README.txt -DOUTPUT=out/README.txt [-DVERSION=1.0.0] [-DBOM=ON]
#         -P cmake/crlf.cmake
# VERSION replaces @PROJECT_VERSION@; BOM starts the text with UTF-8's byte
# order mark, without which the Notepad of Windows 7 takes UTF-8 for the
# ANSI code page.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(DEFINED VERSION)
  string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
endif()
if(BOM)
  string(ASCII 239 187 191 bom)
  set(text "${bom}${text}")
endif()
file(WRITE "${OUTPUT}" "${text}")
