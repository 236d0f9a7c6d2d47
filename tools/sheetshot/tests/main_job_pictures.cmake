# The main job's installation pictured whole: the sample job installs the
# printer into a fresh platform root (printing nothing), and the picture
# tool walks every face of the document and device sheets and the dialogs
# they open; any fault of the picture checks fails the test. The settings
# summary (control 32) of the setup page and of the layout dialog must have
# each of its lines labelled and filled.
#   cmake -DSAMPLE_JOB=... -DSHEETSHOT=... -DWORK=... -P main_job_pictures.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root ${WORK}/document ${WORK}/device)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PLATFORM_ROOT=${WORK}/root ${SAMPLE_JOB} --out ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sample job failed (${rc}):\n${out}")
endif()
foreach(sheet document device)
  set(extra)
  if(sheet STREQUAL "device")
    set(extra --device)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PLATFORM_ROOT=${WORK}/root ${SHEETSHOT} --printer "Kalto-C Color 1"
                          --out ${WORK}/${sheet} --all-faces --texts --strict ${extra}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE pictures ERROR_VARIABLE faults)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${sheet} sheet's pictures have faults (${rc}):\n${faults}")
  endif()
  message(STATUS "${sheet} sheet:\n${pictures}")
endforeach()

# The summary's lines: "Label: text", the lines of the layout dialog's
# paper, source, media, colour and quality, of the setup page's colour and
# quality.
function(expect_summary file labels)
  file(STRINGS ${WORK}/document/${file} lines REGEX "^32\t")
  list(LENGTH lines n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "${file}: no settings summary")
  endif()
  string(REGEX REPLACE "^32\t" "" summary "${lines}")
  string(REPLACE "\\n" ";" summary "${summary}")
  set(pattern)
  foreach(label IN LISTS labels)
    list(APPEND pattern "^${label}: .+")
  endforeach()
  list(LENGTH summary got)
  list(LENGTH labels want)
  if(NOT got EQUAL want)
    message(FATAL_ERROR "${file}: the summary has ${got} lines, not ${want}: ${summary}")
  endif()
  foreach(i RANGE 0 ${want})
    if(i EQUAL want)
      break()
    endif()
    list(GET summary ${i} line)
    list(GET pattern ${i} expected)
    if(NOT line MATCHES "${expected}")
      message(FATAL_ERROR "${file}: summary line \"${line}\" is not \"${expected}\"")
    endif()
  endforeach()
endfunction()
expect_summary(page-0.txt "Colour;Quality")
expect_summary(page-0-122.txt "Paper;Source;Media;Colour;Quality")
