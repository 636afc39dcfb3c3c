# README.TXT and LICENSE.TXT, as both zips for Windows and DOS users carry
# them: CR LF text, README.TXT made from doc/PLATFORM-readme.txt with the
# version filled in. Sets COMMANDS_VAR to the custom-command COMMANDs that
# write the two into FOLDER, and DEPENDS_VAR to the files they are made from.
function(startwright_zip_texts platform folder commands_var depends_var)
  set(crlf_text ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake)
  set(readme ${PROJECT_SOURCE_DIR}/doc/${platform}-readme.txt)
  set(licence ${PROJECT_SOURCE_DIR}/LICENSE)
  set(${commands_var}
      COMMAND ${CMAKE_COMMAND} -DIN=${readme} -DOUT=${folder}/README.TXT
              -DVERSION=${PROJECT_VERSION} -P ${crlf_text}
      COMMAND ${CMAKE_COMMAND} -DIN=${licence} -DOUT=${folder}/LICENSE.TXT -P ${crlf_text}
      PARENT_SCOPE)
  set(${depends_var} ${readme} ${licence} ${crlf_text} PARENT_SCOPE)
endfunction()
