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

sameText <- function(a, b) identical(charToRaw(a), charToRaw(b))

separatorName <- function(separator) if (separator == "\t") "tabs" else sprintf("'%s'", separator)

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

#Fixed factors of either model whose values are all numbers, with more than
#five of them among the rows: most likely a covariate left without its tick
#(sleepstudy's Days), fitted with a parameter per level. One note for each
numericFactorNotes <- function(data, factorColumns, formulas, decimalComma)
{
	fixedColumns <- unique(unlist(lapply(formulas, function(formula) all.vars(lme4::nobars(formula)))))
	notes <- character(0)
	for (column in intersect(factorColumns, fixedColumns))
	{
		text <- trimws(as.character(data[[column]]))
		text <- unique(text[!is.na(text) & text != ""])
		numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(",", ".", text, fixed = TRUE) else text))
		if (length(text) > 5 && !anyNA(numbers))
			notes <- c(notes, sprintf("%s was fitted as a factor of %d levels; tick Fixed Covariate to fit it as a number",
				column, length(text)))
	}
	notes
}

#lme4 cannot take a column whose name holds a character R refuses in source
#text (a bidirectional formatting character): such columns get the names the
#script gives them, in names(standIns), before anything else uses them
renameColumns <- function(data, standIns)
{
	names(data)[match(standIns, names(data))] <- names(standIns)
	data
}

#The response as the kind of model needs it, checked before anything is
#fitted; each stop names column, row and value. Kinds: "linear" (a
#measurement), "twoOutcomes" (logistic), "successes" (binomial: successes out
#of the trials in another column), "count" (Poisson) and "negativeBinomial".
#A linear model of a response of two values is fitted, with a note (and a
#line for the warnings) that suggests the two-outcomes kind. `event` is the
#value of two outcomes counted as 1 (chosen in the Classify window), NULL for
#the rule of eventOf; the note saying so begins with `heading`, which the
#Results box looks for.
prepareResponse <- function(data, kind, column, trials = NULL, event = NULL, heading = "")
{
	values <- data[[column]]
	notes <- character(0)
	warnings <- character(0)
	if (kind == "linear")
	{
		if (length(unique(values[!is.na(values)])) == 2)
		{
			notes <- "the response holds only two values: consider the two-outcomes kind"
			warnings <- paste(column, notes, sep = ";")
		}
	}
	else if (kind == "twoOutcomes")
	{
		outcome <- twoOutcomes(values, column, event)
		data[[column]] <- outcome$values
		notes <- sprintf(paste("%s, response '%s': the models give the probability of \"%s\"",
			"(counted as 1) against \"%s\" (counted as 0)%s."), heading, column, outcome$event, outcome$other,
			if (is.null(event)) "" else ", as chosen in the Classify window")
	}
	else if (kind == "successes")
	{
		checkSuccesses(values, data[[trials]], column, trials)
		notes <- sprintf("The response is the number of successes in '%s' out of the number of trials in '%s'.",
			column, trials)
	}
	else
	{
		checkWholeNumbers(values, column, "counts")
	}
	list(data = data, notes = notes, warnings = warnings)
}

#Two outcomes: exactly two values, `event` (when given) counted as 1, else
#the one eventOf takes
twoOutcomes <- function(values, column, event = NULL)
{
	text <- trimws(values)
	text[text == ""] <- NA
	distinct <- unique(text[!is.na(text)])
	if (length(distinct) < 2)
		stop(sprintf("Column '%s' must hold two values for a two-outcomes response, but holds %s", column,
			if (length(distinct) == 0) "none" else sprintf("only \"%s\"", distinct)), call. = FALSE)
	if (length(distinct) > 2)
	{
		third <- which(!is.na(text) & !(text %in% distinct[1:2]))[1]
		stop(sprintf(paste("Column '%s' must hold exactly two values for a two-outcomes response, but row %d",
			"below the titles holds a third, \"%s\", beside \"%s\" and \"%s\""),
			column, third, text[third], distinct[1], distinct[2]), call. = FALSE)
	}
	if (is.null(event)) event <- eventOf(distinct)
	if (!(event %in% distinct))
		stop(sprintf(paste("Column '%s' holds \"%s\" and \"%s\", but the event counted as 1 is \"%s\":",
			"choose the event again in the Classify window"), column, distinct[1], distinct[2], event), call. = FALSE)
	list(values = ifelse(is.na(text), NA, as.numeric(text == event)), event = event, other = setdiff(distinct, event))
}

