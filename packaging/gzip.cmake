# Compresses INPUT into OUTPUT as Debian wants its documentation: gzip -9n,
# with no file name or time in the header, so that the same input always
# gives the same bytes. OUTPUT appears whole or not at all.
#   cmake -DGZIP=/usr/bin/gzip -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip.cmake
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip could not compress ${INPUT}: ${status}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
