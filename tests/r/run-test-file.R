# Runs one testthat file on the comparison script's functions:
#   Rscript --vanilla run-test-file.R <test-file.R> <functions.R> [<more functions>.R ...]
# The functions are defined as the script defines them. lme4 is loaded but
# not attached: every call of the functions names its package (lme4::lmer).
arguments <- commandArgs(trailingOnly = TRUE)
testFile <- arguments[1]
functionFiles <- arguments[-1]
suppressPackageStartupMessages({
  library(testthat)
  loadNamespace("lme4")
})
Sys.setenv(PELVOX_R_FUNCTIONS = paste(functionFiles, collapse = .Platform$path.sep))
for (file in functionFiles) sys.source(file, envir = globalenv())
result <- as.data.frame(test_file(testFile, reporter = "summary", stop_on_failure = TRUE))
if (any(result$failed > 0 | result$error)) quit(status = 1)