#The event by default: a number's larger value (with a decimal point or
#comma), else yes, y, true, t, correct, hit or success, else the second in the
#order of the characters' code points (the same in every locale)
eventOf <- function(distinct)
{
	numbers <- suppressWarnings(as.numeric(sub(",", ".", distinct, fixed = TRUE)))
	if (!anyNA(numbers)) return(distinct[which.max(numbers)])
	usual <- which(tolower(distinct) %in% c("yes", "y", "true", "t", "correct", "hit", "success"))
	if (length(usual) == 1) return(distinct[usual])
	sort(enc2utf8(distinct), method = "radix")[2]
}

#Counts and successes are whole numbers of 0 or more
checkWholeNumbers <- function(values, column, what)
{
	bad <- which(!is.na(values) & (values < 0 | values != round(values)))
	if (length(bad) > 0)
		stop(sprintf("Column '%s' must hold %s, whole numbers of 0 or more, but row %d below the titles holds %s",
			column, what, bad[1], format(values[bad[1]])), call. = FALSE)
	invisible(NULL)
}

#Successes out of trials: 0 <= successes <= trials, trials > 0
checkSuccesses <- function(successes, trials, successColumn, trialColumn)
{
	checkWholeNumbers(successes, successColumn, "numbers of successes")
	checkWholeNumbers(trials, trialColumn, "numbers of trials")
	none <- which(!is.na(trials) & trials == 0)
	if (length(none) > 0)
		stop(sprintf("Column '%s' must hold numbers of trials of 1 or more, but row %d below the titles holds 0",
			trialColumn, none[1]), call. = FALSE)
	over <- which(!is.na(successes) & !is.na(trials) & successes > trials)
	if (length(over) > 0)
		stop(sprintf(paste("Column '%s' must hold at most the number of trials in '%s', but row %d below the",
			"titles holds %s successes out of %s trials"), successColumn, trialColumn, over[1],
			format(successes[over[1]]), format(trials[over[1]])), call. = FALSE)
	invisible(NULL)
}

#Both models are fitted to the same rows: those complete in every column
#either model uses
sameRows <- function(data, columns)
{
	complete <- complete.cases(data[columns])
	if (!any(complete))
		stop(sprintf(paste("The models cannot be fitted to the same rows: no row is complete in every column",
			"the two models use (%s)"), paste(sprintf("'%s'", columns), collapse = ", ")), call. = FALSE)
	droplevels(data[complete, , drop = FALSE])
}

#A number of rows in words: "1 row", "56 rows"
rowsText <- function(count) sprintf("%d %s", count, if (count == 1) "row" else "rows")

#How many rows were left out, and for which columns; NULL when none
leftOutNote <- function(data, columns)
{
	complete <- complete.cases(data[columns])
	if (all(complete)) return(NULL)
	missing <- vapply(columns, function(column) sum(is.na(data[[column]])), 0)
	missing <- missing[missing > 0]
	sprintf(paste("%d of the %s %s left out of both models, since %s a value in a column",
		"either model uses: %s. Both models were fitted to the other %s."), sum(!complete), rowsText(nrow(data)),
		if (sum(!complete) == 1) "was" else "were", if (sum(!complete) == 1) "it misses" else "they miss",
		paste(sprintf("'%s' (%d missing)", names(missing), missing), collapse = ", "),
		if (sum(complete) == 1) "row" else rowsText(sum(complete)))
}

#The row-level effect added to a model: `term` as the script's values give it,
#a random intercept with one level per row, for overdispersed counts and successes
withObservationEffect <- function(model, term) update(model, stats::as.formula(paste(". ~ . +", term)))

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

