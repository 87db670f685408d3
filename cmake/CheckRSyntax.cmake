# Run at build time (cmake -P): parses every R file with R, so that a syntax
# error fails the build and never reaches a user's run; then touches STAMP.
#   -DRSCRIPT=<Rscript> -DSTAMP=<file> -DFILES=<file.R;...>
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${RSCRIPT} --vanilla -e "invisible(parse(file = commandArgs(TRUE)[1], encoding = 'UTF-8'))" ${file}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "R cannot parse ${file}:\n${errors}")
  endif()
endforeach()
file(TOUCH ${STAMP})
