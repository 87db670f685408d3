test_that("two outcomes become 1 for the event and 0 for the other, missing values kept", {
  cases <- list(
    list(values = c("1", "0", NA, "1"), event = "1", other = "0", numbers = c(1, 0, NA, 1)),
    list(values = c("error", "correct", " correct "), event = "correct", other = "error", numbers = c(0, 1, 1)),
    list(values = c("N", "Y", ""), event = "Y", other = "N", numbers = c(0, 1, NA)),
    list(values = c("left", "right"), event = "right", other = "left", numbers = c(0, 1)),
    list(values = c("0,5", "1,5"), event = "1,5", other = "0,5", numbers = c(0, 1)))
  for (case in cases) {
    outcome <- twoOutcomes(case$values, "y")
    expect_equal(outcome$event, case$event)
    expect_equal(outcome$other, case$other)
    expect_equal(outcome$values, case$numbers)
  }
})

test_that("the event by default does not depend on the locale: the second value by code points", {
  cases <- list(c("a", "B"), c("B", "a"), c("\u00e9t\u00e9", "zebra"), c("Ja", "Nein"))
  expected <- c("a", "a", "\u00e9t\u00e9", "Nein")
  for (i in seq_along(cases)) {
    for (locale in c("C", "C.UTF-8", "en_US.UTF-8")) {
      old <- Sys.getlocale("LC_COLLATE")
      suppressWarnings(Sys.setlocale("LC_COLLATE", locale))
      expect_equal(eventOf(cases[[i]]), expected[i])
      Sys.setlocale("LC_COLLATE", old)
    }
  }
})

test_that("the event chosen is counted as 1, and one the column does not hold stops the script", {
  values <- c("left", "right", "left")
  expect_equal(twoOutcomes(values, "side", "left")$values, c(1, 0, 1))
  expect_equal(twoOutcomes(values, "side", "right")$values, c(0, 1, 0))
  expect_equal(twoOutcomes(values, "side", "left")$other, "right")
  expect_error(twoOutcomes(values, "side", "up"), paste("Column 'side' holds \"left\" and \"right\", but the",
    "event counted as 1 is \"up\": choose the event again in the Classify window"), fixed = TRUE)
  chosen <- prepareResponse(data.frame(side = values), "twoOutcomes", "side", event = "left", heading = "Two outcomes")
  expect_equal(chosen$notes, paste("Two outcomes, response 'side': the models give the probability of \"left\"",
    "(counted as 1) against \"right\" (counted as 0), as chosen in the Classify window."))
})

test_that("the event chosen either way gives coefficients of opposite sign and the same test", {
  set.seed(11)
  d <- data.frame(g = factor(rep(1:15, each = 8)), x = stats::rnorm(120))
  d$y <- ifelse(stats::rbinom(120, 1, stats::plogis(0.4 + 0.8 * d$x + rep(stats::rnorm(15), each = 8))) == 1, "hit",
    "miss")
  fits <- lapply(c("hit", "miss"), function(event) {
    prepared <- prepareResponse(d, "twoOutcomes", "y", event = event)$data
    fit <- fitterFor("glmer", stats::binomial(), approximationFor("twoOutcomes", list(y ~ x + (1 | g)))$nAGQ)
    list(full = fit(y ~ x + (1 | g), prepared), small = fit(y ~ 1 + (1 | g), prepared))
  })
  expect_equal(lme4::fixef(fits[[1]]$full), -lme4::fixef(fits[[2]]$full), tolerance = 1e-4)
  tests <- lapply(fits, function(f) resultValues(stats::anova(f$small, f$full)))
  expect_equal(tests[[1]], tests[[2]], tolerance = 1e-4)
  byHand <- lme4::glmer(I(y == "hit") ~ x + (1 | g), d, family = binomial, nAGQ = 10)
  expect_equal(lme4::fixef(fits[[1]]$full), lme4::fixef(byHand), tolerance = 1e-6)
})