#A linear mixed model fitted by maximum likelihood, as the likelihood-ratio
#test needs; a generalized one by lme4's glmer with the family (or glmer.nb),
#which has no REML
fitLinear <- function(model, dataObj) lmer(model, data = dataObj, REML = FALSE)

#The fit by the lme4 function the script's values name for the kind of
#response: "lmer", "glmer" (with the family) or "glmer.nb"
fitterFor <- function(fitter, family, nAGQ = 1L)
{
	if (fitter == "lmer") return(fitLinear)
	if (fitter == "glmer.nb") return(function(model, dataObj) glmer.nb(model, data = dataObj))
	function(model, dataObj) glmer(model, data = dataObj, family = family, nAGQ = nAGQ)
}

#The generalized fits use adaptive Gauss-Hermite quadrature with this many
#points where lme4 allows it: every model has exactly one random effect, a
#scalar intercept. On lme4's cbpp data the test with 10 points equals that
#with 25 to 7 digits (25.55101, against Laplace's 25.60994)
quadraturePoints <- 10L

#A model whose only random effect is one intercept
oneScalarIntercept <- function(model)
{
	bars <- lme4::findbars(model)
	length(bars) == 1 && identical(bars[[1]][[2]], 1)
}

#The approximation of the likelihood glmer fits both models with (nAGQ, as
#lme4 names it) and the note that says which, none for linear models.
#glmer.nb takes no quadrature: its shape is estimated on the Laplace likelihood
approximationFor <- function(kind, models)
{
	if (kind == "linear") return(list(nAGQ = 1L, note = NULL))
	if (kind != "negativeBinomial" && all(vapply(models, oneScalarIntercept, TRUE)))
		return(list(nAGQ = quadraturePoints, note = sprintf(paste("Both models were fitted by adaptive",
			"Gauss-Hermite quadrature with %d points (lme4's nAGQ = %d), more accurate than the Laplace",
			"approximation, since each has exactly one random effect, a scalar intercept. With quadrature lme4",
			"gives the log-likelihood relative to the saturated model, so logLik, deviance, AIC and BIC in the",
			"table differ from those of a Laplace fit by a constant of the data, the same for both models:",
			"the test is not changed by it."), quadraturePoints, quadraturePoints)))
	reason <- if (kind == "negativeBinomial") "lme4's glmer.nb takes no quadrature" else
		"adaptive Gauss-Hermite quadrature needs exactly one random effect, a scalar intercept, in each model"
	list(nAGQ = 1L, note = sprintf("Both models were fitted by the Laplace approximation (lme4's nAGQ = 1): %s.",
		reason))
}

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

#The optimizer of the convergence check's refit, one that lme4's default for
#the kind does not use: Nelder-Mead beside lmer's nloptwrap (BOBYQA), and
#nloptwrap's BOBYQA in both stages beside glmer's bobyqa then Nelder-Mead
secondOptimizers <- c(linear = "Nelder_Mead", generalized = "nloptwrap")

refitLinear <- function(fit, dataObj)
	lmer(formula(fit), data = dataObj, REML = FALSE, control = lmerControl(optimizer = secondOptimizers[["linear"]]))

refitterFor <- function(kind, family, nAGQ = 1L)
{
	if (kind == "linear") return(refitLinear)
	second <- glmerControl(optimizer = secondOptimizers[["generalized"]], optCtrl = list(algorithm = "NLOPT_LN_BOBYQA"))
	if (kind == "negativeBinomial")
		return(function(fit, dataObj) glmer.nb(formula(fit), data = dataObj, control = second))
	function(fit, dataObj) glmer(formula(fit), data = dataObj, family = family, control = second, nAGQ = nAGQ)
}

#An optimizer as the verdict names it: "Nelder-Mead", "nloptwrap's BOBYQA"
optimizerName <- function(optimizer)
	switch(optimizer, Nelder_Mead = "Nelder-Mead", nloptwrap = "nloptwrap's BOBYQA", optimizer)

