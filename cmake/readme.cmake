# The player's documentation: README.md turned into readme.htm beside the game executable, which
# "Documentation" opens. Run as a script (-P) with README_IN and README_OUT to render one file.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMARK} --to html ${README_IN}
                  OUTPUT_VARIABLE body RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmark could not convert ${README_IN}")
  endif()
  file(WRITE ${README_OUT}.tmp
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<title>QZ5</title>\n</head>\n<body>\n${body}</body>\n</html>\n")
  file(RENAME ${README_OUT}.tmp ${README_OUT})
  return()
endif()

find_program(CMARK_PROGRAM cmark)
if(NOT CMARK_PROGRAM)
  message(FATAL_ERROR "cmark is needed to build readme.htm: run scripts/install-deps.sh")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/readme.htm
  COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_PROGRAM} -DREADME_IN=${CMAKE_SOURCE_DIR}/README.md
          -DREADME_OUT=${CMAKE_BINARY_DIR}/bin/readme.htm -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Writing readme.htm from README.md"
  VERBATIM)
add_custom_target(qz5_readme ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/readme.htm)
add_dependencies(qz5 qz5_readme)
