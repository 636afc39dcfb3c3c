# Writes a text file of the repository (LF line breaks) for a Windows or DOS
# user, who reads it with Notepad, TYPE or EDIT: every line break becomes
# CR LF, and @VERSION@ becomes the version when one is given.
#   cmake -DIN=FILE -DOUT=FILE [-DVERSION=X.Y.Z] -P cmake/crlf_text.cmake
# (The policies of 3.25 keep "@VERSION@" in this file's own text literal.)
cmake_minimum_required(VERSION 3.25)
foreach(name IN ITEMS IN OUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "crlf_text.cmake: -D${name}=FILE is needed")
  endif()
endforeach()

file(READ "${IN}" text)
string(FIND "${text}" "\r" carriage_return)
if(NOT carriage_return EQUAL -1)
  # A CR already there would come out as CR CR LF.
  message(FATAL_ERROR "crlf_text.cmake: ${IN} holds a CR; keep it as LF text")
endif()
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
