sleep <- lme4::sleepstudy
# The same days in minutes: a standard deviation of about 4100
sleep$Minutes <- sleep$Days * 1440

# Coefficients of two fits compared by value, whatever their names
expectSame <- function(actual, expected, tolerance) expect_equal(unname(actual), unname(expected),
  tolerance = tolerance)

test_that("only covariates with a standard deviation outside 0.1 to 10 are divided, by it", {
  base <- c(1, 4, 2, 8, 5)
  withDeviation <- function(deviation) base / stats::sd(base) * deviation
  data <- data.frame(below = withDeviation(0.09), low = withDeviation(0.11), fine = base,
    high = withDeviation(9.9), above = withDeviation(10.1), huge = base * 1e6, flat = rep(3, 5))
  divisors <- scalingDivisors(data, names(data))
  expect_equal(names(divisors), c("below", "above", "huge"))
  expect_equal(unname(divisors), c(0.09, 10.1, stats::sd(data$huge)))
  expect_length(scalingDivisors(data, character(0)), 0)
})

test_that("a divided covariate keeps its zero: it is divided, never centred", {
  scaled <- scaleCovariates(sleep, c("Days", "Minutes"))
  expect_equal(names(scaled$divisors), "Minutes")
  expect_equal(scaled$data$Minutes, sleep$Minutes / stats::sd(sleep$Minutes))
  expect_equal(scaled$data$Days, sleep$Days)
  expect_equal(scaled$data$Minutes[sleep$Days == 0], rep(0, sum(sleep$Days == 0)))
})

test_that("nothing divided: no note, no warning, no comment, and the data as they were", {
  scaled <- scaleCovariates(sleep, "Days")
  expect_identical(scaled$data, sleep)
  expect_null(scaled$note)
  expect_length(scaled$warnings, 0)
  expect_length(scaled$comments, 0)
})

test_that("the note, the warnings and the comments name each covariate and its divisor", {
  one <- scaleCovariates(sleep, "Minutes")
  divisor <- format(stats::sd(sleep$Minutes), digits = 7)
  expect_equal(one$note, paste0("So that lme4 works on numbers near 1, both models were fitted with the ",
    "covariate 'Minutes' divided: 'Minutes' by ", divisor, " (its standard deviation over the rows used, outside ",
    "0.1 to 10). Dividing a covariate by a constant only changes its unit: the likelihoods, and so the test, AIC, ",
    "BIC and log-likelihoods, are those of the models of the columns as they are in the data file. lme4's ",
    "printed summaries are of the divided covariate; below each, a table gives the fixed effects, standard ",
    "errors and random-effect standard deviations per unit of the columns as in the data file."))
  expect_equal(one$warnings, paste0("Minutes;standard deviation ", divisor,
    ", outside 0.1 to 10: fitted divided by it, with the results per unit of the column"))
  expect_equal(one$comments, paste0("#'Minutes' is fitted divided by ", divisor,
    ", its standard deviation over the rows used"))
  expect_false(grepl("converge", one$warnings))
  data <- data.frame(a = c(1, 2, 3) * 100, b = c(1, 2, 4) / 100, c = c(3, 2, 1) * 1e4)
  three <- scaleCovariates(data, c("a", "b", "c"))
  expect_match(three$note,
    sprintf("the covariates 'a', 'b', 'c' divided: 'a' by %s, 'b' by %s and 'c' by %s \\(each one's",
    format(stats::sd(data$a), digits = 7), format(stats::sd(data$b), digits = 7), format(stats::sd(data$c),
      digits = 7)))
  expect_length(three$warnings, 3)
})

test_that("each coefficient's multiplier is the product of 1/divisor over the divided covariates of its term", {
  data <- data.frame(x = c(1, 2, 3, 4, 5, 6), z = c(2, 1, 3, 5, 4, 6), cond = factor(c("a", "b", "a", "b", "a", "b")))
  multipliers <- columnMultipliers(~ cond * x + x:z + z, data, c(x = 10, z = 4))
  expect_equal(multipliers, c("(Intercept)" = 1, condb = 1, x = 0.1, z = 0.25, "condb:x" = 0.1, "x:z" = 0.025))
  expect_equal(columnMultipliers(~ 1, data, c(x = 10)), c("(Intercept)" = 1))
  expect_equal(columnMultipliers(~ 0 + x, data, c(x = 10)), c(x = 0.1))
  names(data)[1] <- "my x"
  expect_equal(columnMultipliers(y ~ cond:`my x`, cbind(data, y = 1), c("my x" = 10)),
    c("(Intercept)" = 1, "conda:`my x`" = 0.1, "condb:`my x`" = 0.1))
})

