# Runs one testthat file on the comparison script's functions:
#   Rscript --vanilla run-test-file.R <functions.R> <test-file.R>
# The functions are defined as the script defines them, before lme4 is attached.
arguments <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages({
  library(testthat)
  library(lme4)
})
Sys.setenv(PELVOX_R_FUNCTIONS = arguments[1])
sys.source(arguments[1], envir = globalenv())
result <- as.data.frame(test_file(arguments[2], reporter = "summary", stop_on_failure = TRUE))
if (any(result$failed > 0 | result$error)) quit(status = 1)
