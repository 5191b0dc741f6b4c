# The player's manual: docs/manual.md turned into readme.htm beside the game executable, which
# "Documentation" opens. cmark-gfm with its table extension draws the tables as HTML tables. Run
# as a script (-P) with MANUAL_IN and MANUAL_OUT to render one file.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMARK_GFM} --extension table --to html ${MANUAL_IN}
                  OUTPUT_VARIABLE body RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmark-gfm could not convert ${MANUAL_IN}")
  endif()
  file(WRITE ${MANUAL_OUT}.tmp
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<title>QZ5 player's manual</title>\n<style>\n"
       "body { font-family: sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }\n"
       "table { border-collapse: collapse; margin: 0.5em 0; }\n"
       "th, td { border: 1px solid #999; padding: 0.25em 0.6em; text-align: left; }\n"
       "th { background: #e8e8f0; }\n"
       "pre { background: #f2f2f2; padding: 0.5em; overflow-x: auto; }\n"
       "</style>\n</head>\n<body>\n${body}</body>\n</html>\n")
  file(RENAME ${MANUAL_OUT}.tmp ${MANUAL_OUT})
  return()
endif()

find_program(CMARK_GFM_PROGRAM cmark-gfm)
if(NOT CMARK_GFM_PROGRAM)
  message(FATAL_ERROR "cmark-gfm is needed to build readme.htm: run scripts/install-deps.sh")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/readme.htm
  COMMAND ${CMAKE_COMMAND} -DCMARK_GFM=${CMARK_GFM_PROGRAM} -DMANUAL_IN=${CMAKE_SOURCE_DIR}/docs/manual.md
          -DMANUAL_OUT=${CMAKE_BINARY_DIR}/bin/readme.htm -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual.md ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Writing readme.htm from docs/manual.md"
  VERBATIM)
add_custom_target(qz5_readme ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/readme.htm)
add_dependencies(qz5 qz5_readme)