test_that("a response that does not hold two values stops, naming column, row and value", {
  expect_error(twoOutcomes(c("a", "b", "a", "c"), "acc"),
    paste("Column 'acc' must hold exactly two values for a two-outcomes response, but row 4 below the titles holds",
      "a third, \"c\", beside \"a\" and \"b\""),
    fixed = TRUE)
  expect_error(twoOutcomes(c("a", "a", NA), "acc"), "holds only \"a\"", fixed = TRUE)
})

test_that("successes and trials are checked, each stop naming column, row and value", {
  expect_null(checkSuccesses(c(0, 3, NA), c(5, 3, 4), "k", "n"))
  expect_error(checkSuccesses(c(1, 4), c(5, 3), "k", "n"),
    paste("Column 'k' must hold at most the number of trials in 'n', but row 2 below the titles holds 4 successes",
      "out of 3 trials"),
    fixed = TRUE)
  expect_error(checkSuccesses(c(0, 0), c(2, 0), "k", "n"),
    "Column 'n' must hold numbers of trials of 1 or more, but row 2 below the titles holds 0", fixed = TRUE)
  expect_error(checkSuccesses(c(1.5, 1), c(2, 2), "k", "n"), "Column 'k' must hold numbers of successes", fixed = TRUE)
  expect_error(checkSuccesses(c(1, 1), c(2, -2), "k", "n"), "row 2 below the titles holds -2", fixed = TRUE)
})

test_that("counts are whole numbers of 0 or more", {
  expect_null(checkWholeNumbers(c(0, 7, NA), "count", "counts"))
  expect_error(checkWholeNumbers(c(1, 2.5), "count", "counts"),
    "Column 'count' must hold counts, whole numbers of 0 or more, but row 2 below the titles holds 2.5", fixed = TRUE)
})

test_that("each kind prepares its response; a linear model of two values says so", {
  data <- data.frame(y = c("yes", "no", "yes"), k = c(1, 0, 2), n = c(2, 1, 2), stringsAsFactors = FALSE)
  two <- prepareResponse(data, "twoOutcomes", "y")
  expect_equal(two$data$y, c(1, 0, 1))
  expect_match(two$notes, "probability of \"yes\" (counted as 1) against \"no\"", fixed = TRUE)
  expect_length(two$warnings, 0)
  linear <- prepareResponse(data.frame(y = c(1, 0, 1)), "linear", "y")
  expect_equal(linear$notes, "the response holds only two values: consider the two-outcomes kind")
  expect_equal(linear$warnings, "y;the response holds only two values: consider the two-outcomes kind")
  expect_length(prepareResponse(data.frame(y = c(1, 2, 3)), "linear", "y")$notes, 0)
  expect_match(prepareResponse(data, "successes", "k", "n")$notes, "'k' out of the number of trials in 'n'")
  expect_error(prepareResponse(data.frame(y = c(1, -1)), "count", "y"), "must hold counts")
})

test_that("both models get the rows complete in every column either uses, and the note counts them", {
  data <- data.frame(y = c(1, 2, 3, 4, 5), a = c(1, NA, 3, 4, NA), b = c("x", "y", NA, "x", "y"),
    unused = NA, stringsAsFactors = TRUE)
  rows <- sameRows(data, c("y", "a", "b"))
  expect_equal(rows$y, c(1, 4))
  expect_equal(levels(rows$b), "x")
  expect_equal(leftOutNote(data, c("y", "a", "b")), paste("3 of the 5 rows were left out of both models, since",
    "they miss a value in a column either model uses: 'a' (2 missing), 'b' (1 missing). Both models were fitted",
    "to the other 2 rows."))
  expect_null(leftOutNote(data, "y"))
  expect_equal(leftOutNote(data, c("y", "b")), paste("1 of the 5 rows was left out of both models, since it",
    "misses a value in a column either model uses: 'b' (1 missing). Both models were fitted to the other 4 rows."))
  expect_match(leftOutNote(data.frame(y = c(1, NA)), "y"), "1 of the 2 rows was left out .* to the other row[.]$")
  expect_error(sameRows(data, c("a", "unused")),
    "no row is complete in every column the two models use ('a', 'unused')",
    fixed = TRUE)
})

