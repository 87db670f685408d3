test_that("every row has one field per title, or one more when all end with a separator", {
  expect_equal(rowFieldCount(c(3, 3, 3), 3, ","), 3)
  expect_equal(rowFieldCount(c(4, 4), 3, ";"), 4)
})

test_that("a row of another width stops with both counts, its row and the separator", {
  cases <- list(
    list(counts = c(3, 4, 3), separator = ",", message = "3 column titles.*4 fields in row 2.*separated by ','"),
    list(counts = c(3, 2), separator = ";", message = "3 column titles.*2 fields in row 2.*separated by ';'"),
    list(counts = c(5, 3), separator = "\t", message = "5 fields in row 1.*separated by tabs"))
  for (case in cases)
    expect_error(rowFieldCount(case$counts, 3, case$separator), case$message)
  expect_error(rowFieldCount(integer(0), 3, ","), "The data file has no rows below its first line")
})

test_that("the data file is read by position as text, with empty cells missing", {
  file <- tempfile(fileext = ".csv")
  writeLines(c("\"odd title\";x", "p1;512,3", "p2;", "p3;NA"), file)
  data <- readDataFile(file, ";", 1, c("odd title", "x"), "UTF-8")
  expect_equal(names(data), c("odd title", "x"))
  expect_equal(data[["odd title"]], c("p1", "p2", "p3"))
  expect_equal(data$x, c("512,3", NA, NA))
})

test_that("a last field that is not empty in a row wider than the titles stops the script", {
  file <- tempfile(fileext = ".csv")
  writeLines(c("a,b,", "1,2,", "3,4,5"), file)
  expect_error(readDataFile(file, ",", 1, c("a", "b"), "UTF-8"), "2 column titles.*3 fields in row 2")
  writeLines(c("a,b,", "1,2,", "3,4,"), file)
  expect_equal(readDataFile(file, ",", 1, c("a", "b"), "UTF-8")$b, c("2", "4"))
})

test_that("numbers are read with a decimal point, or a decimal comma where the file uses one", {
  expect_equal(numbersOf(c("512,3", " 7 ", "", NA, "1e3"), "rt", TRUE), c(512.3, 7, NA, NA, 1000))
  expect_equal(numbersOf(c("512.3", "-2"), "rt", FALSE), c(512.3, -2))
  expect_equal(numbersOf(c("512.3"), "rt", TRUE), 512.3)
})

test_that("a value that is no number stops the script naming column, row and value", {
  expect_error(numbersOf(c("1", "2", "fast"), "rt", FALSE),
    "Column 'rt' must hold numbers, but row 3 below the titles holds \"fast\"", fixed = TRUE)
  expect_error(numbersOf(c("1,5"), "cov", FALSE), "Column 'cov' must hold numbers, but row 1", fixed = TRUE)
})
