sleep <- lme4::sleepstudy
larger <- lme4::lmer(Reaction ~ Days + (Days | Subject), sleep, REML = FALSE)
smaller <- lme4::lmer(Reaction ~ Days + (1 | Subject), sleep, REML = FALSE)
table <- stats::anova(larger, smaller)

test_that("the result line holds df, statistic and p of lme4's test, whatever the df column is called", {
  expect_equal(resultValues(table), c(2, table[2, "Chisq"], table[2, "Pr(>Chisq)"]))
  old <- table
  colnames(old)[colnames(old) == "Df"] <- "Chi Df"
  expect_equal(resultValues(old), resultValues(table))
})

test_that("the boundary p is the 50:50 mixture of chi-squared with q and q + 1 df", {
  expect_equal(boundaryCorrectedP(3.84, 0), 0.5 * stats::pchisq(3.84, 1, lower.tail = FALSE))
  expect_equal(boundaryCorrectedP(5, 1), 0.5 * (stats::pchisq(5, 1, lower.tail = FALSE) + stats::pchisq(5, 2,
    lower.tail = FALSE)))
})

test_that("the notes hold nesting, the corrected p, the no-correction note and convergence, in order", {
  notes <- comparisonNotes("nested", table, 1, "corrected %s.", NULL, "converged")
  expect_equal(notes, c("nested", sprintf("corrected %s.", format.pval(boundaryCorrectedP(table[2, "Chisq"], 1),
    digits = 7, eps = .Machine$double.xmin)), "converged"))
  expect_equal(comparisonNotes("not nested", table, NA, "", "no correction", character(0)),
    c("not nested", "no correction"))
})

test_that("the comparison file holds lme4's table and each note as a wrapped paragraph", {
  file <- tempfile()
  writeComparison(table, c("short", strrep("word ", 40)), file)
  text <- readLines(file)
  expect_equal(text[seq_along(utils::capture.output(print(table)))], utils::capture.output(print(table)))
  expect_true(all(nchar(text) <= 100))
  expect_equal(sum(text == ""), 2)
})

test_that("a warnings file is written only when there is a warning", {
  file <- tempfile()
  writeWarnings("model;warning", file)
  expect_false(file.exists(file))
  writeWarnings(c("model;warning", "1 + (1 | g);boundary (singular) fit"), file)
  expect_equal(readLines(file), c("model;warning", "1 + (1 | g);boundary (singular) fit"))
})
