# A numeric column left as a discrete factor gets a note; a column of two
# text values that must hold numbers names the two-outcomes kind.

test_that("a fixed factor of more than five numbers gets a note, others none", {
  data <- data.frame(Reaction = 1:12, Subject = factor(rep(1:6, 2)), Days = factor(rep(0:5, 2)),
    Dose = factor(rep(c("0,5", "1", "1,5", "2", "2,5", "3"), 2)), Group = factor(rep(c("a", "b"), 6)),
    Block = factor(rep(1:3, 4)))
  formulas <- list(Reaction ~ Days + Dose + Group + Block + (1 | Subject), Reaction ~ Group + (1 | Subject))
  expect_equal(numericFactorNotes(data, c("Subject", "Days", "Dose", "Group", "Block"), formulas, TRUE),
    c("Days was fitted as a factor of 6 levels; tick Fixed Covariate to fit it as a number",
      "Dose was fitted as a factor of 6 levels; tick Fixed Covariate to fit it as a number"))
  # With a decimal point, "0,5" is no number; the random factor is never named.
  expect_equal(numericFactorNotes(data, c("Subject", "Dose"), formulas, FALSE), character(0))
  expect_equal(numericFactorNotes(data, c("Subject", "Days"), list(Reaction ~ Group + (1 | Subject)), TRUE),
    character(0))
})

test_that("two text values where numbers must be name the two-outcomes kind", {
  expect_error(numbersOf(c("Y", "N", "Y"), "r2", FALSE),
    paste0("Column 'r2' must hold numbers, but row 1 below the titles holds \"Y\". It holds two values, \"N\"",
      " and \"Y\": for a response of two outcomes, choose Two outcomes (logistic)"), fixed = TRUE)
  expect_error(numbersOf(c("1", "fast", "slow"), "rt", FALSE),
    "^Column 'rt' must hold numbers, but row 2 below the titles holds \"fast\"$")
})
