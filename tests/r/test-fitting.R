sleep <- lme4::sleepstudy

test_that("a fit comes back with no warnings when lme4 gives none", {
  fitted <- fitWithWarnings(Reaction ~ Days + (1 | Subject), sleep)
  expect_s4_class(fitted$fit, "lmerMod")
  expect_false(lme4::isREML(fitted$fit))
  expect_length(fitted$warnings, 0)
})

test_that("warnings and lme4's singular-fit note are kept as 'formula;warning'", {
  set.seed(1)
  flat <- data.frame(y = rnorm(40), g = rep(letters[1:8], 5))
  fitted <- fitWithWarnings(y ~ 1 + (1 | g), flat)
  expect_match(fitted$warnings, "^1 \\+ \\(1 \\| g\\);boundary \\(singular\\) fit", all = FALSE)
  warns <- function(model, dataObj) { warning("something to say"); lmer(model, data = dataObj, REML = FALSE) }
  fitted <- fitWithWarnings(Reaction ~ Days + (1 | Subject), sleep, warns)
  expect_equal(fitted$warnings, "Days + (1 | Subject);something to say")
})

test_that("a model lme4 refuses comes back as its error", {
  fitted <- fitWithWarnings(Reaction ~ Days + (1 | Nothing), sleep)
  expect_s3_class(fitted$fit, "error")
})

test_that("a fit without convergence warnings is not refitted", {
  refit <- function(fit, dataObj) stop("must not be called")
  fit <- fitLinear(Reaction ~ Days + (Days | Subject), sleep)
  expect_null(checkConvergence(fit, "Model A", sleep, refit))
})

test_that("a convergence warning brings a second optimizer's verdict", {
  fit <- fitLinear(Reaction ~ Days + (Days | Subject), sleep)
  fit@optinfo$conv$lme4$messages <- "Model failed to converge with max|grad| = 0.01"
  agreeing <- checkConvergence(fit, "Model A", sleep)
  expect_equal(agreeing$warning, "Days + (Days | Subject);refit with a second optimizer agrees")
  expect_match(agreeing$note, "^Model A: lme4 warned that the fit failed to converge; refit with a second optimizer agrees")
  other <- function(fit, dataObj) lmer(Reaction ~ 1 + (Days | Subject), data = dataObj, REML = FALSE)
  differing <- checkConvergence(fit, "Model B", sleep, other)
  expect_match(differing$warning, "does not agree: treat this result with caution$")
})