# The fit on minutes divided by their standard deviation, given back per
# minute, is the fit on days per 1/1440 of a day.
userUnitsAgainstDays <- function(randomPart) {
  scaled <- scaleCovariates(sleep, "Minutes")
  divided <- lme4::lmer(stats::as.formula(paste("Reaction ~ Minutes +", sub("COV", "Minutes", randomPart))),
    scaled$data,
    REML = FALSE)
  days <- lme4::lmer(stats::as.formula(paste("Reaction ~ Days +", sub("COV", "Days", randomPart))), sleep, REML = FALSE)
  multipliers <- fitMultipliers(divided, scaled$divisors)
  fixed <- userUnitsFixed(divided, multipliers)
  daysFixed <- stats::coef(summary(days))
  expectSame(fixed[, "Estimate"], daysFixed[, "Estimate"] / c(1, 1440), tolerance = 1e-5)
  expectSame(fixed[, "Std. Error"], daysFixed[, "Std. Error"] / c(1, 1440), tolerance = 1e-4)
  expectSame(fixed[, "t value"], daysFixed[, "t value"], tolerance = 1e-4)
  random <- userUnitsRandom(divided, multipliers)
  daysRandom <- as.data.frame(lme4::VarCorr(days))
  daysRandom <- daysRandom[is.na(daysRandom$var2), ]
  expect_equal(random$Std.Dev., daysRandom$sdcor / ifelse(daysRandom$var1 %in% "Days", 1440, 1), tolerance = 1e-4)
  expect_equal(random$Name, ifelse(is.na(daysRandom$var1), "", sub("Days", "Minutes", daysRandom$var1)))
  expect_equal(random$Groups, c("Subject", rep("", nrow(random) - 2), "Residual"))
  expect_equal(as.numeric(stats::logLik(divided)), as.numeric(stats::logLik(days)), tolerance = 1e-7)
  list(divided = divided, divisors = scaled$divisors)
}

test_that("a correlated random slope: effects, errors and deviations per unit of the file's column", {
  fitted <- userUnitsAgainstDays("(COV | Subject)")
  printed <- utils::capture.output(printUserUnits(fitted$divided, fitted$divisors))
  expect_equal(printed[2], "In the units of the data file")
  expect_match(paste(printed, collapse = " "), sprintf("The fit above is of 'Minutes' divided by %s",
    format(fitted$divisors[["Minutes"]], digits = 7)))
  expect_true(any(grepl("^Fixed effects \\(per unit of the file's columns\\):$", printed)))
  expect_true(any(grepl("^Random effects \\(standard deviations per unit of the file's columns\\):$", printed)))
})

test_that("uncorrelated random slopes too", {
  userUnitsAgainstDays("(COV || Subject)")
})

test_that("nothing is printed when nothing was divided", {
  fit <- lme4::lmer(Reaction ~ Days + (1 | Subject), sleep, REML = FALSE)
  expect_length(utils::capture.output(printUserUnits(fit, scalingDivisors(sleep, "Days"))), 0)
})

test_that("a generalized model keeps its z values and p values", {
  herds <- lme4::cbpp
  herds$sizeK <- herds$size * 1000
  scaled <- scaleCovariates(herds, "sizeK")
  divided <- lme4::glmer(cbind(incidence, size - incidence) ~ period + sizeK + (1 | herd), scaled$data,
    family = binomial)
  plain <- lme4::glmer(cbind(incidence, size - incidence) ~ period + size + (1 | herd), herds, family = binomial)
  fixed <- userUnitsFixed(divided, fitMultipliers(divided, scaled$divisors))
  expect_equal(colnames(fixed), c("Estimate", "Std. Error", "z value", "Pr(>|z|)"))
  expectSame(fixed[, "Estimate"], stats::coef(summary(plain))[, "Estimate"] / c(1, 1, 1, 1, 1000), tolerance = 1e-4)
  expectSame(fixed[, "z value"], stats::coef(summary(plain))[, "z value"], tolerance = 1e-3)
})

test_that("the divided covariates are listed with their divisors to 7 digits, the last after \"and\"", {
  cases <- list(list(c(a = 2), "'a' by 2"), list(c(a = 2, b = 1234.56789), "'a' by 2 and 'b' by 1234.568"),
    list(c(a = 2, b = 3, c = 0.01), "'a' by 2, 'b' by 3 and 'c' by 0.01"))
  for (case in cases) expect_identical(dividedList(case[[1]]), case[[2]])
})