set.seed(7)
counts <- data.frame(g = factor(rep(1:12, each = 10)), x = stats::rnorm(120))
counts$y <- stats::rpois(120, exp(0.5 + 0.3 * counts$x + rep(stats::rnorm(12, 0, 0.4), each = 10)))
counts$over <- stats::rnbinom(120, mu = exp(0.5 + 0.3 * counts$x), size = 0.7)

test_that("each kind is fitted by its lme4 function and refitted with an optimizer lme4's default does not use", {
  counted <- fitterFor("glmer", stats::poisson())(y ~ x + (1 | g), counts)
  expect_equal(stats::logLik(counted), stats::logLik(lme4::glmer(y ~ x + (1 | g), counts, family = poisson)))
  negative <- fitterFor("glmer.nb", NULL)(over ~ x + (1 | g), counts)
  expect_match(stats::family(negative)$family, "Negative Binomial")
  second <- refitterFor("count", stats::poisson())(counted, counts)
  expect_equal(second@optinfo$optimizer, "nloptwrap")
  expect_false("nloptwrap" %in% lme4::glmerControl()$optimizer)
  expect_equal(as.numeric(stats::logLik(second)), as.numeric(stats::logLik(counted)), tolerance = 1e-6)
  expect_identical(fitterFor("lmer", NULL), fitLinear)
  expect_equal(checkOptimizers(counted), c("bobyqa then Nelder-Mead (lme4's default)", "nloptwrap's BOBYQA"))
  linear <- fitLinear(y ~ x + (1 | g), counts)
  expect_equal(checkOptimizers(linear), c("nloptwrap's BOBYQA (lme4's default)", "Nelder-Mead"))
  expect_equal(refitLinear(linear, counts)@optinfo$optimizer, "Nelder_Mead")
})

test_that("the convergence refit of a generalized fit names both optimizers in its verdict", {
  fit <- fitterFor("glmer", stats::poisson())(y ~ x + (1 | g), counts)
  fit@optinfo$conv$lme4$messages <- "Model failed to converge with max|grad| = 0.01"
  verdict <- checkConvergence(fit, "Model A", counts, refitterFor("count", stats::poisson()))
  expect_equal(verdict$warning, paste("x + (1 | g);refit with a second optimizer agrees: bobyqa then Nelder-Mead",
    "(lme4's default) and nloptwrap's BOBYQA give the same fit"))
  expect_match(verdict$note, "^Model A: lme4 warned that the fit failed to converge; refit with a second optimizer")
})

