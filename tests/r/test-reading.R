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

writeBytes <- function(bytes, file = tempfile(fileext = ".csv"))
{
  writeBin(bytes, file)
  file
}
lineFile <- function(lines) writeBytes(charToRaw(paste0(paste(lines, collapse = "\r\n"), "\r\n")))

test_that("the title line is read as Pelvox reads it: byte-order mark, quotes, blanks, Latin-1, separators", {
  bom <- as.raw(c(0xef, 0xbb, 0xbf))
  cases <- list(
    list(bytes = c(bom, charToRaw("\"Reaction\";Days;\"Sub\"\"ject\"\r\nx")), titles = c("Reaction", "Days",
      "Sub\"ject"), separator = ";"),
    list(bytes = charToRaw(" rt ,cond,\n1,2,\n"), titles = c("rt", "cond"), separator = ","),
    list(bytes = charToRaw("rt\tcond\tZ\n"), titles = c("rt", "cond", "Z"), separator = "\t"),
    list(bytes = charToRaw("a;b,c\n"), titles = c("a", "b", "c"), separator = ";"),
    list(bytes = charToRaw("only\n"), titles = "only", separator = ";"),
    list(bytes = c(charToRaw("Zo"), as.raw(0xeb), charToRaw(";"), as.raw(0x80), charToRaw("\n")),
      titles = c("Zo\u00eb", "\u20ac"), separator = ";"),
    list(bytes = charToRaw("\"\",x,y\n"), titles = c("", "x", "y"), separator = ","))
  for (case in cases)
  {
    line <- splitTitleLine(decodedLine(firstLineBytes(writeBytes(case$bytes))))
    expect_equal(line$titles, case$titles)
    expect_equal(line$separator, case$separator)
  }
})

test_that("a title line that still gives the script's titles passes, row names and a Latin-1 title too", {
  expect_true(checkTitleLine(lineFile(c("Reaction;Days;Subject", "1;2;3")), ";", c("Reaction", "Days", "Subject"),
    FALSE))
  expect_true(checkTitleLine(lineFile(c("\"\",\"y\",\"g\"", "\"1\",2,a")), ",", c("row.names", "y", "g"), TRUE))
  latin1 <- writeBytes(c(charToRaw("Zo"), as.raw(0xeb), charToRaw(";y\n1;2\n")))
  expect_true(checkTitleLine(latin1, ";", c("Zo\u00eb", "y"), FALSE))
})

test_that("a title line that changed stops the script naming the first column that differs", {
  titles <- c("Reaction", "Days", "Subject", "noise")
  again <- "Choose the file again in Pelvox to compare with its columns as they are now."
  cases <- list(
    list(line = "Reaction;Subject;noise;Days",
      message = "Column 2 of the data file is now 'Subject'; this script was written for 'Days'."),
    list(line = "id;Reaction;Days;Subject;noise",
      message = "Column 1 of the data file is now 'id'; this script was written for 'Reaction'."),
    list(line = "Reaction;Days;Subject",
      message = paste("The data file now ends after column 3; this script was written for 4 columns, column 4",
        "being 'noise'.")),
    list(line = "Reaction;Days;Subject;noise;extra",
      message = "Column 5 of the data file, 'extra', is new; this script was written for 4 columns."),
    list(line = "Reaction;Day;Subject;noise",
      message = "Column 2 of the data file is now 'Day'; this script was written for 'Days'."),
    list(line = "Reaction,Days,Subject,noise",
      message = "The fields of the data file are now separated by ','; this script was written for ';'."),
    list(line = "Reaction\tDays\tSubject\tnoise",
      message = "The fields of the data file are now separated by tabs; this script was written for ';'."),
    list(line = ";Reaction;Days;Subject;noise",
      message = "Column 1 of the data file is now without a title; this script was written for 'Reaction'."))
  for (case in cases)
    expect_error(checkTitleLine(lineFile(c(case$line, "1;2;3;4")), ";", titles, FALSE),
      paste(case$message, again), fixed = TRUE)
  expect_error(checkTitleLine(lineFile("x;y;g"), ",", c("row.names", "y", "g"), TRUE),
    "Column 1 of the data file is now 'x'; this script was written for a column without a title.", fixed = TRUE)
  expect_error(checkTitleLine(file.path(tempdir(), "gone.csv"), ";", titles, FALSE),
    "is not there any more", fixed = TRUE)
})

test_that("the first difference of the titles is named by its column, an empty title as one without a title", {
  cases <- list(
    list(found = c("a", "b"), expected = c("a", "b"), text = NULL),
    list(found = c("a", ""), expected = c("a", "b"),
      text = "Column 2 of the data file is now without a title; this script was written for 'b'."),
    list(found = "a", expected = c("a", ""), text = paste("The data file now ends after column 1; this script was",
      "written for 2 columns, column 2 being a column without a title.")),
    list(found = c("a", "b", "c"), expected = c("a", "b"),
      text = "Column 3 of the data file, 'c', is new; this script was written for 2 columns."))
  for (case in cases) expect_identical(titleDifference(case$found, case$expected), case$text)
})
