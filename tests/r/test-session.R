test_that("the session's error handler and language come back as they were", {
  old <- options(error = NULL)
  oldLanguage <- Sys.getenv("LANGUAGE", unset = NA)
  on.exit({ options(old); if (is.na(oldLanguage)) Sys.unsetenv("LANGUAGE") else Sys.setenv(LANGUAGE = oldLanguage) })
  mine <- function() invisible(NULL)
  options(error = mine)
  mineAsSet <- getOption("error")
  Sys.setenv(LANGUAGE = "de")
  state <- keepSessionState()
  options(error = stopHandler(tempfile(), state))
  Sys.setenv(LANGUAGE = "En")
  restoreSessionState(state)
  expect_identical(getOption("error"), mineAsSet)
  expect_equal(Sys.getenv("LANGUAGE"), "de")
  Sys.unsetenv("LANGUAGE")
  state <- keepSessionState()
  Sys.setenv(LANGUAGE = "En")
  restoreSessionState(state)
  expect_true(is.na(Sys.getenv("LANGUAGE", unset = NA)))
})

test_that("a script that stops leaves its reason in the error file and R ends with status 1", {
  errorFile <- tempfile()
  script <- tempfile(fileext = ".R")
  functions <- strsplit(Sys.getenv("PELVOX_R_FUNCTIONS"), .Platform$path.sep, fixed = TRUE)[[1]]
  writeLines(c(sprintf("source(%s)", deparse(functions[basename(functions) == "sessionstate.R"])),
    sprintf("options(error = stopHandler(%s, keepSessionState()))", deparse(errorFile)),
    "stop(\"Column 'rt' must hold numbers\", call. = FALSE)"), script)
  status <- system2(file.path(R.home("bin"), "R"), c("--vanilla", "--quiet", "-f", shQuote(script)),
    stdout = FALSE, stderr = FALSE)
  expect_equal(status, 1)
  expect_equal(readLines(errorFile), "Column 'rt' must hold numbers")
})
