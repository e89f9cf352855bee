# Makes 24-bit ILBM pictures of several widths with netpbm (widths around the four-pixel groups of
# the PPM packer, so that its tail is covered), writes each as PPM with DECODER --ppm and with
# ilbmtoppm, and compares the two byte for byte.
find_program(PPMPAT ppmpat REQUIRED)
find_program(PPMTOILBM ppmtoilbm REQUIRED)
find_program(ILBMTOPPM ilbmtoppm REQUIRED)
file(MAKE_DIRECTORY ${WORK})
foreach(width 1 4 5 6 7 13 64)
  set(base ${WORK}/w${width})
  execute_process(COMMAND ${PPMPAT} -gingham3 ${width} 9 OUTPUT_FILE ${base}.source.ppm
    RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "width ${width}: ppmpat failed")
  endif()
  execute_process(COMMAND ${PPMTOILBM} -quiet -24force ${base}.source.ppm OUTPUT_FILE ${base}.iff
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "width ${width}: ppmtoilbm failed")
  endif()
  execute_process(COMMAND ${ILBMTOPPM} -quiet ${base}.iff OUTPUT_FILE ${base}.netpbm.ppm
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "width ${width}: ilbmtoppm failed")
  endif()
  execute_process(COMMAND ${DECODER} --ppm ${base}.iff OUTPUT_FILE ${base}.ours.ppm RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "width ${width}: ${DECODER} --ppm failed")
  endif()
  file(SHA256 ${base}.netpbm.ppm expected)
  file(SHA256 ${base}.ours.ppm actual)
  if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "width ${width}: the PPM differs from ilbmtoppm's")
  endif()
endforeach()
