#The functions of the comparison: each takes what it needs as arguments
#(they only define; nothing runs until the script calls them)

#The R session as the script found it, so that a run in an interactive R leaves it so
keepSessionState <- function()
	list(error = getOption("error"), language = Sys.getenv("LANGUAGE", unset = NA))

restoreSessionState <- function(state)
{
	options(error = state$error)
	if (is.na(state$language)) Sys.unsetenv("LANGUAGE") else Sys.setenv(LANGUAGE = state$language)
	invisible(NULL)
}

#Should the script stop, its reason goes to the error file; R ends unless it is
#interactive, where the session gets its own handler back
stopHandler <- function(errorFile, state)
	function()
	{
		writeLines(sub("^Error: ", "", sub("\n+$", "", geterrmessage())), errorFile)
		if (!interactive()) quit(save = "no", status = 1, runLast = FALSE)
		restoreSessionState(state)
	}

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

#R never parses the titles: the header lines are skipped and the columns get,
#in order, the names the windows show; every value is read as text
readDataFile <- function(file, separator, headerLines, titles, encoding)
{
	fieldCounts <- count.fields(file, sep = separator, quote = '"', skip = headerLines, comment.char = "")
	fieldCount <- rowFieldCount(fieldCounts, length(titles), separator)
	data <- read.table(file, sep = separator, quote = '"', header = FALSE, skip = headerLines,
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
#that is no number stops the script with its column, row and text
numbersOf <- function(values, column, decimalComma)
{
	text <- trimws(values)
	text[text == ""] <- NA
	numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(",", ".", text, fixed = TRUE) else text))
	notNumber <- which(is.na(numbers) & !is.na(text))
	if (length(notNumber) > 0)
		stop(sprintf("Column '%s' must hold numbers, but row %d below the titles holds \"%s\"",
			column, notNumber[1], text[notNumber[1]]), call. = FALSE)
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

#Before a model is fitted: rows must remain once missing values are left out,
#and every factor it uses must have two levels among them
checkModel <- function(model, label, data, factorColumns)
{
	columns <- all.vars(model)
	used <- complete.cases(data[columns])
	if (!any(used))
		stop(sprintf("%s cannot be fitted: no rows remain once rows with missing values in %s are left out",
			label, paste(sprintf("'%s'", columns), collapse = ", ")), call. = FALSE)
	for (column in intersect(columns, factorColumns))
	{
		levelsUsed <- unique(as.character(data[[column]][used]))
		if (length(levelsUsed) < 2)
			stop(sprintf(paste("%s cannot be fitted: column '%s' has only one level (\"%s\") in the rows",
				"the model uses, and a factor needs at least two"), label, column, levelsUsed[1]), call. = FALSE)
	}
	invisible(NULL)
}

#A linear mixed model fitted by maximum likelihood, as the likelihood-ratio test needs
fitLinear <- function(model, dataObj) lmer(model, data = dataObj, REML = FALSE)

#The fit (or the error that stopped it) and every warning of it as
#"formula;warning"; lme4's note of a singular fit, a message, counts as a warning
fitWithWarnings <- function(model, dataObj, fit = fitLinear)
{
	caught <- list()
	keepWarning <- function(w)
	{
		caught <<- c(caught, list(w))
		invokeRestart("muffleWarning")
	}
	keepSingular <- function(m)
	{
		if (grepl("singular", conditionMessage(m), fixed = TRUE)) caught <<- c(caught, list(m))
	}
	value <- withCallingHandlers(tryCatch(fit(model, dataObj), error = function(e) e),
		warning = keepWarning, message = keepSingular)
	warnings <- vapply(caught, function(w) paste(as.character(model)[3], trimws(conditionMessage(w)), sep = ";"), "")
	list(fit = value, warnings = warnings)
}

#The same linear model fitted with lme4's second optimizer
refitLinear <- function(fit, dataObj)
	lmer(formula(fit), data = dataObj, REML = FALSE, control = lmerControl(optimizer = "Nelder_Mead"))

#When lme4 warns that a fit failed to converge, the model is fitted again with
#a second optimizer; the two must agree on the log-likelihood and the fixed
#effects for the result to be trusted. NULL when lme4 gave no such warning,
#else the verdict as a warning line and as a note
checkConvergence <- function(fit, label, dataObj, refit = refitLinear)
{
	messages <- c(fit@optinfo$conv$lme4$messages, unlist(fit@optinfo$warnings))
	if (!any(grepl("converge", messages))) return(NULL)
	second <- suppressWarnings(suppressMessages(refit(fit, dataObj)))
	logLiks <- c(as.numeric(logLik(fit)), as.numeric(logLik(second)))
	agrees <- abs(logLiks[1] - logLiks[2]) <= 1e-4 * abs(logLiks[1]) &&
		isTRUE(all.equal(fixef(fit), fixef(second), tolerance = 1e-4))
	verdict <- if (agrees) "refit with a second optimizer agrees" else
		"refit with a second optimizer does not agree: treat this result with caution"
	list(warning = paste(as.character(formula(fit))[3], verdict, sep = ";"),
		note = sprintf(paste("%s: lme4 warned that the fit failed to converge;",
			"%s (Nelder-Mead beside lme4's default, compared on the log-likelihood and the fixed effects)."),
			label, verdict))
}

#The result line: degrees of freedom, statistic and p value of the test.
#lme4 before 1.1-22 names the degrees of freedom "Chi Df", later versions "Df"
resultValues <- function(lrtTable)
{
	dfColumn <- if ("Chi Df" %in% colnames(lrtTable)) "Chi Df" else "Df"
	c(lrtTable[2, dfColumn], lrtTable[2, "Chisq"], lrtTable[2, "Pr(>Chisq)"])
}

#A variance tested at zero lies on the boundary of its range: the p value of a
#50:50 mixture of chi-squared with q and q + 1 degrees of freedom
boundaryCorrectedP <- function(statistic, q)
	0.5 * pchisq(statistic, q, lower.tail = FALSE) + 0.5 * pchisq(statistic, q + 1, lower.tail = FALSE)

#The notes on reading the test: nesting, the boundary correction when one
#variance is added (q its covariances, NA otherwise; text with %s for the
#corrected p value), the note that no correction applies, and the convergence notes
comparisonNotes <- function(nesting, lrtTable, boundaryDf, boundaryText, noCorrection, convergenceNotes)
{
	notes <- nesting
	if (!is.na(boundaryDf))
		notes <- c(notes, sprintf(boundaryText, format.pval(boundaryCorrectedP(lrtTable[2, "Chisq"], boundaryDf),
			digits = 7, eps = .Machine$double.xmin)))
	c(notes, noCorrection, convergenceNotes)
}

#lme4's whole table as it prints it, then each note as a paragraph
writeComparison <- function(lrtTable, notes, file)
{
	notesText <- unlist(lapply(notes, function(note) c("", strwrap(note, width = 100))))
	writeLines(c(capture.output(print(lrtTable)), notesText), file)
}

#The warnings file holds a header line and one line per warning; it is
#written only when there is a warning
writeWarnings <- function(warnings, file)
{
	if (length(warnings) > 1) writeLines(warnings, file)
	invisible(NULL)
}
