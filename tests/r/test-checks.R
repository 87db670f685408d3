data <- data.frame(y = c(1, 2, NA, 4), g = c("a", "a", "b", "a"), s = c("p1", "p2", "p1", "p2"),
  x = c(NA, NA, 1, NA), stringsAsFactors = FALSE)

test_that("a model that leaves no complete row stops, naming its columns", {
  expect_error(checkModel(y ~ x + (1 | s), "Model A", data, c("g", "s")),
    "Model A cannot be fitted: no rows remain once rows with missing values in 'y', 'x', 's' are left out",
    fixed = TRUE)
})

test_that("a factor with one level in the rows the model uses stops, naming column and level", {
  expect_error(checkModel(y ~ g + (1 | s), "Model B", data, c("g", "s")),
    "Model B cannot be fitted: column 'g' has only one level (\"a\") in the rows", fixed = TRUE)
})

test_that("a model that can be fitted passes", {
  expect_null(checkModel(y ~ (1 | s), "Model A", data, c("g", "s")))
})

test_that("columns R cannot take in a model get the script's names, the others keep theirs", {
  refused <- "a\u202eb"
  renamed <- renameColumns(data.frame(1, 2, 3, check.names = FALSE, fix.empty.names = FALSE) |>
    stats::setNames(c("y", refused, "s")), c(ab = refused))
  expect_equal(names(renamed), c("y", "ab", "s"))
  expect_equal(names(renameColumns(data, character(0))), names(data))
})
