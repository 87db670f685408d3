#Reading the data file: its first line checked against the titles the script
#was written for, its rows read by position, its text turned into numbers

#Rows whose field count differs from the titles' stop the script, naming both
fieldsError <- function(titleCount, fields, row, separator)
	stop(sprintf(paste("Pelvox read %d column titles in the first line of the data file,",
		"but R finds %d fields in row %d below it (fields separated by %s).",
		"A title may contain the other separator (a comma or a semicolon),",
		"or some rows have more or fewer fields than the first line."),
		titleCount, fields, row,
		if (separator == "\t") "tabs" else sprintf("'%s'", separator)), call. = FALSE)

#The number of fields of every row: one per title, or one more when every row
#ends with a separator
rowFieldCount <- function(fieldCounts, titleCount, separator)
{
	if (length(fieldCounts) == 0) stop("The data file has no rows below its first line", call. = FALSE)
	fieldCount <- titleCount
	if (all(fieldCounts == fieldCount + 1)) fieldCount <- fieldCount + 1
	if (any(fieldCounts != fieldCount))
		fieldsError(titleCount, fieldCounts[fieldCounts != fieldCount][1], which(fieldCounts != fieldCount)[1],
			separator)
	fieldCount
}

#The data file's first line as Pelvox reads it: the bytes up to the first line
#feed, without a carriage return before it or a UTF-8 byte-order mark
firstLineBytes <- function(file)
{
	connection <- file(file, "rb", raw = TRUE)
	on.exit(close(connection))
	line <- raw(0)
	repeat
	{
		chunk <- readBin(connection, "raw", 65536)
		if (length(chunk) == 0) break
		feed <- match(as.raw(10), chunk)
		if (!is.na(feed)) { line <- c(line, chunk[seq_len(feed - 1)]); break }
		line <- c(line, chunk)
	}
	if (length(line) > 0 && line[length(line)] == as.raw(13)) line <- line[-length(line)]
	if (length(line) >= 3 && identical(line[1:3], as.raw(c(0xef, 0xbb, 0xbf)))) line <- line[-(1:3)]
	line[line != as.raw(0)]
}

#UTF-8 text as it is; other bytes are Windows-1252 (Latin-1), the encoding of
#older spreadsheet exports, which has no character for five of its bytes
windows1252Points <- c(0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
	0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
	0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178)

#The first line's bytes as text: UTF-8 when they are, else Windows-1252
decodedLine <- function(bytes)
{
	text <- rawToChar(bytes)
	if (validUTF8(text)) return(text)
	points <- as.integer(bytes)
	high <- points >= 0x80 & points <= 0x9f
	points[high] <- windows1252Points[points[high] - 0x7f]
	intToUtf8(points)
}

#The titles as Pelvox splits the first line (at commas and semicolons, or at
#tabs in a file with neither) and names them (without blanks around them or
#one pair of double quotes), with the separator Pelvox takes for its rows
splitTitleLine <- function(line)
{
	tabs <- grepl("\t", line) && !grepl("[,;]", line)
	pattern <- if (tabs) "\t" else "[,;]"
	last <- substring(line, nchar(line))
	separators <- regmatches(paste0(line, if (tabs) "\t" else ";"),
		regexpr(pattern, paste0(line, if (tabs) "\t" else ";")))
	separator <- if (nchar(line) > 0 && grepl(pattern, last)) last else separators
	titles <- if (nchar(line) == 0) character(0) else strsplit(line, pattern)[[1]]
	names <- gsub("^[ \t\r]+|[ \t\r]+$", "", titles)
	quoted <- nchar(names) >= 2 & startsWith(names, "\"") & endsWith(names, "\"")
	names[quoted] <- gsub("\"\"", "\"", substr(names[quoted], 2, nchar(names[quoted]) - 1), fixed = TRUE)
	list(titles = names, separator = separator)
}

#Two texts alike byte for byte, whatever their marked encodings
sameText <- function(a, b) identical(charToRaw(a), charToRaw(b))

#A separator as a message names it: tabs or ';'
separatorName <- function(separator) if (separator == "\t") "tabs" else sprintf("'%s'", separator)

#A title as a message names it
titleName <- function(title) if (title == "") "a column without a title" else sprintf("'%s'", title)