test_that("one scalar random intercept in every model brings quadrature, equal to glmer's by hand", {
  set.seed(5)
  bin <- data.frame(g = factor(rep(1:10, each = 6)), x = stats::rnorm(60), n = rep(5:7, 20))
  bin$k <- stats::rbinom(60, bin$n, stats::plogis(-0.3 + 0.5 * bin$x + rep(stats::rnorm(10, 0, 0.8), each = 6)))
  models <- list(cbind(k, n - k) ~ x + (1 | g), cbind(k, n - k) ~ 1 + (1 | g))
  approximation <- approximationFor("successes", models)
  expect_equal(approximation$nAGQ, 10L)
  expect_match(approximation$note, "adaptive Gauss-Hermite quadrature with 10 points (lme4's nAGQ = 10)", fixed = TRUE)
  fit <- fitterFor("glmer", stats::binomial(), approximation$nAGQ)
  ours <- stats::anova(fit(models[[2]], bin), fit(models[[1]], bin))
  byHand <- stats::anova(lme4::glmer(cbind(k, n - k) ~ 1 + (1 | g), bin, family = binomial, nAGQ = 10),
    lme4::glmer(cbind(k, n - k) ~ x + (1 | g), bin, family = binomial, nAGQ = 10))
  expect_equal(resultValues(ours), resultValues(byHand))
  laplace <- stats::anova(lme4::glmer(models[[2]], bin, family = binomial), lme4::glmer(models[[1]], bin,
    family = binomial))
  expect_false(isTRUE(all.equal(resultValues(ours)[2], resultValues(laplace)[2], tolerance = 1e-8)))
  cases <- list(
    list(kind = "count", models = list(y ~ x + (1 | g), y ~ x + (1 | g) + (1 | .observation)), nAGQ = 1L),
    list(kind = "twoOutcomes", models = list(y ~ x + (x | g), y ~ x + (1 | g)), nAGQ = 1L),
    list(kind = "count", models = list(y ~ x + (1 | g), y ~ 1 + (1 | g)), nAGQ = 10L),
    list(kind = "negativeBinomial", models = list(y ~ x + (1 | g), y ~ 1 + (1 | g)), nAGQ = 1L),
    list(kind = "linear", models = list(y ~ x + (1 | g), y ~ 1 + (1 | g)), nAGQ = 1L))
  for (case in cases) expect_equal(approximationFor(case$kind, case$models)$nAGQ, case$nAGQ)
  expect_match(approximationFor("twoOutcomes", cases[[2]]$models)$note, "^Both models were fitted by the Laplace")
  expect_null(approximationFor("linear", cases[[5]]$models)$note)
})

test_that("the row-level effect adds a level per row to the formula", {
  expect_equal(withObservationEffect(y ~ x + (1 | g), "(1 | .observation)"), y ~ x + (1 | g) + (1 | .observation))
})

test_that("the dispersion of count models (performance's) is Pearson's chi-squared over the residual df", {
  fits <- list(lme4::glmer(y ~ x + (1 | g), counts, family = poisson), lme4::glmer(over ~ x + (1 | g), counts,
    family = poisson))
  dispersion <- dispersionNotes(fits, c("Model A", "Model B"))
  expect_equal(dispersionOf(fits[[1]]), sum(stats::residuals(fits[[1]],
    type = "pearson")^2) / stats::df.residual(fits[[1]]))
  expect_lt(dispersionOf(fits[[1]]), 1.5)
  expect_gt(dispersionOf(fits[[2]]), 1.5)
  expect_no_match(dispersion$notes[1], "overdispersed")
  expect_match(dispersion$notes[2], "^Model B: the dispersion .* The counts are overdispersed")
  expect_length(dispersion$warnings, 1)
  expect_match(dispersion$warnings, paste("^Model B;the counts are overdispersed \\(dispersion [0-9.]+\\): choose",
    "the negative binomial kind \\(lme4's glmer.nb\\) or the row-level effect for the response in the Classify",
    "window$"))
})

test_that("dispersion is given for Poisson counts and successes out of trials, not once the row-level effect is in", {
  cases <- list(list("count", FALSE, TRUE), list("successes", FALSE, TRUE), list("count", TRUE, FALSE),
    list("successes", TRUE, FALSE), list("twoOutcomes", FALSE, FALSE), list("negativeBinomial", FALSE, FALSE),
    list("linear", FALSE, FALSE))
  for (case in cases) expect_equal(dispersionApplies(case[[1]], case[[2]]), case[[3]])
  set.seed(9)
  bin <- data.frame(g = factor(rep(1:10, each = 8)), x = stats::rnorm(80), n = 10)
  bin$k <- stats::rbinom(80, 10, stats::plogis(0.2 + 0.5 * bin$x + stats::rnorm(80, 0, 1.2)))
  fit <- lme4::glmer(cbind(k, n - k) ~ x + (1 | g), bin, family = binomial)
  expect_gt(dispersionOf(fit), 1.5)
  expect_equal(dispersionOf(fit), sum(stats::residuals(fit, type = "pearson")^2) / stats::df.residual(fit))
  notes <- dispersionNotes(list(fit), "Model A", "successes")
  expect_match(notes$notes, paste("The successes are overdispersed, so the standard errors and the test are too",
    "optimistic: add the row-level effect, a random intercept by a column numbering the rows (an other random",
    "factor), to both models."), fixed = TRUE)
  expect_match(notes$warnings, "^Model A;the successes are overdispersed \\(dispersion [0-9.]+\\): add the row-level")
})