#The two optimizers of the check for this fit: lme4's default for its kind, then the second
checkOptimizers <- function(fit)
{
	linear <- lme4::isLMM(fit)
	default <- if (linear) lmerControl()$optimizer else glmerControl()$optimizer
	c(sprintf("%s (lme4's default)", paste(vapply(unique(default), optimizerName, ""), collapse = " then ")),
		optimizerName(secondOptimizers[[if (linear) "linear" else "generalized"]]))
}

#Whether lme4 warned that the fit failed to converge
convergenceWarned <- function(fit)
	any(grepl("converge", c(fit@optinfo$conv$lme4$messages, unlist(fit@optinfo$warnings))))

#When lme4 warns that a fit failed to converge, the model is fitted again with
#a second optimizer; the two must agree on the log-likelihood and the fixed
#effects for the result to be trusted. NULL when lme4 gave no such warning,
#else the verdict as a warning line and as a note
checkConvergence <- function(fit, label, dataObj, refit = refitLinear)
{
	if (!convergenceWarned(fit)) return(NULL)
	second <- suppressWarnings(suppressMessages(refit(fit, dataObj)))
	logLiks <- c(as.numeric(logLik(fit)), as.numeric(logLik(second)))
	agrees <- abs(logLiks[1] - logLiks[2]) <= 1e-4 * abs(logLiks[1]) &&
		isTRUE(all.equal(fixef(fit), fixef(second), tolerance = 1e-4))
	optimizers <- checkOptimizers(fit)
	verdict <- if (agrees) sprintf("refit with a second optimizer agrees: %s and %s give the same fit",
		optimizers[1], optimizers[2]) else sprintf(paste("refit with a second optimizer does not agree: %s and %s",
		"give different fits, so treat this result with caution"), optimizers[1], optimizers[2])
	list(warning = paste(as.character(formula(fit))[3], verdict, sep = ";"),
		note = sprintf(paste("%s: lme4 warned that the fit failed to converge; %s",
			"(compared on the log-likelihood and the fixed effects)."), label, verdict))
}

#Two large models are fitted side by side: model B in a forked R process while
#this one fits model A, each fit with its warnings and, should lme4 warn that
#it failed to converge, its refit with the second optimizer (or the error
#that stopped either). The model blocks then take these fits in their order,
#so every file is written as when the models are fitted one after the other.

#A model's size as lme4 meets it: its rows times its random effects'
#columns (each random term's coefficients times its factor's levels)
fitSize <- function(model, data)
{
	columns <- vapply(lme4::findbars(model), function(term)
	{
		levels <- nlevels(interaction(data[all.vars(term[[3]])], drop = TRUE))
		levels * ncol(model.matrix(as.formula(call("~", term[[2]])), data))
	}, 0)
	nrow(data) * sum(columns)
}

#Side by side only where R can fork (not on Windows, nor in the R of RStudio or
#of R's own Mac window), when both models can be fitted (else the blocks stop
#on the first that cannot, as always) and the smaller is over its kind's
#threshold: there each fit takes some 0.3 s or more, against about 0.05 s for
#forking and handing a fit back (0.3 s at 73,000 rows); setting "always" or
#"never" decides instead of the size
sideBySideChosen <- function(models, labels, data, factorColumns, kind, setting = "",
	thresholds = c(linear = 3e7, generalized = 3e5))
{
	if (.Platform$OS.type != "unix" || .Platform$GUI %in% c("RStudio", "AQUA") || setting == "never")
		return(FALSE)
	sizes <- tryCatch(
	{
		for (i in seq_along(models)) checkModel(models[[i]], labels[i], data, factorColumns)
		suppressWarnings(vapply(models, fitSize, 0, data = data))
	}, error = function(e) NA)
	if (anyNA(sizes)) return(FALSE)
	threshold <- thresholds[[if (kind == "linear") "linear" else "generalized"]]
	setting == "always" || (min(sizes) > threshold && isTRUE(parallel::detectCores() > 1))
}

#A model's fit as its block takes it
fitAhead <- function(model, dataObj, fit, refit)
{
	fitted <- fitWithWarnings(model, dataObj, fit)
	fitted$model <- model
	if (!inherits(fitted$fit, "error") && convergenceWarned(fitted$fit))
		fitted$second <- tryCatch(suppressWarnings(suppressMessages(refit(fitted$fit, dataObj))),
			error = function(e) e)
	fitted
}