#The first difference between the file's titles and those the script was
#written for, in words; NULL when there is none
titleDifference <- function(found, expected)
{
	for (i in seq_len(min(length(found), length(expected))))
		if (!sameText(found[i], expected[i]))
			return(sprintf("Column %d of the data file is now %s; this script was written for %s.", i,
				if (found[i] == "") "without a title" else sprintf("'%s'", found[i]), titleName(expected[i])))
	if (length(found) < length(expected))
		return(sprintf("The data file now ends after column %d; this script was written for %d columns, column %d being %s.",
			length(found), length(expected), length(found) + 1, titleName(expected[length(found) + 1])))
	if (length(found) > length(expected))
		return(sprintf("Column %d of the data file, %s, is new; this script was written for %d columns.",
			length(expected) + 1, titleName(found[length(expected) + 1]), length(expected)))
	NULL
}

#Before anything is read: the data file's first line, read as Pelvox read it,
#still gives the titles (after the untitled row-names column when there is
#one) and the separator this script was written for; otherwise the script
#stops, naming the first column that differs
checkTitleLine <- function(file, separator, titles, rowNames)
{
	chooseAgain <- "Choose the file again in Pelvox to compare with its columns as they are now."
	if (!file.exists(file) || dir.exists(file))
		stop(sprintf("The data file %s is not there any more. %s", file, chooseAgain), call. = FALSE)
	line <- splitTitleLine(decodedLine(firstLineBytes(file)))
	expected <- if (rowNames) c("", titles[-1]) else titles
	difference <- titleDifference(line$titles, expected)
	if (is.null(difference) && line$separator != separator)
		difference <- sprintf("The fields of the data file are now separated by %s; this script was written for %s.",
			separatorName(line$separator), separatorName(separator))
	if (!is.null(difference)) stop(paste(difference, chooseAgain), call. = FALSE)
	invisible(TRUE)
}

#R never parses the titles: the header lines are skipped and the columns get,
#in order, the names the windows show; every value is read as text
readDataFile <- function(file, separator, headerLines, titles, encoding)
{
	fieldCounts <- utils::count.fields(file, sep = separator, quote = '"', skip = headerLines, comment.char = "")
	fieldCount <- rowFieldCount(fieldCounts, length(titles), separator)
	data <- utils::read.table(file, sep = separator, quote = '"', header = FALSE, skip = headerLines,
		colClasses = "character", col.names = paste0("V", seq_len(fieldCount)),
		comment.char = "", na.strings = c("NA", ""), encoding = encoding)
	lastField <- data[[fieldCount]]
	if (fieldCount > length(titles) && any(!is.na(lastField) & lastField != ""))
		fieldsError(length(titles), fieldCount, which(!is.na(lastField) & lastField != "")[1], separator)
	data <- data[seq_along(titles)]
	names(data) <- titles
	data
}

#A column's text as numbers; with a decimal comma, "512,3" is 512.3. A value
#that is no number stops the script with its column, row and text; a column
#of two text values (Y and N, say) is most likely a response of two outcomes
#fitted as a measurement, and the reason says which kind fits it
numbersOf <- function(values, column, decimalComma)
{
	text <- trimws(values)
	text[text == ""] <- NA
	numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(",", ".", text, fixed = TRUE) else text))
	notNumber <- which(is.na(numbers) & !is.na(text))
	if (length(notNumber) > 0)
	{
		reason <- sprintf("Column '%s' must hold numbers, but row %d below the titles holds \"%s\"",
			column, notNumber[1], text[notNumber[1]])
		kinds <- sort(unique(text[!is.na(text)]))
		if (length(kinds) == 2)
			reason <- paste0(reason, sprintf(paste0(". It holds two values, \"%s\" and \"%s\": for a response of",
				" two outcomes, choose Two outcomes (logistic) as what the response holds in the Classify window",
				" (File > Change Roles... in the Model Creation window)"), kinds[1], kinds[2]))
		stop(reason, call. = FALSE)
	}
	numbers
}

#lme4 cannot take a column whose name holds a character R refuses in source
#text (a bidirectional formatting character): such columns get the names the
#script gives them, in names(standIns), before anything else uses them
renameColumns <- function(data, standIns)
{
	names(data)[match(standIns, names(data))] <- names(standIns)
	data
}