test_that("binned residuals average the residuals within bins of fitted probability", {
  set.seed(3)
  binary <- data.frame(g = factor(rep(1:20, each = 20)), x = stats::rnorm(400))
  binary$y <- stats::rbinom(400, 1, stats::plogis(0.3 + binary$x))
  fit <- lme4::glmer(y ~ x + (1 | g), binary, family = binomial)
  bins <- binnedResiduals(fit)
  expect_equal(nrow(bins), 20)
  expect_true(all(diff(bins$fitted) > 0))
  expect_equal(stats::weighted.mean(bins$residual, rep(20, 20)), mean(stats::residuals(fit, type = "response")),
    tolerance = 1e-8)
  expect_true(all(bins$bound > 0))

  # Every row fitted alike (every group with the same 8 of 20, so the
  # intercepts' variance is zero): one bin
  binary$y <- rep(c(1, 0, 0, 1, 0), 80)
  alike <- suppressMessages(lme4::glmer(y ~ 1 + (1 | g), binary, family = binomial))
  expect_equal(length(unique(stats::fitted(alike))), 1)
  one <- binnedResiduals(alike)
  expect_equal(nrow(one), 1)
  expect_equal(one$residual, mean(stats::residuals(alike, type = "response")), tolerance = 1e-8)
})

test_that("each kind's plots are drawn", {
  fit <- lme4::glmer(y ~ x + (1 | g), counts, family = poisson)
  for (kind in c("count", "linear")) {
    model <- if (kind == "linear") fitLinear(y ~ x + (1 | g), counts) else fit
    file <- tempfile(fileext = ".pdf")
    grDevices::pdf(file)
    plotFittedResiduals(model, kind, 1, "lmm.model_1")
    plotNormality(model, kind, "lmm.model_1")
    grDevices::dev.off()
    expect_gt(file.size(file), 3000)
  }
})

test_that("without performance the dispersion's note says why it is missing", {
  counts <- data.frame(g = factor(rep(1:6, each = 5)), y = rep(0:4, 6))
  fit <- suppressMessages(lme4::glmer(y ~ 1 + (1 | g), counts, family = poisson))
  notes <- dispersionNotes(list(fit), "Model A", "count", structure("performance", offline = TRUE))
  expect_match(notes$notes, paste0("^The dispersion of the models could not be computed: R's package performance",
    " is not installed, and File->Work Offline is ticked"))
  expect_length(notes$warnings, 0)
})

test_that("performance's binned residuals are other bins and bands, so the script keeps its own", {
  set.seed(3)
  binary <- data.frame(g = factor(rep(1:14, each = 10)), x = stats::rnorm(140))
  binary$y <- stats::rbinom(140, 1, stats::plogis(0.3 + binary$x))
  fit <- lme4::glmer(y ~ x + (1 | g), binary, family = binomial)
  ours <- binnedResiduals(fit)
  theirs <- as.data.frame(performance::binned_residuals(fit))
  expect_equal(nrow(ours), floor(sqrt(140)))
  expect_equal(nrow(theirs), round(sqrt(140)))
  expect_equal(ours$bound, 2 * sqrt(ours$fitted * (1 - ours$fitted) / as.vector(table(cut(stats::fitted(fit),
    unique(stats::quantile(stats::fitted(fit), seq(0, 1, length.out = 12))), include.lowest = TRUE)))))
})