#Model B in a forked R process, model A here at the same time. Should model A
#fail, the other process is ended; should R not fork, or that process end
#without its fit, the blocks fit what is missing as they would without it
fitsSideBySide <- function(models, dataObj, fit, refit)
{
	other <- tryCatch(parallel::mcparallel(fitAhead(models[[2]], dataObj, fit, refit), mc.set.seed = FALSE),
		error = function(e) NULL)
	if (is.null(other)) return(NULL)
	first <- fitAhead(models[[1]], dataObj, fit, refit)
	if (inherits(first$fit, "error")) tools::pskill(other$pid)
	second <- suppressWarnings(parallel::mccollect(other))[[1]]
	if (!is.list(second) || !sameModel(second$model, models[[2]])) second <- NULL
	list(first, second)
}

#Two formulas alike as text (the one made ahead may come from the other process)
sameModel <- function(model, other) identical(format(model), format(other))

#The fit made ahead of `model`'s block, NULL when there is none
fitMadeAhead <- function(fits, model)
{
	for (fitted in fits) if (sameModel(fitted$model, model)) return(fitted)
	NULL
}

#The refit with the second optimizer made ahead of `fit`'s block (its error
#raised again, as if it had happened here), or else made now
secondFitOf <- function(fits, fit, dataObj, refit)
{
	for (fitted in fits)
		if (!is.null(fitted$second) && identical(fitted$fit, fit))
		{
			if (inherits(fitted$second, "error")) stop(fitted$second)
			return(fitted$second)
		}
	refit(fit, dataObj)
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
#corrected p value), the note that no correction applies, the convergence
#notes, then the notes on the data (rows left out, the response, dispersion)
comparisonNotes <- function(nesting, lrtTable, boundaryDf, boundaryText, noCorrection, convergenceNotes,
	dataNotes = character(0))
{
	notes <- nesting
	if (!is.na(boundaryDf))
		notes <- c(notes, sprintf(boundaryText, format.pval(boundaryCorrectedP(lrtTable[2, "Chisq"], boundaryDf),
			digits = 7, eps = .Machine$double.xmin)))
	c(notes, noCorrection, convergenceNotes, dataNotes)
}

#Poisson counts and successes out of trials: the dispersion (Pearson
#chi-squared over residual df) of each model; above 1.5 the response is
#overdispersed. Not for two outcomes (a row of one trial has none) nor once
#the row-level effect is in the models (it takes up the overdispersion)
dispersionOf <- function(fit) sum(residuals(fit, type = "pearson")^2) / df.residual(fit)

dispersionApplies <- function(kind, observationEffect) kind %in% c("count", "successes") && !observationEffect

#The notes for the comparison, and for the overdispersed ones a line for the warnings
dispersionNotes <- function(fits, labels, kind = "count")
{
	what <- if (kind == "successes") "successes" else "counts"
	fix <- if (kind == "successes")
		"add the row-level effect, a random intercept by a column numbering the rows (an other random factor), to both models" else
		"choose the negative binomial kind (lme4's glmer.nb) or the row-level effect for the response in the Classify window"
	notes <- character(0)
	warnings <- character(0)
	for (i in seq_along(fits))
	{
		dispersion <- dispersionOf(fits[[i]])
		note <- sprintf("%s: the dispersion (Pearson chi-squared over residual degrees of freedom) is %.3f.",
			labels[i], dispersion)
		if (dispersion > 1.5)
		{
			advice <- sprintf("the %s are overdispersed (dispersion %.3f): %s", what, dispersion, fix)
			note <- sprintf(paste("%s The %s are overdispersed, so the standard errors and the test are too",
				"optimistic: %s."), note, what, fix)
			warnings <- c(warnings, paste(labels[i], advice, sep = ";"))
		}
		notes <- c(notes, note)
	}
	list(notes = notes, warnings = warnings)
}

#The diagnostic plots of a model, as fit its kind: for a linear model the
#fitted values against the residuals and a histogram of the residuals; for
#the others the fitted values against the Pearson residuals (binned
#residuals for two outcomes) and a normal quantile plot of the random effects.
#What they show is computed once (ranef with its conditional variances is the
#costly part) and drawn on each device: the PDFs and the report's PNGs. lme4's
#plot reads the settings of the device open when it is called, so one must be
diagnosticsOf <- function(fit, kind, pointShape)
{
	fittedPlot <- if (kind == "linear") plot(fit, type = c("p", "smooth"), pch = pointShape)
		else if (kind == "twoOutcomes") binnedResiduals(fit)
		else plot(fit, resid(., type = "pearson") ~ fitted(.), type = c("p", "smooth"), pch = pointShape,
			abline = 0, ylab = "Pearson residuals")
	normalityPlot <- if (kind == "linear") residuals(fit) else lattice::qqmath(ranef(fit, condVar = TRUE))
	list(kind = kind, fitted = fittedPlot, normality = normalityPlot)
}

drawFittedResiduals <- function(diagnostics, name)
{
	if (diagnostics$kind == "linear") print(diagnostics$fitted)
	else if (diagnostics$kind == "twoOutcomes") drawBinnedResiduals(diagnostics$fitted, name)
	else print(update(diagnostics$fitted, main = name))
}

#The random factors' quantile plots, one page each; for the report, titled
#by the model and side by side on one page (a PNG has one)
drawNormality <- function(diagnostics, name, report = FALSE)
{
	if (diagnostics$kind == "linear")
	{
		residualsText <- sprintf("residuals(%s)", name)
		if (report) hist(diagnostics$normality, main = sprintf("Residuals: %s", name), xlab = "Residual")
		else hist(diagnostics$normality, main = paste("Histogram of", residualsText), xlab = residualsText)
		return(invisible(NULL))
	}
	plots <- diagnostics$normality
	for (i in seq_along(plots))
		if (report) print(update(plots[[i]], main = sprintf("%s: %s", name, names(plots)[i])),
			split = c(i, 1, length(plots), 1), more = i < length(plots))
		else print(plots[[i]])
}

plotFittedResiduals <- function(fit, kind, pointShape, name)
	drawFittedResiduals(diagnosticsOf(fit, kind, pointShape), name)

plotNormality <- function(fit, kind, name) drawNormality(diagnosticsOf(fit, kind, 1), name)

#Two outcomes: the rows in bins of fitted probability (about the square root
#of their number), each bin's mean residual against its mean fitted value,
#within about 95 % of them inside twice the standard error
binnedResiduals <- function(fit)
{
	fitted <- fitted(fit)
	residual <- residuals(fit, type = "response")
	bins <- max(1, min(floor(sqrt(length(fitted))), 100))
	breaks <- unique(quantile(fitted, probs = seq(0, 1, length.out = bins + 1), names = FALSE))
	#every row fitted alike (a random intercept estimated at zero, say): one bin
	bin <- if (length(breaks) < 2) factor(rep(1, length(fitted))) else cut(fitted, breaks, include.lowest = TRUE)
	count <- as.vector(table(bin))
	meanFitted <- as.vector(tapply(fitted, bin, mean))
	data.frame(fitted = meanFitted, residual = as.vector(tapply(residual, bin, mean)),
		bound = 2 * sqrt(meanFitted * (1 - meanFitted) / count))[count > 0, ]
}

drawBinnedResiduals <- function(bins, name)
{
	range <- c(-1, 1) * max(abs(c(bins$residual, bins$bound)))
	plot(bins$fitted, bins$residual, ylim = range, pch = 19, xlab = "Mean fitted probability",
		ylab = "Mean residual", main = sprintf("Binned residuals: %s", name))
	abline(h = 0, lty = 2)
	lines(bins$fitted, bins$bound, col = "grey40")
	lines(bins$fitted, -bins$bound, col = "grey40")
}

plotBinnedResiduals <- function(fit, name) drawBinnedResiduals(binnedResiduals(fit), name)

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
