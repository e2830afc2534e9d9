# Installs the whole suite into a scratch prefix and runs the installed programs from
# a folder that holds none of their files: vorantix-cli builds a coefficient image
# that needs the band file and the vorantix library (found only through the install
# tree), and vorantix4 starts offscreen and keeps running.
# Arguments: BUILD_DIR, WORK_DIR, EXPECT_GUI (ON when vorantix4 is built).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(ENV{HOME} ${WORK_DIR}/home)
# What an installation once wrote outside its prefix: the desktop entries into the build
# tree and a work folder into the installing user's home.
set(outside ${BUILD_DIR}/packaging/vorantix4.desktop ${BUILD_DIR}/tapscope/tapscope.desktop ${WORK_DIR}/home)
file(REMOVE_RECURSE ${outside})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(f ${outside})
  if(EXISTS ${f})
    message(FATAL_ERROR "the installation wrote outside its prefix: ${f}")
  endif()
endforeach()

set(expected bin/vorantix-cli lib/libvorantix.so share/vorantix/20Band share/vorantix/vorantix.fwr
             share/vorantix/help/index.html share/vorantix/help/keywords.html share/vorantix/help/tapscope.html
             share/icons/hicolor/scalable/apps/vorantix4.svg share/applications/vorantix4.desktop
             bin/tapscope share/applications/tapscope.desktop share/icons/hicolor/scalable/apps/tapscope.svg)
if(EXPECT_GUI)
  list(APPEND expected bin/vorantix4)
endif()
foreach(f ${expected})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The entries start the programs in each user's own folder: no fixed Path (it would
# name the installing user's home), the option that makes the program find its folder.
foreach(program vorantix4 tapscope)
  file(READ ${prefix}/share/applications/${program}.desktop desktop)
  foreach(line "Exec=${prefix}/bin/${program} --user-folder"
               "Icon=${prefix}/share/icons/hicolor/scalable/apps/${program}.svg")
    string(FIND "${desktop}" "${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "the desktop entry of ${program} lacks '${line}':\n${desktop}")
    endif()
  endforeach()
  string(FIND "${desktop}" "Path=" at)
  if(NOT at LESS 0)
    message(FATAL_ERROR "the desktop entry of ${program} names a fixed folder:\n${desktop}")
  endif()
endforeach()

# A session with a 20-band equaliser on A and a spectral equaliser on B (record of
# configuration c, stage s starts at line 7 + 3757 * (2c + s - 1) with its filter type).
set(run ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${run})
set(cli ${prefix}/bin/vorantix-cli)
execute_process(COMMAND ${cli} new New.vrx WORKING_DIRECTORY ${run} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "installed vorantix-cli new failed: ${err}")
endif()
math(EXPR graphic "7 + 3757 * 6")
math(EXPR spectral "7 + 3757 * 8")
execute_process(COMMAND awk "NR == ${graphic} { print \"8\\r\"; next } NR == ${spectral} { print \"9\\r\"; next } { print }"
                        New.vrx
                WORKING_DIRECTORY ${run} OUTPUT_FILE ${run}/Edited.vrx RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "editing the session failed")
endif()
execute_process(COMMAND ${cli} normalise Edited.vrx Session.vrx WORKING_DIRECTORY ${run}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "installed vorantix-cli normalise failed: ${err}")
endif()
execute_process(COMMAND ${cli} image Session.vrx Image.bin WORKING_DIRECTORY ${run}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "installed vorantix-cli image failed: ${err}")
endif()
file(SIZE ${run}/Image.bin size)
if(NOT size EQUAL 229376)
  message(FATAL_ERROR "image of ${size} bytes")
endif()
# The same image as the build tree's tool makes.
execute_process(COMMAND ${BUILD_DIR}/bin/vorantix-cli image Session.vrx Reference.bin WORKING_DIRECTORY ${run}
                RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${run}/Image.bin ${run}/Reference.bin RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the installed tool's image differs from the build tree's")
endif()

if(EXPECT_GUI)
  # Started offscreen as its desktop entry starts it, by a user whose folder does not
  # exist yet, the program makes that folder, shows its splash and main window and keeps
  # running until it is stopped; an early exit is a failure.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
  set(ENV{HOME} ${WORK_DIR}/operator)
  execute_process(COMMAND ${prefix}/bin/vorantix4 --user-folder WORKING_DIRECTORY ${run} TIMEOUT 6
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc MATCHES "timeout")
    message(FATAL_ERROR "installed vorantix4 ended early (${rc}):\n${out}\n${err}")
  endif()
  if(NOT IS_DIRECTORY "${WORK_DIR}/operator/Vorantix IV")
    message(FATAL_ERROR "vorantix4 --user-folder did not make the user's folder")
  endif()
endif()
