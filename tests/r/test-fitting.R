sleep <- lme4::sleepstudy

test_that("a fit comes back with no warnings when lme4 gives none", {
  fitted <- fitWithWarnings(Reaction ~ Days + (1 | Subject), sleep)
  expect_s4_class(fitted$fit, "lmerMod")
  expect_false(lme4::isREML(fitted$fit))
  expect_length(fitted$warnings, 0)
})

test_that("warnings and lme4's singular-fit note are kept as 'formula;warning'", {
  set.seed(1)
  flat <- data.frame(y = stats::rnorm(40), g = rep(letters[1:8], 5))
  fitted <- fitWithWarnings(y ~ 1 + (1 | g), flat)
  expect_match(fitted$warnings, "^1 \\+ \\(1 \\| g\\);boundary \\(singular\\) fit", all = FALSE)
  warns <- function(model, dataObj) { warning("something to say"); lme4::lmer(model, data = dataObj, REML = FALSE) }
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
  expect_equal(agreeing$warning, paste("Days + (Days | Subject);refit with a second optimizer agrees:",
    "nloptwrap's BOBYQA (lme4's default) and Nelder-Mead give the same fit"))
  expect_equal(agreeing$note, paste("Model A: lme4 warned that the fit failed to converge; refit with a second",
    "optimizer agrees: nloptwrap's BOBYQA (lme4's default) and Nelder-Mead give the same fit (compared on the",
    "log-likelihood and the fixed effects)."))
  other <- function(fit, dataObj) lme4::lmer(Reaction ~ 1 + (Days | Subject), data = dataObj, REML = FALSE)
  differing <- checkConvergence(fit, "Model B", sleep, other)
  expect_match(differing$warning, paste("does not agree: nloptwrap's BOBYQA \\(lme4's default\\) and Nelder-Mead",
    "give different fits, so treat this result with caution$"))
})

#Side by side: model B in a forked R process while this one fits model A
sideModels <- list(Reaction ~ Days + (Days | Subject), Reaction ~ 1 + (Days | Subject))
flatData <- local({
  set.seed(1)
  data.frame(y = stats::rnorm(40), x = rep(0:3, 10), g = rep(letters[1:8], 5))
})
printed <- function(fit) utils::capture.output(print(summary(fit)))
lrtPrinted <- function(fits) {
  lmm.model_1 <- fits[[1]]$fit # nolint: object_name_linter. The script's names
  lmm.model_2 <- fits[[2]]$fit # nolint: object_name_linter. The script's names
  utils::capture.output(print(stats::anova(lmm.model_1, lmm.model_2)))
}
oneAfterTheOther <- function(models, data, fit = fitLinear, refit = refitLinear)
  lapply(models, fitAhead, dataObj = data, fit = fit, refit = refit)

test_that("two models fitted side by side equal the same fitted one after the other, warnings included", {
  skip_on_os("windows")
  cases <- list(list(models = sideModels, data = sleep),
    list(models = list(y ~ x + (1 | g), y ~ 1 + (1 | g)), data = flatData))
  for (case in cases) {
    apart <- oneAfterTheOther(case$models, case$data)
    side <- fitsSideBySide(case$models, case$data, fitLinear, refitLinear)
    expect_length(side, 2)
    for (i in 1:2) {
      expect_equal(side[[i]]$warnings, apart[[i]]$warnings)
      expect_identical(printed(side[[i]]$fit), printed(apart[[i]]$fit))
      expect_identical(fitMadeAhead(side, case$models[[i]]), side[[i]])
    }
    expect_identical(lrtPrinted(side), lrtPrinted(apart))
  }
  expect_match(apart[[1]]$warnings, "boundary \\(singular\\) fit", all = FALSE)
})

test_that("a model that fails in the other process comes back as R's own error, never as a fit", {
  skip_on_os("windows")
  refused <- list(Reaction ~ Days + (Days | Subject), Reaction ~ Days + (1 | Nothing))
  side <- fitsSideBySide(refused, sleep, fitLinear, refitLinear)
  alone <- fitWithWarnings(refused[[2]], sleep)
  expect_s3_class(side[[2]]$fit, "error")
  expect_identical(conditionMessage(side[[2]]$fit), conditionMessage(alone$fit))
})

test_that("when model A fails, the other process is ended and its model left to its block", {
  skip_on_os("windows")
  slowB <- function(model, dataObj) {
    if (identical(all.vars(model)[2], "Subject")) Sys.sleep(120)
    fitLinear(model, dataObj)
  }
  side <- fitsSideBySide(list(Reaction ~ Days + (1 | Nothing), Reaction ~ 1 + (1 | Subject)), sleep, slowB,
    refitLinear)
  expect_s3_class(side[[1]]$fit, "error")
  expect_null(side[[2]])
})

test_that("a process that ends without its fit leaves the model to be fitted in its block", {
  skip_on_os("windows")
  here <- Sys.getpid()
  dying <- function(model, dataObj) {
    if (Sys.getpid() != here) tools::pskill(Sys.getpid(), tools::SIGKILL)
    fitLinear(model, dataObj)
  }
  side <- fitsSideBySide(sideModels, sleep, dying, refitLinear)
  expect_s4_class(side[[1]]$fit, "lmerMod")
  expect_null(side[[2]])
  expect_null(fitMadeAhead(side, sideModels[[2]]))
})

test_that("the second optimizer's refit is made ahead with its fit, and its error raised again as R's own", {
  skip_on_os("windows")
  warned <- function(model, dataObj) {
    fit <- fitLinear(model, dataObj)
    fit@optinfo$conv$lme4$messages <- "Model failed to converge with max|grad| = 0.01"
    fit
  }
  side <- fitsSideBySide(sideModels, sleep, warned, refitLinear)
  apart <- oneAfterTheOther(sideModels, sleep, warned)
  refuse <- function(fit, dataObj) stop("a refit is not made here")
  for (i in 1:2) {
    madeAhead <- function(fit, dataObj) secondFitOf(side, fit, dataObj, refuse)
    expect_identical(checkConvergence(side[[i]]$fit, "Model A", sleep, madeAhead),
      checkConvergence(apart[[i]]$fit, "Model A", sleep, refitLinear))
  }
  failing <- function(fit, dataObj) lme4::lmer(Reaction ~ Days + (1 | Nothing), data = dataObj)
  side <- fitsSideBySide(sideModels, sleep, warned, failing)
  here <- tryCatch(checkConvergence(apart[[2]]$fit, "Model B", sleep, failing), error = identity)
  ahead <- tryCatch(checkConvergence(side[[2]]$fit, "Model B", sleep,
    function(fit, dataObj) secondFitOf(side, fit, dataObj, refuse)), error = identity)
  expect_identical(conditionMessage(ahead), conditionMessage(here))
  expect_identical(deparse(conditionCall(ahead)), deparse(conditionCall(here)))
})

test_that("models are fitted side by side only when both are large, R can fork and they can be fitted", {
  labels <- c("Model A", "Model B")
  expect_equal(fitSize(sideModels[[1]], sleep), 180 * 18 * 2)
  crossed <- data.frame(y = stats::rnorm(24), p = rep(1:6, 4), i = rep(1:4, each = 6), c = rep(c("a", "b"), 12))
  expect_equal(fitSize(y ~ c + (1 + c | p) + (1 | i) + (1 | p:i), crossed), 24 * (6 * 2 + 4 + 24))
  expect_false(sideBySideChosen(sideModels, labels, sleep, character(0), "linear"))
  expect_false(sideBySideChosen(sideModels, labels, sleep, character(0), "linear", "never"))
  expect_false(sideBySideChosen(list(sideModels[[1]], Reaction ~ (1 | Nothing)), labels, sleep, character(0),
    "linear", "always"))
  expect_false(sideBySideChosen(sideModels, labels, sleep, character(0), "linear",
    thresholds = c(linear = fitSize(sideModels[[2]], sleep), generalized = 0)))
  skip_on_os("windows")
  expect_true(sideBySideChosen(sideModels, labels, sleep, character(0), "linear", "always"))
  small <- c(linear = fitSize(sideModels[[2]], sleep) - 1, generalized = Inf)
  expect_true(sideBySideChosen(sideModels, labels, sleep, character(0), "linear", thresholds = small) ==
    (parallel::detectCores() > 1))
  expect_false(sideBySideChosen(sideModels, labels, sleep, character(0), "twoOutcomes", thresholds = small))
})

test_that("quadrature needs exactly one random effect, a scalar intercept", {
	cases <- list(list(y ~ x + (1 | g), TRUE), list(y ~ (x | g), FALSE), list(y ~ (1 | g) + (1 | h), FALSE),
		list(y ~ (0 + x | g), FALSE), list(y ~ x, FALSE))
	for (case in cases) expect_identical(oneScalarIntercept(case[[1]]), case[[2]])
})

test_that("the optimizers are named as the verdict names them, lme4's own names otherwise", {
	expect_identical(vapply(c("Nelder_Mead", "nloptwrap", "bobyqa"), optimizerName, "", USE.NAMES = FALSE),
		c("Nelder-Mead", "nloptwrap's BOBYQA", "bobyqa"))
})
