#This is an R script
#This script was generated automatically by Pelvox, 2026
#Author: The Pelvox developers
#Laboratory: Pelvox project
#Department: Pelvox project
#University: Pelvox project
#Please cite the authors of R (R Core Team),
#and the package lme4 (Bates, Maechler, Bolker and Walker, 2015)
#For R citation details, see the .Rout file
#This version (1.0.6) of Pelvox is currently in beta release
#For the latest information and how to cite the current version,
#Please see https://pelvox.example.org/help
#A minireview is also available at https://pelvox.example.org/minireview

#The R session as the script found it, given back at the end, and the handler
#that keeps the reason should the script stop

#The R session as the script found it, so that a run in an interactive R leaves it so
keepSessionState <- function()
	list(error = getOption("error"), language = Sys.getenv("LANGUAGE", unset = NA))

#Gives the session its error handler and language back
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

#The response as each kind of model needs it (a measurement, two outcomes,
#successes out of trials, counts), checked before anything is fitted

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

#The checks before fitting: the rows both models are fitted to, what was left
#out, each model's factors, and fixed factors that look like covariates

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

#Both models are fitted to the same rows: those complete in every column
#either model uses
sameRows <- function(data, columns)
{
	complete <- stats::complete.cases(data[columns])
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
	complete <- stats::complete.cases(data[columns])
	if (all(complete)) return(NULL)
	missing <- vapply(columns, function(column) sum(is.na(data[[column]])), 0)
	missing <- missing[missing > 0]
	sprintf(paste("%d of the %s %s left out of both models, since %s a value in a column",
		"either model uses: %s. Both models were fitted to the other %s."), sum(!complete), rowsText(nrow(data)),
		if (sum(!complete) == 1) "was" else "were", if (sum(!complete) == 1) "it misses" else "they miss",
		paste(sprintf("'%s' (%d missing)", names(missing), missing), collapse = ", "),
		if (sum(complete) == 1) "row" else rowsText(sum(complete)))
}

#Before a model is fitted: rows must remain once missing values are left out,
#and every factor it uses must have two levels among them
checkModel <- function(model, label, data, factorColumns)
{
	columns <- all.vars(model)
	used <- stats::complete.cases(data[columns])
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

#Fitting a model: lme4's fitter for the kind, the likelihood's approximation,
#the row-level effect, and the fit kept with its warnings

#The row-level effect added to a model: `term` as the script's values give it,
#a random intercept with one level per row, for overdispersed counts and successes
withObservationEffect <- function(model, term) stats::update(model, stats::as.formula(paste(". ~ . +", term)))

#A linear mixed model fitted by maximum likelihood, as the likelihood-ratio
#test needs; a generalized one by lme4's glmer with the family (or glmer.nb),
#which has no REML
fitLinear <- function(model, dataObj) lme4::lmer(model, data = dataObj, REML = FALSE)

#The fit by the lme4 function the script's values name for the kind of
#response: "lmer", "glmer" (with the family and nAGQ) or "glmer.nb". glmer's
#call holds the family and nAGQ themselves, not this function's names for
#them, so that the fit can be made again from its call where the data are (as
#pbkrtest's PBmodcomp does)
fitterFor <- function(fitter, family, nAGQ = 1L)
{
	if (fitter == "lmer") return(fitLinear)
	if (fitter == "glmer.nb") return(function(model, dataObj) lme4::glmer.nb(model, data = dataObj))
	function(model, dataObj) eval(bquote(lme4::glmer(model, data = dataObj, family = .(family), nAGQ = .(nAGQ))))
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

#The convergence check: a fit lme4 warns about is made again with a second
#optimizer, and the two must agree

#The optimizer of the convergence check's refit, one that lme4's default for
#the kind does not use: Nelder-Mead beside lmer's nloptwrap (BOBYQA), and
#nloptwrap's BOBYQA in both stages beside glmer's bobyqa then Nelder-Mead
secondOptimizers <- c(linear = "Nelder_Mead", generalized = "nloptwrap")

#The linear model fitted again with the second optimizer
refitLinear <- function(fit, dataObj)
	lme4::lmer(stats::formula(fit), data = dataObj, REML = FALSE,
		control = lme4::lmerControl(optimizer = secondOptimizers[["linear"]]))

#The refit with the second optimizer for the kind of model
refitterFor <- function(kind, family, nAGQ = 1L)
{
	if (kind == "linear") return(refitLinear)
	second <- lme4::glmerControl(optimizer = secondOptimizers[["generalized"]],
		optCtrl = list(algorithm = "NLOPT_LN_BOBYQA"))
	if (kind == "negativeBinomial")
		return(function(fit, dataObj) lme4::glmer.nb(stats::formula(fit), data = dataObj, control = second))
	function(fit, dataObj) lme4::glmer(stats::formula(fit), data = dataObj, family = family, control = second, nAGQ = nAGQ)
}

#An optimizer as the verdict names it: "Nelder-Mead", "nloptwrap's BOBYQA"
optimizerName <- function(optimizer)
	switch(optimizer, Nelder_Mead = "Nelder-Mead", nloptwrap = "nloptwrap's BOBYQA", optimizer)

#The two optimizers of the check for this fit: lme4's default for its kind, then the second
checkOptimizers <- function(fit)
{
	linear <- lme4::isLMM(fit)
	default <- if (linear) lme4::lmerControl()$optimizer else lme4::glmerControl()$optimizer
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
	logLiks <- c(as.numeric(stats::logLik(fit)), as.numeric(stats::logLik(second)))
	agrees <- abs(logLiks[1] - logLiks[2]) <= 1e-4 * abs(logLiks[1]) &&
		isTRUE(all.equal(lme4::fixef(fit), lme4::fixef(second), tolerance = 1e-4))
	optimizers <- checkOptimizers(fit)
	verdict <- if (agrees) sprintf("refit with a second optimizer agrees: %s and %s give the same fit",
		optimizers[1], optimizers[2]) else sprintf(paste("refit with a second optimizer does not agree: %s and %s",
		"give different fits, so treat this result with caution"), optimizers[1], optimizers[2])
	list(warning = paste(as.character(stats::formula(fit))[3], verdict, sep = ";"),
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
		levels * ncol(stats::model.matrix(stats::as.formula(call("~", term[[2]])), data))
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

#A model's fit with its warnings for its block: the one made ahead, else made now
blockFit <- function(model, dataObj, fits, fit)
{
	fitted <- fitMadeAhead(fits, model)
	if (is.null(fitted)) fitted <- fitWithWarnings(model, dataObj, fit)
	fitted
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

#The fits a kept R has made: a press whose model equals one fitted before (the same rows and values of the
#columns it uses, the same formula and fitting settings, the same R, lme4 and Matrix) takes that fit, its
#warnings and its convergence refit instead of fitting again. The store is the kept R's own
#(.PelvoxFitStore among the autoloads, made by its session): a script run by hand finds none and fits
#every model. Slow fits also go to the user's cache folder, written by the session once the result is
#shown, so that a new kept R finds them there.

#The kept R's store of fits; NULL in an R without one (a script run by hand) or when the setting
#(PELVOX_FIT_CACHE) is "never"
fitStoreOf <- function(setting = "")
{
	if (identical(setting, "never")) return(NULL)
	store <- get0(".PelvoxFitStore", envir = .AutoloadEnv, inherits = FALSE)
	if (is.environment(store)) store else NULL
}

#The MD5 sum of an R value as R serializes it (version 2, which writes every vector out whole, so that
#equal values give equal bytes however R holds them); base R sums files only
valueHash <- function(value)
{
	file <- tempfile("pelvox-hash")
	on.exit(unlink(file))
	connection <- file(file, "wb")
	serialize(value, connection, version = 2)
	close(connection)
	unname(tools::md5sum(file))
}

#What the fitting function and its refit depend on beside the formula and the data: the kind, family,
#link and quadrature, their code, the second optimizers and the versions of R, lme4 and Matrix
fitSettings <- function(kind, family, nAGQ, fit, refit)
	list(kind = kind, family = if (is.null(family)) NULL else c(family$family, family$link), nAGQ = nAGQ,
		fit = deparse(fit), refit = deparse(refit), optimizers = secondOptimizers, r = R.version.string,
		lme4 = as.character(utils::packageVersion("lme4")), Matrix = as.character(utils::packageVersion("Matrix")))

#Each model's key: the sums of the columns it uses (each column hashed once) and of the row names, its
#formula as text and the settings
fitKeysOf <- function(models, data, settings)
{
	columns <- unique(unlist(lapply(models, all.vars)))
	columnHashes <- vapply(columns, function(column) valueHash(data[[column]]), "")
	rowsHash <- valueHash(.row_names_info(data, type = 0L))
	vapply(models, function(model) valueHash(list(columns = columnHashes[all.vars(model)], rows = rowsHash,
		formula = format(model), settings = settings)), "")
}

#The fit kept under a key, from memory or else from the cache folder (then kept in memory as well);
#NULL when there is none or its file cannot be read
keptFit <- function(store, key)
{
	kept <- store$fits[[key]]
	if (is.null(kept) && nzchar(store$folder))
	{
		file <- file.path(store$folder, paste0(key, ".rds"))
		if (file.exists(file)) kept <- tryCatch(readRDS(file), error = function(e) NULL)
		if (!is.null(kept))
		{
			Sys.setFileTime(file, Sys.time())
			kept$bytes <- fitBytes(kept$fit)
		}
	}
	if (!is.null(kept)) rememberFit(store, key, kept)
	kept
}

#Each model's kept fit or NULL, in the models' order; all NULL without a store
keptFitsOf <- function(store, keys)
{
	if (is.null(store)) return(list(NULL, NULL))
	lapply(keys, function(key) keptFit(store, key))
}

#A fit's size in memory, estimated from its model frame and the fields of its predictor and response: eight
#bytes a value, twelve a value of a sparse matrix (object.size would count every row name of lme4's X, a
#second at a million rows)
fitBytes <- function(fit)
{
	fieldValues <- function(object) lapply(names(object$getClass()@fieldClasses), function(name) object[[name]])
	valueBytes <- function(value)
	{
		if (is.atomic(value)) return(8 * length(value))
		if (isS4(value) && methods::.hasSlot(value, "x")) return(12 * length(value@x))
		if (is.list(value)) return(sum(vapply(value, valueBytes, 0)))
		0
	}
	sum(vapply(c(list(fit@frame), fieldValues(fit@pp), fieldValues(fit@resp)), valueBytes, 0))
}

#Keeps the fit in memory as the latest used, dropping the longest unused beyond the store's number of fits
#or bytes (the latest is always kept)
rememberFit <- function(store, key, kept)
{
	fits <- store$fits
	fits[[key]] <- NULL
	fits <- c(fits, stats::setNames(list(kept), key))
	bytes <- vapply(fits, function(fit) fit$bytes, 0)
	while (length(fits) > 1 && (length(fits) > store$mostFits || sum(bytes) > store$mostBytes))
	{
		fits <- fits[-1]
		bytes <- bytes[-1]
	}
	store$fits <- fits
	invisible(NULL)
}

#A new fit is kept in memory, and one that took at least the store's seconds is left for the session to
#write to the cache folder. Fits that failed are not kept
keepFit <- function(store, key, fitted, seconds, comparison, dataFile)
{
	if (is.null(store) || is.null(fitted) || inherits(fitted$fit, "error")) return(invisible(NULL))
	kept <- list(fit = fitted$fit, warnings = fitted$warnings, second = fitted$second, comparison = comparison,
		dataFile = dataFile, bytes = fitBytes(fitted$fit))
	rememberFit(store, key, kept)
	if (nzchar(store$folder) && seconds >= store$diskSeconds)
		store$pending[[key]] <- list(file = file.path(store$folder, paste0(key, ".rds")),
			value = kept[c("fit", "warnings", "second", "comparison", "dataFile")])
	invisible(NULL)
}

#A kept fit as its block takes it: as fitAhead made it, for this comparison's formula
fittedFromKept <- function(kept, model) list(fit = kept$fit, warnings = kept$warnings, model = model,
	second = kept$second)

#Every model's fit ahead of the blocks: the kept ones, those fitted side by side, and the others fitted
#here in order (up to the first that fails, whose block then stops). Each new fit is kept. Without a store
#the fits made side by side (or NULL), as before
fitsWithStore <- function(store, keys, kept, fitsAhead, models, dataObj, fit, refit, seconds, comparison,
	dataFile)
{
	if (is.null(store)) return(fitsAhead)
	if (is.null(fitsAhead)) fitsAhead <- vector("list", length(models))
	fits <- vector("list", length(models))
	for (i in seq_along(models))
	{
		if (!is.null(kept[[i]])) fits[[i]] <- fittedFromKept(kept[[i]], models[[i]])
		else
		{
			took <- seconds
			if (is.null(fitsAhead[[i]])) took <- system.time(fitsAhead[[i]] <- fitAhead(models[[i]], dataObj, fit,
				refit))[["elapsed"]]
			fits[[i]] <- fitsAhead[[i]]
			keepFit(store, keys[[i]], fits[[i]], took, comparison, dataFile)
			if (inherits(fits[[i]]$fit, "error")) break
		}
	}
	fits
}

#One line per model whose kept fit was used, for the transcript and the Comparison's notes
keptFitNotes <- function(kept, labels, dataFile)
{
	notes <- character(0)
	for (i in seq_along(kept))
		if (!is.null(kept[[i]]))
		{
			where <- if (identical(kept[[i]]$dataFile, dataFile)) "" else
				sprintf(" of %s", basename(kept[[i]]$dataFile))
			notes <- c(notes, sprintf("%s: the fit made in comparison %d%s was used; data, formula and options are the same.",
				labels[i], kept[[i]]$comparison, where))
		}
	notes
}

#The comparison's outputs: the result line, the boundary-corrected p value,
#the notes, the Comparison file and the warnings file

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
	0.5 * stats::pchisq(statistic, q, lower.tail = FALSE) + 0.5 * stats::pchisq(statistic, q + 1, lower.tail = FALSE)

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

#lme4's whole table as it prints it, then each note as a paragraph
writeComparison <- function(lrtTable, notes, file)
{
	notesText <- unlist(lapply(notes, function(note) c("", strwrap(note, width = 100))))
	writeLines(c(utils::capture.output(print(lrtTable)), notesText), file)
}

#The warnings file holds a header line and one line per warning; it is
#written only when there is a warning
writeWarnings <- function(warnings, file)
{
	if (length(warnings) > 1) writeLines(warnings, file)
	invisible(NULL)
}

#Poisson counts and successes out of trials: the dispersion (Pearson
#chi-squared over residual df) of each model; above 1.5 the response is
#overdispersed. Not for two outcomes (a row of one trial has none) nor once
#the row-level effect is in the models (it takes up the overdispersion).
#performance's check_overdispersion gives this ratio (tests/r/test-kinds.R)
dispersionOf <- function(fit) performance::check_overdispersion(fit)$dispersion_ratio

#Whether the dispersion is given for this kind of response
dispersionApplies <- function(kind, observationEffect) kind %in% c("count", "successes") && !observationEffect

#The notes for the comparison, and for the overdispersed ones a line for the
#warnings; a note that says why when performance is `missing`
dispersionNotes <- function(fits, labels, kind = "count", missing = character(0))
{
	if ("performance" %in% missing)
		return(list(notes = notInstalledText("performance", "The dispersion of the models could not be computed",
			isTRUE(attr(missing, "offline"))), warnings = character(0)))
	what <- if (kind == "successes") "successes" else "counts"
	fix <- if (kind == "successes")
		paste("add the row-level effect, a random intercept by a column numbering the rows (an other random factor),",
			"to both models") else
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
	fittedPlot <- if (kind == "linear") fittedPointsPlot(fit, type = c("p", "smooth"), pch = pointShape)
		else if (kind == "twoOutcomes") binnedResiduals(fit)
		else fittedPointsPlot(fit, resid(., type = "pearson") ~ fitted(.), # nolint: qualified_call_linter. lme4's formula
			type = c("p", "smooth"), pch = pointShape, abline = 0, ylab = "Pearson residuals")
	normalityPlot <- if (kind == "linear") unname(stats::residuals(fit)) else randomEffectsPlots(fit)
	list(kind = kind, fitted = fittedPlot, normality = normalityPlot)
}

#Draws the fitted values against the residuals on the open device
drawFittedResiduals <- function(diagnostics, name)
{
	if (diagnostics$kind == "linear") print(diagnostics$fitted)
	else if (diagnostics$kind == "twoOutcomes") drawBinnedResiduals(diagnostics$fitted, name)
	else print(stats::update(diagnostics$fitted, main = name))
}

#The random factors' quantile plots, one page each; for the report, titled
#by the model and side by side on one page (a PNG has one)
drawNormality <- function(diagnostics, name, report = FALSE)
{
	if (diagnostics$kind == "linear")
	{
		residualsText <- sprintf("residuals(%s)", name)
		if (report) graphics::hist(diagnostics$normality, main = sprintf("Residuals: %s", name), xlab = "Residual")
		else graphics::hist(diagnostics$normality, main = paste("Histogram of", residualsText), xlab = residualsText)
		return(invisible(NULL))
	}
	plots <- diagnostics$normality
	for (i in seq_along(plots))
		if (report) print(stats::update(plots[[i]], main = sprintf("%s: %s", name, names(plots)[i])),
			split = c(i, 1, length(plots), 1), more = i < length(plots))
		else print(plots[[i]])
}

#The fitted values against the residuals of a fit, computed and drawn at once
plotFittedResiduals <- function(fit, kind, pointShape, name)
	drawFittedResiduals(diagnosticsOf(fit, kind, pointShape), name)

#The normality plot of a fit, computed and drawn at once
plotNormality <- function(fit, kind, name) drawNormality(diagnosticsOf(fit, kind, 1), name)

#Two outcomes: the rows in bins of fitted probability (about the square root
#of their number), each bin's mean residual against its mean fitted value,
#within about 95 % of them inside twice the standard error. Not performance's
#binned_residuals, which gives other numbers (tests/r/test-kinds.R): its bins
#are cut at other rows (round(sqrt(n)) bins between the sorted fitted values)
#and its bands come from the spread of the residuals within each bin, not
#from the fitted probability, so a bin whose responses happen to agree gets
#a narrow band; the diagnostic asks whether the residuals exceed what the
#model itself expects, which the fitted probability says
binnedResiduals <- function(fit)
{
	fittedValues <- stats::fitted(fit)
	residual <- stats::residuals(fit, type = "response")
	bins <- max(1, min(floor(sqrt(length(fittedValues))), 100))
	breaks <- unique(stats::quantile(fittedValues, probs = seq(0, 1, length.out = bins + 1), names = FALSE))
	#every row fitted alike (a random intercept estimated at zero, say): one bin
	bin <- if (length(breaks) < 2) factor(rep(1, length(fittedValues)))
		else cut(fittedValues, breaks, include.lowest = TRUE)
	count <- as.vector(table(bin))
	meanFitted <- as.vector(tapply(fittedValues, bin, mean))
	data.frame(fitted = meanFitted, residual = as.vector(tapply(residual, bin, mean)),
		bound = 2 * sqrt(meanFitted * (1 - meanFitted) / count))[count > 0, ]
}

#Draws the binned residuals with their bands of twice the standard error
drawBinnedResiduals <- function(bins, name)
{
	range <- c(-1, 1) * max(abs(c(bins$residual, bins$bound)))
	plot(bins$fitted, bins$residual, ylim = range, pch = 19, xlab = "Mean fitted probability",
		ylab = "Mean residual", main = sprintf("Binned residuals: %s", name))
	graphics::abline(h = 0, lty = 2)
	graphics::lines(bins$fitted, bins$bound, col = "grey40")
	graphics::lines(bins$fitted, -bins$bound, col = "grey40")
}

#The binned residuals of a fit, computed and drawn at once
plotBinnedResiduals <- function(fit, name) drawBinnedResiduals(binnedResiduals(fit), name)

#The diagnostics for the report: each model's two plots as PNG images beside
#its PDFs, drawn from what diagnosticsOf computed once; and a note (with a
#line for the warnings) for a pattern the script can see: for two outcomes,
#more than a tenth of the binned residuals outside their 95% bands
binnedResidualsOutside <- function(bins) sum(abs(bins$residual) > bins$bound)

#The note on a model whose binned residuals show a pattern, NULL when they do not
binnedResidualsNote <- function(bins, label)
{
	outside <- binnedResidualsOutside(bins)
	if (outside <= 0.1 * nrow(bins)) return(NULL)
	sprintf(paste("%s: %d of the %d binned residuals lie outside their 95%% bands (more than a tenth): the",
		"model may miss a pattern in the probabilities, such as a covariate's curve, an interaction or a term",
		"left out (see its binned-residual plot)."), label, outside, nrow(bins))
}

#The patterns the diagnostics show, as notes for the Comparison (and the
#report) and as lines for the warnings (and so the Results box)
diagnosticPatterns <- function(models)
{
	notes <- character(0)
	for (model in models)
		if (model$diagnostics$kind == "twoOutcomes")
			notes <- c(notes, binnedResidualsNote(model$diagnostics$fitted, model$label))
	list(notes = notes, warnings = if (length(notes)) paste(sub(": .*$", "", notes),
		paste("the binned residuals show a pattern:", sub("^[^:]*: ", "", notes)), sep = ";") else character(0))
}

#models: one list per model of diagnostics (diagnosticsOf), label and images
#(the linearity and normality PNG files)
diagnosticBlocks <- function(models, resolution = 96, heading = TRUE)
{
	blocks <- if (heading) list(list(type = "heading", text = "Diagnostics")) else list()
	for (model in models)
	{
		diagnostics <- model$diagnostics
		factors <- if (diagnostics$kind == "linear") 1 else length(diagnostics$normality)
		pngDevice(model$images[1], resolution)
		tryCatch(drawFittedResiduals(diagnostics, model$label), finally = grDevices::dev.off())
		pngDevice(model$images[2], resolution, width = 7 * min(factors, 3), height = 5)
		tryCatch(drawNormality(diagnostics, model$label, report = TRUE), finally = grDevices::dev.off())
		fittedCaption <- switch(diagnostics$kind, linear = "fitted values against residuals",
			twoOutcomes = "binned residuals against the fitted probability",
			"fitted values against Pearson residuals")
		normalityCaption <- if (diagnostics$kind == "linear") "histogram of the residuals" else
			"normal quantiles of the random effects"
		blocks <- c(blocks, list(
			list(type = "image", file = model$images[1],
				caption = paste0(model$label, ": ", fittedPlotCaption(fittedCaption, diagnostics$fitted))),
			list(type = "image", file = model$images[2],
				caption = paste0(model$label, ": ", quantilePlotsCaption(normalityCaption, diagnostics$normality)))))
	}
	blocks
}

#The points of the diagnostic plots, drawn at a cost below a fit's at every size of data: circles up to a
#couple of thousand rows, dots above, and above a larger size a sample of the rows, said so under the plot

#The point shape for this many rows: circles up to circlesUpTo, where a circle plot starts to cost more than a
#fit; dots (a quarter of a circle's cost) above
plotPointShape <- function(rows, circlesUpTo = 2000)
	if (rows > circlesUpTo) "." else 1

#Runs expr with the random numbers started from seed, and gives the session its own stream back (kind and
#state, or none when it had drawn none), so that whatever draws after (the bootstrap) draws the same numbers
withOwnSeed <- function(seed, expr)
{
	hadSeed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
	savedSeed <- if (hadSeed) get(".Random.seed", envir = globalenv(), inherits = FALSE)
	savedKind <- RNGkind()
	on.exit(
	{
		RNGkind(savedKind[1], savedKind[2], savedKind[3])
		if (hadSeed) assign(".Random.seed", savedSeed, envir = globalenv())
		else if (exists(".Random.seed", envir = globalenv(), inherits = FALSE))
			rm(".Random.seed", envir = globalenv())
	})
	set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion", sample.kind = "Rejection")
	expr
}

#The rows a plot of these residuals draws: all of them up to limit; above, the extremes largest residuals
#(the points a reader looks for, as many as the whole plot shows out there) and a random rest, in row order
plottedRows <- function(residuals, limit = 50000, extremes = 100, seed = 20270102L)
{
	rows <- length(residuals)
	if (rows <= limit) return(seq_len(rows))
	largest <- order(abs(residuals), decreasing = TRUE)[seq_len(extremes)]
	others <- setdiff(seq_len(rows), largest)
	sort(c(largest, withOwnSeed(seed, others[sample.int(length(others), limit - extremes)])))
}

#What a plot drawn from some of the rows says under it
sampledPointsNote <- function(drawn, rows, extremes = 100)
	sprintf("Drawn from %s of %s points: the %s largest residuals and %s chosen at random", formatNumber(drawn, 0),
		formatNumber(rows, 0), formatNumber(extremes, 0), formatNumber(drawn - extremes, 0))

#lme4's plot of a fit's fitted values against its Pearson residuals (lattice, its labels, grid and line at
#zero), called with lme4's plot's arguments but its formula (it is always this one); its smooth (lattice's loess
#of type "smooth") computed once here rather than again on each device, and kept as the attribute "smooth".
#Above limit rows the plot is drawn from plottedRows' rows, its smooth computed on them, its axes those of all
#the rows, with the note as its subtitle and its attribute "pointsNote" (the report's caption)
fittedPointsPlot <- function(fit, ..., limit = 50000)
{
	fitted <- unname(stats::fitted(fit))
	residual <- unname(stats::residuals(fit, type = "pearson"))
	drawn <- plottedRows(residual, limit)
	given <- list(...)
	given <- given[nzchar(names(given))]
	settings <- utils::modifyList(list(type = "p", xlab = "fitted(.)", ylab = "resid(., type = \"pearson\")",
		abline = 0, cex = graphics::par("cex"), adj = graphics::par("adj")), given)
	line <- settings$abline
	settings$abline <- NULL
	smooth <- if ("smooth" %in% settings$type) tryCatch(stats::loess.smooth(fitted[drawn], residual[drawn],
		span = 2 / 3, degree = 1, family = "symmetric", evaluation = 50), error = function(e) NULL)
	settings$type <- setdiff(settings$type, "smooth")
	sampled <- length(drawn) < length(residual)
	note <- if (sampled) sampledPointsNote(length(drawn), length(residual))
	plot <- do.call(lattice::xyplot, c(list(residual[drawn] ~ fitted[drawn],
		sub = if (sampled) list(label = note, cex = 0.8, font = 1), panel = function(x, y, ...)
		{
			lattice::panel.grid()
			lattice::panel.xyplot(x, y, ...)
			curve <- lattice::trellis.par.get("plot.line")
			if (!is.null(smooth)) lattice::panel.lines(smooth$x, smooth$y, col = curve$col, lty = curve$lty, lwd = curve$lwd)
			lattice::panel.abline(h = line)
		}), allRowsLimits(fitted, residual, sampled), settings))
	structure(plot, pointsNote = note, smooth = smooth)
}

#A sampled plot's axes: those of all the rows, as lattice pads them; lattice's own (from the rows drawn) for
#the others and where all values are one (lattice widens that range itself)
allRowsLimits <- function(fitted, residual, sampled)
{
	if (!sampled || diff(range(fitted)) == 0 || diff(range(residual)) == 0) return(list())
	padding <- lattice::lattice.getOption("axis.padding")$numeric
	list(xlim = grDevices::extendrange(fitted, f = padding), ylim = grDevices::extendrange(residual, f = padding))
}

#The report's caption of a fitted-against-residuals plot: what it shows, and what it was drawn from
fittedPlotCaption <- function(caption, plot)
{
	note <- attr(plot, "pointsNote")
	if (is.null(note)) caption else paste0(caption, " (", lowerFirst(note), ")")
}

#A note's sentence as it continues a caption
lowerFirst <- function(text) sub("^(.)", "\\L\\1", text, perl = TRUE)

#The normal quantile plots of the random effects (lme4's qqmath of ranef, one plot per random factor), with
#their 95% intervals up to intervalsUpTo levels of the largest factor: lme4's conditional variances take time
#growing with the square of the levels (0.8 s at 10,000, a Poisson fit of as many taking 1.3 s; 5 minutes at
#200,000), so above that the plots are drawn without them and say so
randomEffectsPlots <- function(fit, intervalsUpTo = 10000, limit = 50000)
{
	levels <- max(vapply(lme4::getME(fit, "flist"), nlevels, 0))
	withIntervals <- levels <= intervalsUpTo
	plots <- thinnedQuantilePlots(lattice::qqmath(lme4::ranef(fit, condVar = withIntervals)), limit)
	if (withIntervals) return(plots)
	lapply(plots, withPlotNote, sprintf(
		"Without the 95%% intervals: their computation for %s levels would take longer than the fit",
		formatNumber(levels, 0)))
}

#A plot with one more sentence under it and in its attribute "pointsNote"
withPlotNote <- function(plot, note)
{
	said <- c(attr(plot, "pointsNote"), note)
	plot$sub <- list(label = paste(said, collapse = "\n"), cex = 0.8, font = 1)
	structure(plot, pointsNote = paste(c(said[1], lowerFirst(said[-1])), collapse = "; "))
}

#The quantile plots of random factors of more than limit levels drawn from limit of their sorted effects
#evenly spaced in their order, the smallest and the largest among them (the same curve, without random
#numbers), said under each such plot
thinnedQuantilePlots <- function(plots, limit = 50000)
	lapply(plots, thinnedQuantilePlot, limit = limit)

#One plot: lme4's with intervals holds each panel's effects sorted (x) against their normal quantiles (y), of
#which it keeps the rows; without, lattice's qqmath holds the effects (x) and computes the quantiles as it
#draws, at the probabilities f.value gives, here those of the kept rows among all
thinnedQuantilePlot <- function(plot, limit = 50000)
{
	levels <- max(vapply(plot$panel.args, function(points) length(points$x), 0))
	if (levels <= limit) return(plot)
	evenlySpaced <- function(count) unique(round(seq(1, count, length.out = min(limit, count))))
	if (is.null(plot$panel.args[[1]]$y))
	{
		plot$panel.args.common$f.value <- function(count) stats::ppoints(count)[evenlySpaced(count)]
		plot$panel.args.common$qtype <- 1 #the effects themselves, not between two
	}
	else plot$panel.args <- lapply(plot$panel.args, function(points)
		lapply(points, function(values) values[evenlySpaced(length(points$x))]))
	withPlotNote(plot, sprintf("Drawn from %s of %s levels, evenly spaced in their order", formatNumber(limit, 0),
		formatNumber(levels, 0)))
}

#The report's caption of the quantile plots: what they show, and what each large one was drawn from
quantilePlotsCaption <- function(caption, plots)
{
	if (!is.list(plots)) return(caption)
	notes <- vapply(plots, function(plot) if (is.null(attr(plot, "pointsNote"))) "" else attr(plot, "pointsNote"), "")
	if (!any(nzchar(notes))) return(caption)
	said <- nzchar(notes)
	paste0(caption, " (", paste(sprintf("%s: %s", names(plots)[said], lowerFirst(notes[said])), collapse = "; "),
		")")
}

#One model's block of the script, run for model A and then for model B

#The model's checks, its fit (the one made ahead side by side, else made now)
#and convergence check, its summary file and its diagnostic plots. `files`
#names the model (name, label) and its files (summary, linearity, normality
#and the two images); `shared` holds what both blocks use: the data, the
#factor columns, the fit and refit, the divisors, the kind and the plots'
#point. A model lme4 refuses stops the script with lme4's reason. The plots
#are made with the PDF open, whose settings lme4's plot reads (with none
#open, R would open its own device, Rplots.pdf in the working folder)
modelBlock <- function(model, files, shared)
{
	checkModel(model, files$label, shared$data, shared$factorColumns)
	fitted <- shared$fit(model)
	fit <- fitted$fit
	if (inherits(fit, "error")) stop(paste0(files$label, " could not be fitted: ", conditionMessage(fit)), call. = FALSE)
	convergence <- checkConvergence(fit, files$label, shared$data, shared$refit)
	writeSummary(fit, shared$divisors, files$summary)
	grDevices::pdf(file = files$linearity)
	diagnostics <- diagnosticsOf(fit, shared$kind, shared$pointShape)
	drawFittedResiduals(diagnostics, files$name)
	grDevices::dev.off()
	grDevices::pdf(file = files$normality)
	drawNormality(diagnostics, files$name)
	grDevices::dev.off()
	list(fit = fit, warnings = c(fitted$warnings, convergence$warning), convergenceNote = convergence$note,
		diagnostics = list(diagnostics = diagnostics, label = files$label, images = files$images))
}

#lme4's summary of the fit, and below it the fit per unit of the file's
#columns when covariates were divided
writeSummary <- function(fit, divisors, file)
{
	sink(file = file)
	on.exit(sink(NULL))
	print(summary(fit))
	printUserUnits(fit, divisors)
}

#Covariates on a scale far from 1 (a reaction time in microseconds, a
#frequency per million) can keep lme4's optimizer from converging. Such a
#covariate is fitted divided by its standard deviation over the rows used:
#only a change of its unit, so the models, their likelihoods and the test are
#the user's. It is never centred, since centring changes a model with
#uncorrelated random slopes. The response is never divided: lmer works with
#the random effects relative to the residual standard deviation, so the
#response's unit does not reach its optimizer, and glmer's responses are
#outcomes and counts.

#The covariates whose standard deviation over these rows lies outside
#0.1 to 10, named, each with its standard deviation
scalingDivisors <- function(data, covariates)
{
	deviations <- vapply(covariates, function(column) stats::sd(data[[column]]), 0)
	deviations[is.finite(deviations) & deviations > 0 & (deviations < 0.1 | deviations > 10)]
}

#Divisors as the notes give them, to 7 digits
divisorText <- function(divisors) vapply(divisors, format, "", digits = 7, USE.NAMES = FALSE)

#Each covariate to divide with its divisor, as the Comparison says it
dividedList <- function(divisors)
{
	each <- sprintf("'%s' by %s", names(divisors), divisorText(divisors))
	if (length(each) == 1) return(each)
	paste(paste(each[-length(each)], collapse = ", "), "and", each[length(each)])
}

#The Comparison's note on the divided covariates, NULL for none
scalingNote <- function(divisors)
{
	if (length(divisors) == 0) return(NULL)
	one <- length(divisors) == 1
	sprintf(paste("So that lme4 works on numbers near 1, both models were fitted with the %s %s divided:",
		"%s (%s standard deviation over the rows used, outside 0.1 to 10). Dividing a covariate by a constant",
		"only changes its unit: the likelihoods, and so the test, AIC, BIC and log-likelihoods, are those of the",
		"models of the columns as they are in the data file. lme4's printed summaries are of the divided %s;",
		"below each, a table gives the fixed effects, standard errors and random-effect standard deviations",
		"per unit of the columns as in the data file."),
		if (one) "covariate" else "covariates", paste(sprintf("'%s'", names(divisors)), collapse = ", "),
		dividedList(divisors), if (one) "its" else "each one's", if (one) "covariate" else "covariates")
}

#One line for the warnings file per divided covariate
scalingWarnings <- function(divisors)
	sprintf("%s;standard deviation %s, outside 0.1 to 10: fitted divided by it, with the results per unit of the column",
		names(divisors), divisorText(divisors))

#The comment lines the script prints into its transcript, one per divided covariate
scalingComments <- function(divisors)
	sprintf("#'%s' is fitted divided by %s, its standard deviation over the rows used", names(divisors),
		divisorText(divisors))

#The data with the covariates that need it divided, the divisors, and what
#the Comparison, the warnings and the transcript say of them
scaleCovariates <- function(data, covariates)
{
	divisors <- scalingDivisors(data, covariates)
	for (column in names(divisors)) data[[column]] <- data[[column]] / divisors[[column]]
	list(data = data, divisors = divisors, note = scalingNote(divisors), warnings = scalingWarnings(divisors),
		comments = scalingComments(divisors))
}

#For each column of the model matrix of a formula's right-hand side, the
#factor that gives its coefficient per unit of the file's columns: the
#product of 1/divisor over the divided covariates of its term
columnMultipliers <- function(rhs, data, divisors)
{
	modelTerms <- stats::delete.response(stats::terms(rhs))
	matrix <- stats::model.matrix(modelTerms, data)
	factors <- attr(modelTerms, "factors")
	perTerm <- vapply(seq_len(NCOL(factors) * (length(factors) > 0)), function(term)
	{
		variables <- unlist(lapply(rownames(factors)[factors[, term] > 0], function(v) all.vars(str2lang(v))))
		prod(1 / divisors[intersect(variables, names(divisors))])
	}, 0)
	stats::setNames(c(1, perTerm)[attr(matrix, "assign") + 1], colnames(matrix))
}

#The multipliers of the fixed effects and of every random-effect term's
#columns of a fit, by column name
fitMultipliers <- function(fit, divisors)
{
	data <- stats::model.frame(fit)
	fixed <- columnMultipliers(lme4::nobars(stats::formula(fit)), data, divisors)
	random <- lapply(lme4::findbars(stats::formula(fit)), function(bar)
		columnMultipliers(stats::as.formula(call("~", bar[[2]])), data, divisors))
	all <- c(fixed, unlist(random))
	all[!duplicated(names(all))]
}

#The fit's fixed effects (estimate and standard error times the multiplier;
#t or z values and p values unchanged) and random-effect standard
#deviations (times the multiplier of their column; the residual's unchanged)
userUnitsFixed <- function(fit, multipliers)
{
	table <- stats::coef(summary(fit))
	scale <- multipliers[rownames(table)]
	table[, 1] <- table[, 1] * scale
	table[, 2] <- table[, 2] * scale
	table
}

#The fit's random-effect standard deviations per unit of the file's columns
userUnitsRandom <- function(fit, multipliers)
{
	parts <- as.data.frame(lme4::VarCorr(fit))
	deviations <- parts[is.na(parts$var2), ]
	scale <- ifelse(is.na(deviations$var1), 1, multipliers[deviations$var1])
	groups <- sub("[.][0-9]+$", "", deviations$grp)
	table <- data.frame(ifelse(c(FALSE, groups[-1] == groups[-length(groups)]), "", groups),
		ifelse(is.na(deviations$var1), "", deviations$var1), deviations$sdcor * scale)
	names(table) <- c("Groups", "Name", "Std.Dev.")
	table
}

#The table as lme4 prints its own: names to the left, numbers to 7 digits
printRandomTable <- function(table)
{
	deviations <- vapply(table$Std.Dev., format, "", digits = 7)
	width <- max(nchar(c(deviations, "Std.Dev.")))
	table$Std.Dev. <- formatC(deviations, width = width)
	names(table)[3] <- formatC("Std.Dev.", width = width)
	print(table, row.names = FALSE, right = FALSE)
}

#Printed below lme4's summary of a fit on divided covariates: the same model
#per unit of the columns as in the data file. Nothing when none was divided
printUserUnits <- function(fit, divisors)
{
	if (length(divisors) == 0) return(invisible(NULL))
	multipliers <- fitMultipliers(fit, divisors)
	cat("\nIn the units of the data file\n")
	cat(strwrap(sprintf(paste("The fit above is of %s (%s standard deviation over the rows used). The same",
		"model per unit of the columns as they are in the data file: the fixed effects and",
		"their standard errors, and the random effects' standard deviations, are those above times",
		"1/divisor for each divided covariate of their term; correlations, t and z values, p values and the",
		"likelihood are unchanged by the division."), paste(sprintf("'%s' divided by %s", names(divisors),
		divisorText(divisors)), collapse = ", "), if (length(divisors) == 1) "its" else "each one's"), width = 80),
		sep = "\n")
	cat("\nRandom effects (standard deviations per unit of the file's columns):\n")
	printRandomTable(userUnitsRandom(fit, multipliers))
	cat("\nFixed effects (per unit of the file's columns):\n")
	stats::printCoefmat(userUnitsFixed(fit, multipliers), digits = 7)
	invisible(NULL)
}

#R's packages beyond lme4: installed when missing unless offline, and the text
#that says why something could not be run without one

#Installs the packages that are missing unless offline; those still missing,
#with whether the script was offline
missingPackages <- function(packages, workOffline, repos)
{
	missing <- packages[!vapply(packages, requireNamespace, TRUE, quietly = TRUE)]
	if (length(missing) > 0 && !workOffline)
	{
		try(utils::install.packages(missing, repos = repos))
		missing <- missing[!vapply(missing, requireNamespace, TRUE, quietly = TRUE)]
	}
	structure(missing, offline = workOffline)
}

#Why something could not be run: its package is not installed, and what to do
notInstalledText <- function(package, what, offline)
	sprintf(paste("%s: R's package %s is not installed, and %s. %s install the Debian package r-cran-%s."),
		what, package, if (offline) "File->Work Offline is ticked, so the script did not install it" else
			"the script could not install it (R's reason is in the .Rout transcript)",
		if (offline) "Untick Work Offline, or" else "Check the connection, or", tolower(package))

#Small samples: beside the chi-squared test, the test that holds for few
#participants or items, and each model's R-squared and ICC. `choice` is the
#test chosen from the two models' terms (NULL when the option is off): test
#("KR", "exactRLRT", "PB" or "" when none applies), name, reason, larger (1 or
#2), term (the added random effect, for exactRLRT), simulations, seed, the
#headings the program looks for in the Comparison file and the file where
#the bootstrap says how far it has come (progressFile, NULL for none)

#The packages a choice needs: the test's, and performance for R-squared and ICC
smallSamplePackages <- function(choice)
{
	if (is.null(choice)) return(character(0))
	c(switch(choice$test, KR = "pbkrtest", exactRLRT = "RLRsim", PB = "pbkrtest", NULL), "performance")
}

#"p = 0.0123"; a simulated p value of 0 is below one in the number simulated
pText <- function(p, simulations = NULL)
{
	if (!is.null(simulations) && p == 0) return(sprintf("p < 1/%d", simulations))
	text <- format.pval(p, digits = 4, eps = .Machine$double.xmin)
	if (startsWith(text, "<")) paste("p", text) else paste("p =", text)
}

#Kenward-Roger's F test needs REML fits, which it takes from lme4 here
refitREML <- function(fit, dataObj, model = stats::formula(fit)) lme4::lmer(model, data = dataObj, REML = TRUE)

#Its work grows with the square of the number of rows: 20,000 rows of one
#factor take over a minute, so larger data are left to the chi-squared test
kenwardRogerTest <- function(large, small, dataObj, maxRows = 10000)
{
	if (nrow(dataObj) > maxRows)
		stop(sprintf(paste("with %d rows it would take too long (its work grows with the square of the number",
			"of rows; it is run up to %d rows)"), nrow(dataObj), maxRows), call. = FALSE)
	test <- pbkrtest::KRmodcomp(refitREML(large, dataObj), refitREML(small, dataObj))$test["Ftest", ]
	sprintf("F(%s, %s) = %s, %s", format(test$ndf), format(signif(test$ddf, 5)), format(signif(test$stat, 5)),
		pText(test$p.value))
}

#The exact restricted test of one added variance: m holds only that random
#effect beside the fixed effects; its null distribution is simulated
exactRestrictedTest <- function(large, small, term, seed, dataObj, simulations = 10000)
{
	alone <- stats::update(lme4::nobars(stats::formula(large)), stats::as.formula(paste(". ~ . +", term)))
	set.seed(seed)
	test <- RLRsim::exactRLRT(refitREML(large, dataObj, alone), refitREML(large, dataObj),
		refitREML(small, dataObj), nsim = simulations)
	sprintf("RLRT = %s, %s (its null distribution simulated %d times, seed %d)",
		format(signif(test$statistic, 5)), pText(test$p.value, simulations), simulations, seed)
}

#The small-sample test's line: its result, or why it could not be run
smallSampleHeadline <- function(choice, fits, dataObj, missing)
{
	heading <- choice$headings[["test"]]
	if (choice$test == "") return(paste0(heading, ": ", choice$reason))
	package <- smallSamplePackages(choice)[1]
	if (package %in% missing)
		return(paste(paste0(heading, ": ", notInstalledText(package, paste(choice$name, "could not be run"),
			isTRUE(attr(missing, "offline")))), "The chi-squared test above stands alone."))
	large <- fits[[choice$larger]]
	small <- fits[[3 - choice$larger]]
	result <- tryCatch(switch(choice$test,
		KR = kenwardRogerTest(large, small, dataObj),
		exactRLRT = exactRestrictedTest(large, small, choice$term, choice$seed, dataObj),
		PB = bootstrapTest(large, small, choice$simulations, choice$seed, bootstrapWorkers(choice$workers),
			choice$progressFile, choice$cluster, choice$firstFile)),
		error = function(e) e)
	if (inherits(result, "error"))
		return(sprintf("%s: %s could not be run: %s", heading, choice$name, conditionMessage(result)))
	sprintf("%s: %s, %s.", heading, choice$name, result)
}

#The paragraphs of the Comparison file that come first after lme4's table:
#the small-sample test, why it was chosen, then each model's R-squared and
#ICC (their values, as fitMeasureValues gives them, in the attribute
#"fitStatistics" for the report's table); NULL when the option is off
smallSampleNotes <- function(choice, fits, dataObj, missing, labels = c("model A", "model B"))
{
	if (is.null(choice)) return(NULL)
	notes <- smallSampleHeadline(choice, fits, dataObj, missing)
	if (choice$test != "") notes <- c(notes, paste0("Why ", choice$name, ": ", choice$reason))
	if ("performance" %in% missing)
		return(c(notes, paste0(choice$headings[["fit"]], ": ", notInstalledText("performance",
			"they could not be computed", isTRUE(attr(missing, "offline"))))))
	values <- lapply(fits, fitMeasureValues)
	measures <- mapply(fitMeasuresText, values, labels, MoreArgs = list(heading = choice$headings[["fit"]]))
	structure(c(notes, unname(measures)), fitStatistics = values)
}

#The parametric bootstrap: the cores and workers it runs on, the responses
#simulated from the smaller model, their statistics refitted in shares, and
#its p value from pbkrtest's PBmodcomp

#The cores this R may run on: parallelly's availableCores (CPU affinity,
#cgroup limits, job schedulers' settings), else the rule for CPU affinity and
#cgroup limits by hand; never more than the machine has
usableCores <- function()
{
	if (requireNamespace("parallelly", quietly = TRUE)) return(max(1L, as.integer(parallelly::availableCores())))
	cores <- max(1L, parallel::detectCores(), na.rm = TRUE)
	as.integer(max(1L, min(cores, affinityCores(), cgroupCores(), na.rm = TRUE)))
}

#The CPUs of this process's affinity (Linux: Cpus_allowed_list, "0-3,8"), or NA
affinityCores <- function(status = "/proc/self/status")
{
	lines <- tryCatch(suppressWarnings(readLines(status)), error = function(e) character(0))
	list <- sub("^Cpus_allowed_list:[[:space:]]*", "", grep("^Cpus_allowed_list:", lines, value = TRUE))
	if (length(list) != 1) return(NA_integer_)
	ranges <- strsplit(strsplit(list, ",")[[1]], "-")
	sum(vapply(ranges, function(r) { r <- as.integer(r); if (length(r) == 2) r[2] - r[1] + 1L else 1L }, 0L))
}

#The cores a cgroup (version 2) quota allows ("200000 100000" is 2), or NA
cgroupCores <- function(cpuMax = "/sys/fs/cgroup/cpu.max")
{
	fields <- tryCatch(strsplit(suppressWarnings(readLines(cpuMax, n = 1)), " ")[[1]], error = function(e) character(0))
	if (length(fields) != 2 || fields[1] == "max") return(NA_integer_)
	max(1L, as.integer(ceiling(as.numeric(fields[1]) / as.numeric(fields[2]))))
}

#The bootstrap's workers: the number chosen in File->Bootstrap simulations...,
#or (0 or NULL) one per core this R may use
bootstrapWorkers <- function(chosen = NULL)
	if (!is.null(chosen) && !is.na(chosen) && chosen > 0) as.integer(chosen) else usableCores()

#Likelihood-ratio statistics of the larger against the smaller model on the
#responses simulated from the smaller, as pbkrtest computes them. Drawn once,
#in this R, from `seed`; the workers refit them in shares (four per worker,
#each taken by the next free worker, so that a busy core holds up little; more
#shares cost a fork each) and the statistics are put back in order, so the
#result is the same on any number of workers. Forked workers where R can
#fork, else socket workers; one worker takes shares of ten in turn in this R.
#While it runs, progressFile (unless NULL) says how many simulations are
#done: forked workers count each simulation in a file of their share, which
#this R adds up at least once a second; otherwise after each share. It is
#removed at the end.
bootstrapStatistics <- function(large, small, simulations, seed, workers = bootstrapWorkers(), progressFile = NULL,
	firstFile = NULL)
{
	simulated <- simulatedResponses(small, simulations, seed)
	workers <- max(1L, min(workers, simulations))
	shares <- bootstrapShares(simulations, if (workers == 1) ceiling(simulations / 10) else 4 * workers)
	counts <- shareCounts(!is.null(progressFile) && workers > 1 && .Platform$OS.type == "unix")
	on.exit({ if (!is.null(progressFile)) unlink(progressFile); counts$remove() })
	report <- progressReport(progressFile, simulations)
	report(0L)
	statistics <- function(columns)
		vapply(seq_along(columns), function(k)
		{
			statistic <- simulatedStatistic(large, small, simulated[[columns[k]]])
			counts$count(columns[1], k)
			first(columns[k], statistic)
			statistic
		}, 0)
	first <- firstSimulationsRecorder(firstFile, simulations, seed, min(firstSimulationsChecked, length(shares[[1]])))
	parts <- if (workers == 1) sharesInTurn(shares, statistics, report)
		else if (.Platform$OS.type == "unix")
			forkedShares(shares, statistics, workers, report, function(share) counts$done(shares[[share]][1]))
		else socketShares(shares, statistics, workers, report)
	failed <- Filter(function(part) inherits(part, "try-error"), parts)
	if (length(failed) > 0) stop(conditionMessage(attr(failed[[1]], "condition")), call. = FALSE)
	unname(unlist(parts))
}

#All the bootstrap's responses, drawn from the smaller model in one go from
#the seed: a share of the simulations refitted elsewhere (a worker, a job
#on a cluster) takes its columns from the same draw
simulatedResponses <- function(small, simulations, seed)
{
	set.seed(seed)
	stats::simulate(small, nsim = simulations)
}

#The simulations 1..n split into `count` shares of consecutive numbers
bootstrapShares <- function(simulations, count)
{
	count <- min(simulations, count)
	split(seq_len(simulations), ceiling(seq_len(simulations) * count / simulations))
}

#The likelihood-ratio statistic of both models refitted to one simulated response
simulatedStatistic <- function(large, small, response)
{
	smallRefit <- suppressWarnings(suppressMessages(lme4::refit(small, newresp = response)))
	largeRefit <- suppressWarnings(suppressMessages(lme4::refit(large, newresp = response)))
	2 * (as.numeric(stats::logLik(largeRefit, REML = FALSE)) - as.numeric(stats::logLik(smallRefit, REML = FALSE)))
}

#How far each share running in a worker has come: the worker writes the
#simulations it has done into a file of its share (named by its first
#simulation) in a folder of its own, which this R reads; nothing when off
shareCounts <- function(on)
{
	if (!on) return(list(count = function(share, done) NULL, done = function(share) 0L, remove = function() NULL))
	folder <- tempfile("bootstrap-counts")
	dir.create(folder)
	file <- function(share) file.path(folder, share)
	list(count = function(share, done) try(writeLines(as.character(done), file(share)), silent = TRUE),
		done = function(share)
		{
			done <- suppressWarnings(as.integer(tryCatch(readLines(file(share), n = 1), error = function(e) NA)))
			if (length(done) == 1 && !is.na(done)) done else 0L
		},
		remove = function() unlink(folder, recursive = TRUE))
}

#Says how many of the simulations are done: "done total" written over the
#progress file, which the program reads while R runs; nothing without a file
progressReport <- function(progressFile, simulations)
{
	if (is.null(progressFile)) return(function(done) invisible(NULL))
	function(done) invisible(try(writeLines(sprintf("%d %d", as.integer(done), as.integer(simulations)),
		progressFile), silent = TRUE))
}

#The shares one after the other in this R, the simulations done reported after each
sharesInTurn <- function(shares, statistics, report = function(done) NULL)
{
	parts <- vector("list", length(shares))
	for (i in seq_along(shares))
	{
		parts[[i]] <- statistics(shares[[i]])
		report(sum(lengths(shares[seq_len(i)])))
	}
	parts
}

#Each share in a forked worker of its own, a new one started as soon as one
#ends, at most `workers` at once; the simulations done are reported as each
#share comes back and, with those of the running shares (`partial` of a
#share's number), at least once a second while they run. A worker's error
#comes back as its share ("try-error").
forkedShares <- function(shares, statistics, workers, report = function(done) NULL, partial = function(share) 0L)
{
	parts <- vector("list", length(shares))
	running <- list()
	nextShare <- 1L
	done <- 0L
	reported <- 0L
	while (nextShare <= length(shares) || length(running) > 0)
	{
		while (length(running) < workers && nextShare <= length(shares))
		{
			job <- parallel::mcparallel(statistics(shares[[nextShare]]))
			running[[as.character(job$pid)]] <- list(job = job, share = nextShare)
			nextShare <- nextShare + 1L
		}
		back <- suppressWarnings(parallel::mccollect(lapply(running, `[[`, "job"), wait = FALSE, timeout = 1))
		for (pid in names(back))
		{
			share <- running[[pid]]$share
			parts[share] <- list(if (is.null(back[[pid]])) workerLost() else back[[pid]])
			running[[pid]] <- NULL
			done <- done + length(shares[[share]])
		}
		counted <- done + sum(vapply(running, function(job) as.integer(partial(job$share)), 0L))
		if (counted > reported) report(counted)
		reported <- max(reported, counted)
	}
	parts
}

#A share whose worker ended without its result, as a worker's error
workerLost <- function()
	structure("", class = "try-error", condition = simpleError("a worker of the bootstrap ended without its result"))

#In rounds of one share per worker, the simulations done reported after each
socketShares <- function(shares, statistics, workers, report = function(done) NULL)
{
	cluster <- parallel::makePSOCKcluster(workers)
	on.exit(parallel::stopCluster(cluster))
	parallel::clusterEvalQ(cluster, suppressPackageStartupMessages(library(lme4)))
	parts <- list()
	for (round in split(seq_along(shares), ceiling(seq_along(shares) / workers)))
	{
		parts <- c(parts, parallel::clusterApplyLB(cluster, shares[round], statistics))
		report(sum(lengths(shares[seq_len(max(round))])))
	}
	parts
}

#The observed statistic and the p value, from pbkrtest's PBmodcomp given
#the statistics simulated here (ref): p = (1 + simulated statistics above the
#observed one) / (1 + simulated statistics above 0). PBmodcomp takes the
#observed statistic from both models fitted again from their calls, where
#their formulas were made (the script's data)
bootstrapResult <- function(large, small, reference)
{
	test <- pbkrtest::PBmodcomp(large, small, ref = reference)$test
	list(observed = test["PBtest", "stat"], p = test["PBtest", "p.value"])
}

#On a cluster (`cluster` not NULL) the statistics come from its jobs' shares
bootstrapTest <- function(large, small, simulations, seed, workers = bootstrapWorkers(), progressFile = NULL,
	cluster = NULL, firstFile = NULL)
{
	if (!is.null(cluster)) return(clusterBootstrapTest(large, small, simulations, seed, cluster))
	writeLines(sprintf("#The bootstrap's %d simulations are shared among %d worker%s", simulations,
		as.integer(workers), if (workers == 1) "" else "s"))
	reference <- bootstrapStatistics(large, small, simulations, seed, workers, progressFile, firstFile)
	bootstrapText(large, small, reference, simulations, seed)
}

#The bootstrap's line from the simulated statistics; what `more` makes of
#the p value is said last
bootstrapText <- function(large, small, reference, simulations, seed, more = function(p) "")
{
	result <- bootstrapResult(large, small, reference)
	atLimit <- if (!any(reference[reference > 0] > result$observed))
		"; no simulated statistic reached the observed one, so the p value is at that limit" else ""
	sprintf(paste0("LRT = %s, %s (%d simulations, seed %d; the smallest p value %d simulations can show",
		" is 1/(%d + 1) = %s%s)"), format(signif(result$observed, 5)), pText(result$p), simulations, seed, simulations,
		simulations, format(signif(1 / (simulations + 1), 3)), paste0(atLimit, more(result$p)))
}

#The first simulations of a bootstrap, kept for a cluster folder: their
#statistics as one process of the desktop computed them (a fit's last digits
#can depend on the process, and the merge says how far the shares' lie from
#them), the seconds a simulation took and the process's peak memory (from
#which Pelvox asks the cluster for time and memory)

#How many first simulations are recorded: enough to time a refit without
#the first one's start alone, few enough for a short run before the folder
firstSimulationsChecked <- 3L

#A function to call with each simulation's number and statistic as it is
#done: it keeps the first `checked` ones done in this process in turn and
#then writes them to `file` with the seconds a simulation took since it was
#made; nothing when `file` is NULL. A forked worker that does not start at
#simulation 1 records nothing
firstSimulationsRecorder <- function(file, simulations, seed, checked = firstSimulationsChecked, before = NA)
{
	if (is.null(file) || checked < 1) return(function(simulation, statistic) invisible(NULL))
	start <- proc.time()[["elapsed"]]
	statistics <- numeric(0)
	function(simulation, statistic)
	{
		if (simulation != length(statistics) + 1L || simulation > checked) return(invisible(NULL))
		statistics <<- c(statistics, statistic)
		if (simulation == checked)
			writeFirstSimulations(file, list(simulations = simulations, seed = seed, statistics = statistics,
				seconds = (proc.time()[["elapsed"]] - start) / checked, megabytes = peakMegabytes(), before = before))
		invisible(NULL)
	}
}

#The peak memory of this process in MB: the kernel's high-water mark of its
#resident memory (Linux, VmHWM), else R's own heap at its largest and 100 MB
#for R itself
peakMegabytes <- function(status = "/proc/self/status")
{
	lines <- tryCatch(suppressWarnings(readLines(status)), error = function(e) character(0))
	peak <- grep("^VmHWM:", lines, value = TRUE)
	if (length(peak) == 1) return(as.numeric(gsub("[^0-9]", "", peak)) / 1024)
	sum(gc()[, 6]) + 100
}

#The record as lines "name value" and one "statistic" line each (17 digits,
#read back exactly); written under another name first, so that a process
#ended meanwhile leaves no half file
writeFirstSimulations <- function(file, record)
{
	lines <- c("#The first simulations of Pelvox's bootstrap, as one process computed them",
		sprintf("simulations %d", as.integer(record$simulations)), sprintf("seed %d", as.integer(record$seed)),
		sprintf("seconds-per-simulation %.6g", record$seconds), sprintf("peak-megabytes %.6g", record$megabytes),
		if (!is.na(record$before)) sprintf("seconds-before-bootstrap %.6g", record$before),
		sprintf("statistic %.17g", record$statistics))
	try({
		writeLines(lines, paste0(file, ".part"))
		file.rename(paste0(file, ".part"), file)
	}, silent = TRUE)
}

#A record as list(simulations, seed, seconds, megabytes, statistics); no
#statistics when there is none
readFirstSimulations <- function(file)
{
	if (is.null(file) || !file.exists(file)) return(list(statistics = numeric(0)))
	lines <- readLines(file)
	value <- function(name)
	{
		found <- grep(paste0("^", name, " "), lines, value = TRUE)
		suppressWarnings(as.numeric(sub(paste0("^", name, " "), "", found)))
	}
	list(simulations = value("simulations"), seed = value("seed"), seconds = value("seconds-per-simulation"),
		megabytes = value("peak-megabytes"), statistics = value("statistic"))
}

#Nakagawa's marginal and conditional R-squared and the ICC of each random
#factor (named by it), from performance, with performance's warnings as
#remarks; NA and no ICC where none is defined. The report's table of both
#models takes these values, the Comparison file their line
fitMeasureValues <- function(fit)
{
	caught <- character(0)
	keep <- function(w)
	{
		caught <<- c(caught, gsub("\\s+", " ", trimws(conditionMessage(w))))
		invokeRestart("muffleWarning")
	}
	r2 <- withCallingHandlers(tryCatch(performance::r2(fit), error = function(e) NULL), warning = keep)
	icc <- withCallingHandlers(tryCatch(performance::icc(fit, by_group = TRUE), error = function(e) NULL),
		warning = keep)
	r2Defined <- is.list(r2) && !is.null(r2$R2_marginal) && !anyNA(c(r2$R2_marginal, r2$R2_conditional))
	iccDefined <- is.data.frame(icc) && nrow(icc) > 0 && !anyNA(icc$ICC)
	list(r2Marginal = if (r2Defined) unname(r2$R2_marginal) else NA_real_,
		r2Conditional = if (r2Defined) unname(r2$R2_conditional) else NA_real_,
		icc = if (iccDefined) stats::setNames(icc$ICC, icc$Group) else numeric(0), remarks = unique(caught))
}

#A model's R-squared and ICC line of the Comparison
fitMeasuresText <- function(values, label, heading)
{
	r2Text <- if (is.na(values$r2Marginal)) "no R-squared is defined for this model (performance::r2 gives none)"
	else sprintf("marginal R-squared %.3f, conditional R-squared %.3f", values$r2Marginal, values$r2Conditional)
	iccText <- if (length(values$icc) == 0) "no ICC is defined for this model"
	else paste(sprintf("ICC of %s %.3f", names(values$icc), values$icc), collapse = ", ")
	notes <- if (length(values$remarks) > 0) paste0(" (performance: ", paste(values$remarks, collapse = " "), ")")
	else ""
	sprintf("%s, %s: %s; %s%s.", heading, label, r2Text, iccText, notes)
}

#A model's R-squared and ICC line from its fit
fitMeasures <- function(fit, label, heading) fitMeasuresText(fitMeasureValues(fit), label, heading)

#The report of a comparison: its results as blocks (the headline, notes,
#headings, tables and images), written as the Results window's content file
#and as one self-contained page to open in a browser. A block is a list with
#a type: list(type = "headline", text =), list(type = "note", text =),
#list(type = "heading", text =), list(type = "table", caption =, header =,
#rows = <list of character vectors>), list(type = "image", file =, caption =).
#Every number is formatted here as a paper prints it (APA): p with three
#decimals and no leading zero, other statistics with two decimals, values
#that cannot exceed 1 without the leading zero, "-" as the minus sign (so a
#pasted number stays a number in a spreadsheet) and thousands grouped with
#commas from 10,000 on. The script is ASCII: other characters are escapes.

#".038", "< .001", "> .999"; NA gives ""
formatP <- function(p)
{
	p <- as.numeric(p)
	text <- sub("^0[.]", ".", sprintf("%.3f", p))
	text[!is.na(p) & p < .001] <- "< .001"
	text[!is.na(p) & p >= .9995] <- "> .999"
	text[is.na(p)] <- ""
	text
}

#"p = .038", "p < .001"
pPhrase <- function(p)
{
	text <- formatP(p)
	ifelse(grepl("^[<>]", text), paste("p", text), paste("p =", text))
}

#Fixed decimals; "-" for a value below zero that does not round to zero;
#without the leading zero for proportions; NA gives ""
formatNumber <- function(x, digits = 2, leadingZero = TRUE)
{
	x <- as.numeric(x)
	rounded <- round(x, digits)
	magnitude <- abs(rounded)
	grouped <- !is.na(magnitude) & magnitude >= 1e4
	text <- formatC(magnitude, format = "f", digits = digits)
	text[grouped] <- formatC(magnitude[grouped], format = "f", digits = digits, big.mark = ",")
	if (!leadingZero) text <- sub("^0[.]", ".", text)
	text <- paste0(ifelse(!is.na(rounded) & rounded < 0, "-", ""), text)
	text[is.na(x)] <- ""
	text
}

chiSquaredSign <- "\u03c7\u00b2"

#A label as a sentence starts with it ("Model A") and within one ("model A")
sentenceStart <- function(label) paste0(toupper(substring(label, 1, 1)), substring(label, 2))
withinSentence <- function(label) sub("^Model ", "model ", label)

#The labels of anova's rows, which lme4 names after the fits' variables
#(lmm.model_1, lmm.model_2) or after model.names ("Model A"); a name it
#cannot place stays as it is
anovaRowLabels <- function(rowNames, labels)
{
	if (all(rowNames %in% labels)) return(rowNames)
	number <- suppressWarnings(as.integer(sub("^.*_([0-9]+)$", "\\1", rowNames)))
	letter <- match(sub("^.* ([A-Z])$", "\\1", rowNames), LETTERS)
	index <- ifelse(is.na(number), letter, number)
	ifelse(!is.na(index) & index <= length(labels), labels[pmin(index, length(labels))], rowNames)
}

#anova's table as one row per model, in anova's order (the smaller model
#first). lme4 before 1.1-22 names the parameters "Df" and the test's degrees
#of freedom "Chi Df"
comparisonRows <- function(lrtTable, labels)
{
	oldNames <- "Chi Df" %in% colnames(lrtTable)
	data.frame(label = anovaRowLabels(rownames(lrtTable), labels),
		parameters = lrtTable[[if (oldNames) "Df" else "npar"]], logLik = lrtTable$logLik, AIC = lrtTable$AIC,
		BIC = lrtTable$BIC, chisq = lrtTable$Chisq, df = lrtTable[[if (oldNames) "Chi Df" else "Df"]],
		p = lrtTable[["Pr(>Chisq)"]], stringsAsFactors = FALSE)
}

#The answer in a paper's words: the larger model (anova's second row) against
#the smaller by the likelihood-ratio test, or, when the test does not apply,
#the model with the smaller AIC
comparisonHeadline <- function(rows, nested, alpha = .05)
{
	smaller <- rows[1, ]
	larger <- rows[2, ]
	if (!nested)
		return(paste("The models are not nested, so the likelihood-ratio test does not apply:", smallerAicText(rows)))
	if (is.na(larger$p))
		return(paste("The likelihood-ratio test gives no p value, since both models have the same number of",
			"parameters:", smallerAicText(rows)))
	verb <- if (larger$p < alpha) "fits better than" else "does not fit better than"
	sprintf("%s %s %s: %s(%s) = %s, %s", sentenceStart(larger$label), verb, withinSentence(smaller$label),
		chiSquaredSign, formatNumber(larger$df, 0), formatNumber(larger$chisq), pPhrase(larger$p))
}

#Which model has the smaller AIC, in words
smallerAicText <- function(rows)
{
	aic <- formatNumber(rows$AIC)
	if (aic[1] == aic[2]) return(sprintf("both models have an AIC of %s", aic[1]))
	best <- which.min(rows$AIC)
	sprintf("%s has the smaller AIC (%s against %s)", withinSentence(rows$label[best]), aic[best], aic[3 - best])
}

#Each model's R-squared and ICC as fitMeasureValues (smallsample.R) gives
#them: a list per model, in the order of the labels, of r2Marginal,
#r2Conditional and icc (named by random factor); a data frame with a row per
#model and those columns is taken too
fitStatisticsList <- function(fitStatistics, count)
{
	if (is.null(fitStatistics)) return(NULL)
	if (is.data.frame(fitStatistics))
		fitStatistics <- lapply(seq_len(nrow(fitStatistics)), function(i) as.list(fitStatistics[i, , drop = FALSE]))
	if (length(fitStatistics) != count) return(NULL)
	fitStatistics
}

#The columns of R-squared and ICC: a column where any model has a value;
#an ICC per random factor ("ICC (participant)"), or one "ICC" when unnamed
fitColumns <- function(statistics)
{
	if (is.null(statistics)) return(list())
	proportion <- function(name) vapply(statistics, function(s)
		if (is.null(s[[name]])) "" else formatNumber(s[[name]][1], leadingZero = FALSE), "")
	columns <- list()
	columns[["R\u00b2 marginal"]] <- proportion("r2Marginal")
	columns[["R\u00b2 conditional"]] <- proportion("r2Conditional")
	iccs <- lapply(statistics, function(s) if (is.null(s$icc)) numeric(0) else unlist(s$icc))
	groups <- unique(unlist(lapply(iccs, function(icc) if (is.null(names(icc))) rep("", length(icc)) else names(icc))))
	for (group in groups)
	{
		title <- if (group == "") "ICC" else sprintf("ICC (%s)", group)
		columns[[title]] <- vapply(iccs, function(icc)
		{
			value <- if (group == "" && is.null(names(icc))) icc[1] else icc[group]
			if (length(value) == 0) "" else formatNumber(value, leadingZero = FALSE)
		}, "")
	}
	Filter(function(column) any(column != ""), columns)
}

#The table of both models, model by model in the labels' order
bothModelsTable <- function(rows, labels, fitStatistics = NULL)
{
	order <- match(labels, rows$label)
	if (anyNA(order)) order <- seq_len(nrow(rows))
	rows <- rows[order, ]
	columns <- c(list(Model = rows$label, Parameters = formatNumber(rows$parameters, 0),
		`Log-likelihood` = formatNumber(rows$logLik), AIC = formatNumber(rows$AIC), BIC = formatNumber(rows$BIC)),
		fitColumns(fitStatisticsList(fitStatistics, nrow(rows))))
	list(type = "table", caption = "Both models", header = names(columns),
		rows = lapply(seq_len(nrow(rows)), function(i) unname(vapply(columns, `[`, "", i))))
}

#What performance said of a model's R-squared or ICC, beside the table's values
fitRemarks <- function(statistics, labels)
{
	if (is.null(statistics)) return(character(0))
	remarks <- mapply(function(s, label) if (length(s$remarks) == 0) "" else
		sprintf("R-squared and ICC of %s (performance): %s", withinSentence(label), paste(s$remarks, collapse = " ")),
		statistics, labels)
	unname(remarks[remarks != ""])
}

#The blocks of the comparison itself: the headline, the small-sample line,
#the notes, each model's R-squared and ICC line (when fitStatistics puts
#those values into the table instead: only what performance remarked on
#them) and the table of both models
comparisonBlocks <- function(lrtTable, labels = c("Model A", "Model B"), nested = TRUE, notes = character(0),
	fitLines = NULL, smallSampleLine = NULL, fitStatistics = NULL, alpha = .05)
{
	rows <- comparisonRows(lrtTable, labels)
	statistics <- fitStatisticsList(fitStatistics, nrow(rows))
	paragraphs <- c(smallSampleLine, notes, if (is.null(statistics)) fitLines else fitRemarks(statistics, labels))
	c(list(list(type = "headline", text = comparisonHeadline(rows, nested, alpha))),
		lapply(paragraphs[!is.na(paragraphs) & paragraphs != ""], function(text) list(type = "note", text = text)),
		list(bothModelsTable(rows, labels, fitStatistics)))
}

#R's and lme4's versions, for the page's details
reportVersions <- function()
	sprintf("R %s, lme4 %s", getRversion(), utils::packageDescription("lme4", fields = "Version"))

#"Pelvox comparison 3: data.csv"
reportTitle <- function(comparison, dataFile)
	sprintf("Pelvox comparison %d: %s", as.integer(comparison), basename(dataFile))

#The headline first, then the blocks in their order; a table's rows as long
#as its header, NA cells empty
inReportOrder <- function(blocks)
{
	blocks <- Filter(function(block) is.list(block) && !is.null(block$type), blocks)
	headline <- vapply(blocks, function(block) identical(block$type, "headline"), TRUE)
	lapply(c(blocks[headline], blocks[!headline]), function(block)
	{
		if (!identical(block$type, "table")) return(block)
		block$header <- cellTexts(block$header)
		block$rows <- lapply(block$rows, function(row) cellTexts(row)[seq_along(block$header)])
		block$rows <- lapply(block$rows, function(row) ifelse(is.na(row), "", row))
		block
	})
}

#Cells as UTF-8 text, NA as ""
cellTexts <- function(cells)
{
	text <- as.character(unlist(cells))
	text[is.na(text)] <- ""
	enc2utf8(text)
}

#Text as UTF-8 bytes with "\n" line ends, whatever R's locale
writeUtf8 <- function(lines, file)
	writeBin(charToRaw(paste0(paste(enc2utf8(lines), collapse = "\n"), "\n")), file)

#The Results window's content file: a version line, then one record per line,
#fields separated by tabs; a tab, CR or LF inside a field becomes a space
reportField <- function(text) gsub("[\t\r\n]", " ", cellTexts(text))

#One record of the content file: its type, then its fields
reportRecord <- function(type, ...) paste(c(type, reportField(c(...))), collapse = "\t")

#A text a block may leave out, as ""
textOf <- function(text) if (length(text) == 0) "" else paste(cellTexts(text), collapse = " ")

#A block as the content file's records
blockRecords <- function(block)
{
	switch(block$type,
		headline = , note = , heading = reportRecord(block$type, textOf(block$text)),
		table = c(reportRecord("table", textOf(block$caption)), reportRecord("row", block$header),
			vapply(block$rows, function(row) reportRecord("row", row), ""), "end"),
		image = reportRecord("image", basename(textOf(block$file)), textOf(block$caption)),
		character(0))
}

#Writes the Results window's content file
writeReportBlocks <- function(blocks, file)
{
	writeUtf8(c(reportRecord("pelvox-report", "1"), unlist(lapply(inReportOrder(blocks), blockRecords))), file)
	invisible(file)
}

#The report page. Every text is escaped, so a column title that looks like
#markup is shown as text; the page allows no script at all besides
htmlEscape <- function(text)
{
	text <- cellTexts(text)
	text <- gsub("&", "&amp;", text, fixed = TRUE)
	text <- gsub("<", "&lt;", text, fixed = TRUE)
	text <- gsub(">", "&gt;", text, fixed = TRUE)
	text <- gsub("\"", "&quot;", text, fixed = TRUE)
	gsub("'", "&#39;", text, fixed = TRUE)
}

#Base64 of bytes (RFC 4648), three bytes to four characters at a time
base64Encode <- function(bytes)
{
	if (length(bytes) == 0) return("")
	alphabet <- c(LETTERS, letters, 0:9, "+", "/")
	padding <- (3 - length(bytes) %% 3) %% 3
	triples <- matrix(as.integer(c(bytes, as.raw(rep(0L, padding)))), nrow = 3)
	whole <- triples[1, ] * 65536L + triples[2, ] * 256L + triples[3, ]
	characters <- alphabet[as.vector(rbind(whole %/% 262144L, whole %/% 4096L %% 64L, whole %/% 64L %% 64L,
		whole %% 64L)) + 1L]
	if (padding > 0) characters[length(characters) - seq_len(padding) + 1L] <- "="
	paste(characters, collapse = "")
}

#A PNG file as a data: address for the page, NULL when it cannot be read
pngDataUri <- function(file)
{
	bytes <- tryCatch(readBin(file, "raw", file.info(file)$size), error = function(e) raw(0), warning = function(w) raw(0))
	if (length(bytes) == 0) return(NULL)
	paste0("data:image/png;base64,", base64Encode(bytes))
}

#Tables as a journal sets them: rules above and below the header and below
#the last row, no others; numbers right-aligned. The styles are inline, so the
#table keeps them when pasted into a word processor
tableRule <- "1px solid #000"
#The inline style of a table cell: its alignment and rules
cellStyle <- function(align, top = FALSE, bottom = FALSE)
	sprintf("padding:3pt 7pt;text-align:%s;vertical-align:top;white-space:nowrap;%s%s", align,
		if (top) paste0("border-top:", tableRule, ";") else "", if (bottom) paste0("border-bottom:", tableRule, ";") else "")

#Numbers, bounds ("< .001") and intervals ("[0.12, 0.50]")
looksNumeric <- function(cells)
	any(cells != "") && all(grepl("^[][()<>=+ .,;%0-9-]*[0-9][][()<>=+ .,;%0-9-]*$", cells[cells != ""]))

#A table block as HTML: caption, header and rows
tableHtml <- function(block)
{
	columns <- seq_along(block$header)
	numeric <- vapply(columns, function(j) looksNumeric(vapply(block$rows, `[`, "", j)), TRUE)
	align <- ifelse(numeric, "right", "left")
	header <- paste0("<tr>", paste0(sprintf("<th style=\"%s\">%s</th>", vapply(columns, function(j)
		paste0(cellStyle(align[j], top = TRUE, bottom = TRUE), "font-weight:normal;font-style:italic;"), ""),
		htmlEscape(block$header)), collapse = ""), "</tr>")
	last <- length(block$rows)
	rows <- vapply(seq_along(block$rows), function(i)
		paste0("<tr>", paste0(sprintf("<td style=\"%s\">%s</td>", vapply(columns, function(j)
			cellStyle(align[j], bottom = i == last), ""), htmlEscape(block$rows[[i]])), collapse = ""), "</tr>"), "")
	c(if (textOf(block$caption) != "")
		sprintf("<p style=\"margin:1.2em 0 .3em\"><i>%s</i></p>", htmlEscape(textOf(block$caption))),
		"<table style=\"border-collapse:collapse;margin:0 0 1.2em\">", "<thead>", header, "</thead>", "<tbody>", rows,
		"</tbody>", "</table>")
}

#A text block (headline, note, heading, table) as HTML
textBlockHtml <- function(block)
	switch(block$type,
		headline = sprintf("<p style=\"font-size:1.15em\"><strong>%s</strong></p>", htmlEscape(textOf(block$text))),
		note = sprintf("<p>%s</p>", htmlEscape(textOf(block$text))),
		heading = sprintf("<h2>%s</h2>", htmlEscape(textOf(block$text))),
		table = tableHtml(block),
		character(0))

#An image block as a figure with its caption and embedded picture
figureHtml <- function(block)
{
	uri <- pngDataUri(textOf(block$file))
	caption <- sprintf("<figcaption>%s</figcaption>", htmlEscape(textOf(block$caption)))
	image <- if (is.null(uri))
		sprintf("<p>(The image %s could not be read.)</p>", htmlEscape(basename(textOf(block$file))))
		else sprintf("<img src=\"%s\" alt=\"%s\">", uri, htmlEscape(textOf(block$caption)))
	c("<figure>", caption, image, "</figure>")
}

#The blocks in sections, each begun by a heading (the first maybe by none)
reportSections <- function(blocks)
{
	starts <- cumsum(vapply(blocks, function(block) identical(block$type, "heading"), TRUE))
	unname(split(blocks, starts))
}

#Whether a block is an image
isImage <- function(block) identical(block$type, "image")

#What is copied as the report: the text blocks, a heading only where its
#section holds more than images
copyHtml <- function(sections)
	unlist(lapply(sections, function(section)
	{
		text <- Filter(Negate(isImage), section)
		if (all(vapply(text, function(block) identical(block$type, "heading"), TRUE))) return(character(0))
		unlist(lapply(text, textBlockHtml))
	}))

#The figures after the text, as in a manuscript, under their sections' headings
figuresHtml <- function(sections)
{
	figures <- unlist(lapply(sections, function(section)
	{
		images <- Filter(isImage, section)
		if (length(images) == 0) return(character(0))
		heading <- Filter(function(block) identical(block$type, "heading"), section)
		c(if (length(heading) > 0) sprintf("<h3>%s</h3>", htmlEscape(heading[[1]]$text)),
			unlist(lapply(images, figureHtml)))
	}))
	if (length(figures) == 0) return(character(0))
	c("<section class=\"figures\">", "<h2>Figures</h2>", figures, "</section>")
}

#The page's details: the formulas, rows, versions, script and data file
detailsHtml <- function(details)
{
	item <- function(term, value) if (length(value) == 0 || all(value == ""))
		character(0) else sprintf("<dt>%s</dt><dd>%s</dd>", htmlEscape(term), paste(value, collapse = " "))
	formulas <- details$formulas
	if (length(formulas) > 0 && !is.character(formulas))
		formulas <- vapply(formulas, function(f) paste(deparse(f, width.cutoff = 500L), collapse = " "), "")
	c("<section class=\"details\">", "<h2>Details</h2>", "<dl>",
		if (length(formulas) > 0) unlist(mapply(function(label, formula) item(label, sprintf("<code>%s</code>",
			htmlEscape(formula))), names(formulas), unname(formulas), SIMPLIFY = FALSE)),
		item("Rows", htmlEscape(details$rows)), item("Versions", htmlEscape(details$versions)),
		item("Script", htmlEscape(details$script)), item("Data file", htmlEscape(details$dataFile)),
		"</dl>", "</section>")
}

reportStyle <- c("<style>",
	"body{margin:0;background:#fff;color:#111;font:16px/1.5 Georgia,'Times New Roman',serif}",
	"main{max-width:50em;margin:2em auto;padding:0 1.5em}",
	"h1,h2,h3{font-family:'Helvetica Neue',Arial,sans-serif;line-height:1.25}",
	"h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}h3{font-size:1em}",
	"table{font-size:.95em;font-variant-numeric:tabular-nums}",
	"img{max-width:100%;height:auto}figure{margin:1em 0 2em}figcaption{font-style:italic;margin-bottom:.4em}",
	"dt{font-weight:bold}dd{margin:0 0 .6em 1.5em}code{font:.9em/1.4 monospace;overflow-wrap:anywhere}",
	"</style>")

#The page: title, the copied fragment between <!--copy--> and <!--/copy-->
#(headline, notes, headings, tables; no images), the figures and the details.
#details: title, formulas (named by model), rows, versions, script, dataFile
writeReportPage <- function(blocks, file, details = list())
{
	sections <- reportSections(inReportOrder(blocks))
	title <- if (is.null(details$title)) paste("Pelvox comparison:", basename(as.character(details$dataFile)))
		else details$title
	page <- c("<!DOCTYPE html>", "<html lang=\"en\">", "<head>", "<meta charset=\"utf-8\">",
		paste0("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:;",
			" style-src 'unsafe-inline'\">"),
		"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
		sprintf("<title>%s</title>", htmlEscape(title)), reportStyle, "</head>", "<body>", "<main>",
		sprintf("<h1>%s</h1>", htmlEscape(title)), "<!--copy-->", copyHtml(sections), "<!--/copy-->",
		figuresHtml(sections), detailsHtml(details), "</main>", "</body>", "</html>")
	writeUtf8(page, file)
	invisible(file)
}

#The report's parts: made side by side where R can fork, each part's blocks or
#the note that it failed, its warnings, and the report's files written

#The report's parts: each part's blocks, or, should it fail, a note saying
#so; its lines for the warnings ride along as the blocks' "warnings"
reportPart <- function(what, blocks)
{
	tryCatch(blocks, error = function(e)
	{
		text <- sprintf("The report's %s could not be made: %s", what, conditionMessage(e))
		structure(list(list(type = "note", text = text)), warnings = paste("report", text, sep = ";"))
	})
}

#The lines for the warnings a report part carries
partWarnings <- function(blocks) attr(blocks, "warnings")

#The report's functions run once in a script: R's compiler would take longer
#to compile them on their first call (some 0.2 s) than they take to run, so
#they run as they are; the compiler's level is put back afterwards
withoutCompiling <- function(code)
{
	level <- compiler::enableJIT(0)
	on.exit(compiler::enableJIT(level))
	code
}

#The report's parts, each a function giving its blocks, made side by side
#where R can fork (as the models' fits are, and unless PELVOX_SIDE_BY_SIDE is
#"never"): the first here, each other in a forked R process; a part whose
#process ends without its blocks is made here after all. In their order,
#each through reportPart (named by the list's names)
reportPartsSideBySide <- function(parts, setting = "")
{
	made <- function(i) reportPart(names(parts)[i], parts[[i]]())
	if (!canForkParts(setting)) return(lapply(seq_along(parts), made))
	jobs <- lapply(seq_along(parts)[-1], function(i)
		tryCatch(parallel::mcparallel(made(i), mc.set.seed = FALSE), error = function(e) NULL))
	first <- made(1)
	others <- lapply(seq_along(jobs), function(j)
	{
		back <- if (is.null(jobs[[j]])) NULL else suppressWarnings(parallel::mccollect(jobs[[j]]))[[1]]
		if (is.list(back) && !inherits(back, "try-error")) back else made(j + 1)
	})
	c(list(first), others)
}

#Whether the report's parts can be made in forked R processes
canForkParts <- function(setting)
	.Platform$OS.type == "unix" && !(.Platform$GUI %in% c("RStudio", "AQUA")) && setting != "never" &&
		isTRUE(parallel::detectCores() > 1)

#The small-sample paragraphs as the report takes them: the test's line, each
#model's R-squared and ICC line, and the others (why the test)
smallSampleReportParts <- function(paragraphs, choice)
{
	if (is.null(choice) || length(paragraphs) == 0) return(list(line = NULL, fitLines = NULL, others = character(0)))
	fit <- startsWith(paragraphs, choice$headings[["fit"]])
	list(line = paragraphs[1], fitLines = paragraphs[fit], others = paragraphs[-c(1, which(fit))])
}

#A formula as one line of text
formulaText <- function(formula) paste(trimws(deparse(formula, width.cutoff = 500)), collapse = " ")

#The report's line on the rows used and left out
reportRowsText <- function(used, leftOut)
	if (is.null(leftOut)) sprintf("Both models were fitted to all %d rows of the data file.", used) else leftOut

#Writes the content file and the page; the lines for the warnings should
#either fail
writeReport <- function(blocks, reportFile, pageFile, details)
{
	failed <- character(0)
	for (write in list(function() writeReportBlocks(blocks, reportFile),
		function() writeReportPage(blocks, pageFile, details)))
		failed <- c(failed, tryCatch({ write(); NULL }, error = function(e)
			paste("report", paste("the report could not be written:", conditionMessage(e)), sep = ";")))
	failed
}

#The effects of what the two models test, for the report: each fixed term in
#which the models differ (model A's terms when none differs), from the fit of
#the model that has it. Estimates with 95% Wald intervals per unit of the
#data file's columns, odds or rate ratios where the link gives them, for a
#factor its estimated marginal means on the response's scale (emmeans) with
#Holm-adjusted pairwise contrasts, for a covariate its fitted line; the plots
#as PNG images. The numbers are computed here and formatted by the report's
#formatNumber and formatP.

#The fixed terms of a formula; a term's key is its variables in sorted order,
#so that a:b and b:a are one term
fixedTermLabels <- function(formula) attr(stats::terms(lme4::nobars(formula)), "term.labels")

#A term's variables in sorted order, joined by ":"
termKey <- function(labels)
	vapply(labels, function(label) paste(sort(all.vars(str2lang(label))), collapse = ":"), "", USE.NAMES = FALSE)

#The terms to show, each with the model (1 or 2) whose fit gives it
testedTerms <- function(formulas)
{
	a <- fixedTermLabels(formulas[[1]])
	b <- fixedTermLabels(formulas[[2]])
	onlyA <- a[!(termKey(a) %in% termKey(b))]
	onlyB <- b[!(termKey(b) %in% termKey(a))]
	if (length(onlyA) + length(onlyB) == 0) onlyA <- a
	data.frame(term = c(onlyA, onlyB), model = rep(1:2, c(length(onlyA), length(onlyB))),
		stringsAsFactors = FALSE)
}

#What a fit's link makes of its estimates: the ratio exp(B) gives ("odds",
#"rate" or NA) and the scale its means are on
linkOf <- function(fit) stats::family(fit)$link

#The ratio exp(B) gives under the fit's link, NA for none
ratioKind <- function(fit)
	switch(linkOf(fit), logit = "Odds ratio", log = "Rate ratio", NA_character_)

#The scale of the fit's means: probability, rate or mean
meanScale <- function(fit)
{
	family <- stats::family(fit)$family
	if (family == "binomial") return("Probability")
	if (family == "poisson" || startsWith(family, "Negative Binomial")) return("Rate")
	"Mean"
}

#The variables of a term that the fit holds as factors, and the others
#(covariates)
termVariables <- function(fit, term)
{
	variables <- all.vars(str2lang(term))
	frame <- stats::model.frame(fit)
	isFactor <- vapply(variables, function(v) is.factor(frame[[v]]) || is.character(frame[[v]]), TRUE)
	list(factors = variables[isFactor], covariates = variables[!isFactor])
}

#emmeans pastes the names of the variables into R code and into patterns: it
#is given only names of letters, digits, dots, underscores and spaces
emmeansCanName <- function(names) grepl("^[[:alnum:]._ ]+$", names)

#A term or column as the report shows it: R's quotes of a name left out
#(a backtick within a name, which R writes as \`, stays)
nameText <- function(text)
	gsub("\001", "`", gsub("`", "", gsub("\\`", "\001", text, fixed = TRUE), fixed = TRUE), fixed = TRUE)

#The fixed-effect columns of a term, by name
termColumns <- function(fit, term)
{
	design <- lme4::getME(fit, "X")
	labels <- attr(stats::terms(fit, fixed.only = TRUE), "term.labels")
	index <- match(termKey(term), termKey(labels))
	colnames(design)[attr(design, "assign") == index]
}

#The per-unit factor of each fixed effect (scaling.R): 1/divisor for each
#divided covariate of its term
effectMultipliers <- function(fit, columns, divisors)
{
	if (length(divisors) == 0) return(stats::setNames(rep(1, length(columns)), columns))
	fitMultipliers(fit, divisors)[columns]
}

#A term's fixed effects per unit of the file's columns: estimate, standard
#error, the 95% Wald interval (confint(method = "Wald")), z and its p value;
#with a logit or log link the ratio exp(B) and its interval
termCoefficients <- function(fit, term, divisors = numeric(0))
{
	columns <- termColumns(fit, term)
	multiplier <- effectMultipliers(fit, columns, divisors)
	interval <- stats::confint(fit, parm = "beta_", method = "Wald")[columns, , drop = FALSE]
	estimate <- lme4::fixef(fit)[columns]
	se <- sqrt(diag(as.matrix(stats::vcov(fit))))[columns]
	table <- data.frame(name = columns, estimate = estimate * multiplier, se = se * multiplier,
		lower = interval[, 1] * multiplier, upper = interval[, 2] * multiplier, z = estimate / se,
		p = 2 * stats::pnorm(-abs(estimate / se)), stringsAsFactors = FALSE, row.names = NULL)
	if (!is.na(ratioKind(fit)))
	{
		table$ratio <- exp(table$estimate)
		table$ratioLower <- exp(table$lower)
		table$ratioUpper <- exp(table$upper)
	}
	table
}

#emmeans' own grid of a fit, with Wald (asymptotic) degrees of freedom for a
#linear model, so that nothing calls Kenward-Roger on large data
emmeansOf <- function(fit, ...)
	suppressMessages(emmeans::emmeans(fit, ..., lmer.df = "asymptotic"))

#An emmeans summary as a plain table: the grid's columns, then estimate, se,
#lower, upper (and z, p when asked)
emmTable <- function(summary, gridColumns)
{
	estimate <- attr(summary, "estName")
	limits <- attr(summary, "clNames")
	frame <- as.data.frame(summary)
	table <- frame[gridColumns]
	for (column in gridColumns) table[[column]] <- as.character(table[[column]])
	table$estimate <- frame[[estimate]]
	table$se <- frame$SE
	if (!is.null(limits)) {
		table$lower <- frame[[limits[1]]]
		table$upper <- frame[[limits[2]]]
	}
	table
}

#A factor's estimated marginal means on the response's scale at each level
#(of the first factor, within each level of the others), with 95% intervals,
#and all pairwise contrasts within each: on the response's scale (odds or
#rate ratios) for a logit or log link, differences of probabilities for
#probit, differences otherwise; Holm-adjusted p values, unadjusted intervals
factorMeans <- function(fit, factors)
{
	by <- if (length(factors) > 1) factors[-1] else NULL
	means <- emmeansOf(fit, specs = factors[1], by = by, type = "response")
	meanTable <- emmTable(stats::confint(means, level = 0.95), factors)
	pairsOf <- if (identical(linkOf(fit), "probit")) emmeans::regrid(means) else means
	contrasts <- graphics::pairs(pairsOf, adjust = "holm")
	tested <- summary(contrasts, adjust = "holm", type = "response")
	interval <- emmTable(stats::confint(contrasts, adjust = "none", level = 0.95, type = "response"), c("contrast", by))
	interval$statistic <- if (!is.null(tested$z.ratio)) tested$z.ratio else tested$t.ratio
	interval$p <- tested$p.value
	list(means = meanTable, contrasts = interval, scale = meanScale(fit), contrastScale = contrastScale(fit))
}

#What a contrast of the fit's means is: a ratio, a difference in probability or a difference
contrastScale <- function(fit)
{
	ratio <- ratioKind(fit)
	if (!is.na(ratio)) return(ratio)
	if (identical(linkOf(fit), "probit")) "Difference in probability" else "Difference"
}

#The fitted line of a covariate over the data's range, on the response's
#scale with its 95% band (the other terms at their means, factors averaged),
#at each level of a factor when given; x in the file's units
covariateLine <- function(fit, covariate, divisor = 1, by = NULL, points = 60)
{
	values <- stats::model.frame(fit)[[covariate]]
	grid <- stats::setNames(list(seq(min(values), max(values), length.out = points)), covariate)
	line <- emmeansOf(fit, specs = covariate, by = by, at = grid, type = "response")
	table <- emmTable(stats::confint(line, level = 0.95), c(covariate, by))
	table$x <- as.numeric(table[[covariate]]) * divisor
	table
}

#The slope of a covariate at each level of a factor, per unit of the file's
#column (emtrends), on the link's scale; with its ratio for a logit or log link
covariateSlopes <- function(fit, covariate, factor, divisor = 1)
{
	slopes <- suppressMessages(emmeans::emtrends(fit, specs = factor, var = covariate, lmer.df = "asymptotic"))
	table <- emmTable(stats::confint(slopes, level = 0.95), factor)
	for (column in c("estimate", "se", "lower", "upper")) table[[column]] <- table[[column]] / divisor
	if (!is.na(ratioKind(fit)))
	{
		table$ratio <- exp(table$estimate)
		table$ratioLower <- exp(table$lower)
		table$ratioUpper <- exp(table$upper)
	}
	table
}

#Decimals that show two significant digits of the smallest of these values
#(at least two decimals, at most ten)
decimalsFor <- function(values)
{
	values <- abs(values[is.finite(values) & values != 0])
	if (length(values) == 0) return(2)
	min(max(2, 1 - floor(log10(min(values)))), 10)
}

#Numbers as the report's cells, with the same decimals
numberCells <- function(values, decimals = decimalsFor(values))
	vapply(values, function(value) formatNumber(value, decimals), "", USE.NAMES = FALSE)

#Intervals as the report's cells: "[lower, upper]"
intervalCells <- function(lower, upper, decimals)
	sprintf("[%s, %s]", numberCells(lower, decimals), numberCells(upper, decimals))

#A table block of the report from its caption, header and cells (a data frame)
tableBlock <- function(caption, header, cells)
	list(type = "table", caption = caption, header = header,
		rows = lapply(seq_len(nrow(cells)), function(i) unname(unlist(cells[i, ]))))

#The coefficients of a term as a table, each row with decimals of its own
#(each is per unit of its own column)
coefficientsBlock <- function(table, caption, ratioName = NA, nameHeader = "Term")
{
	decimals <- vapply(seq_len(nrow(table)), function(i) decimalsFor(c(table$estimate[i], table$se[i])), 0)
	cells <- data.frame(name = nameText(table$name), stringsAsFactors = FALSE)
	cells$estimate <- mapply(function(x, d) numberCells(x, d), table$estimate, decimals)
	cells$se <- mapply(function(x, d) numberCells(x, d), table$se, decimals)
	cells$interval <- mapply(intervalCells, table$lower, table$upper, decimals)
	header <- c(nameHeader, "Estimate", "SE", "95% CI")
	if (!is.na(ratioName))
	{
		ratioDecimals <- vapply(seq_len(nrow(table)), function(i) decimalsFor(table[["ratio"]][i] * table$se[i]), 0)
		cells$ratio <- mapply(function(x, d) numberCells(x, d), table[["ratio"]], ratioDecimals)
		cells$ratioInterval <- mapply(intervalCells, table$ratioLower, table$ratioUpper, ratioDecimals)
		header <- c(header, ratioName, "95% CI")
	}
	if (!is.null(table[["z"]]))
	{
		cells$z <- numberCells(table[["z"]], 2)
		cells$p <- vapply(table[["p"]], formatP, "")
		header <- c(header, "z", "p")
	}
	tableBlock(caption, header, cells)
}

#A factor's estimated marginal means as a table block
meansBlock <- function(means, factors, scale, caption)
{
	decimals <- decimalsFor(means$se)
	cells <- means[factors]
	cells$estimate <- numberCells(means$estimate, decimals)
	cells$interval <- intervalCells(means$lower, means$upper, decimals)
	tableBlock(caption, c(factors, scale, "95% CI"), cells)
}

#A factor's pairwise contrasts as a table block
contrastsBlock <- function(contrasts, by, scale, caption)
{
	decimals <- decimalsFor(contrasts$se)
	cells <- contrasts[c(by, "contrast")]
	cells$estimate <- numberCells(contrasts$estimate, decimals)
	cells$interval <- intervalCells(contrasts$lower, contrasts$upper, decimals)
	cells$statistic <- numberCells(contrasts$statistic, 2)
	cells$p <- vapply(contrasts$p, formatP, "")
	tableBlock(caption, c(by, "Contrast", scale, "95% CI", "z", "p (Holm)"), cells)
}

#png() reads its file name as a format for page numbers: "%" stands for
#itself doubled
pngDevice <- function(file, resolution, width = 7, height = 5)
	grDevices::png(gsub("%", "%%", file, fixed = TRUE), width = round(width * resolution),
		height = round(height * resolution),
		res = resolution, type = "cairo")

#Means with their interval bars, the first factor along x, a colour per
#level of the next
drawMeans <- function(means, factors, ylab, main)
{
	groups <- if (length(factors) > 1) interaction(means[factors[-1]], sep = ", ", lex.order = TRUE) else
		factor(rep("", nrow(means)))
	levels1 <- unique(means[[factors[1]]])
	groupCount <- nlevels(groups)
	offset <- if (groupCount > 1) (as.integer(groups) - (groupCount + 1) / 2) * 0.5 / groupCount else 0
	x <- match(means[[factors[1]]], levels1) + offset
	palette <- if (groupCount > 1) grDevices::hcl.colors(groupCount, "Dark 3") else "black"
	colours <- palette[as.integer(groups)]
	plot(x, means$estimate, xlim = c(0.5, length(levels1) + 0.5), ylim = range(c(means$lower, means$upper)),
		xaxt = "n", pch = 19, col = colours, xlab = factors[1], ylab = ylab, main = main)
	graphics::axis(1, at = seq_along(levels1), labels = levels1)
	graphics::arrows(x, means$lower, x, means$upper, angle = 90, code = 3, length = 0.05, col = colours)
	if (groupCount > 1)
		graphics::legend("topleft", legend = levels(groups), col = palette, pch = 19,
			title = paste(factors[-1], collapse = ", "),
			bty = "n")
}

#The fitted line with its band, one per level of the factor when given
drawLine <- function(line, by, xlab, ylab, main)
{
	groups <- if (length(by) > 0) factor(line[[by[1]]]) else factor(rep("", nrow(line)))
	colours <- if (nlevels(groups) > 1) grDevices::hcl.colors(nlevels(groups), "Dark 3") else "black"
	plot(range(line$x), range(c(line$lower, line$upper)), type = "n", xlab = xlab, ylab = ylab, main = main)
	for (i in seq_len(nlevels(groups)))
	{
		part <- line[as.integer(groups) == i, ]
		graphics::polygon(c(part$x, rev(part$x)), c(part$lower, rev(part$upper)), border = NA,
			col = grDevices::adjustcolor(colours[i], alpha.f = 0.25))
		graphics::lines(part$x, part$estimate, col = colours[i], lwd = 2)
	}
	if (nlevels(groups) > 1) graphics::legend("topleft", legend = levels(groups), col = colours[seq_len(nlevels(groups))],
		lwd = 2, title = by[1], bty = "n")
}

#The blocks of one term: heading, coefficients, then the means and contrasts
#of its factors or the line of its covariate, with the plot
termBlocks <- function(fit, term, label, divisors, image, resolution, response, emmeansMissing)
{
	variables <- termVariables(fit, term)
	shown <- nameText(term)
	factors <- variables$factors
	covariates <- variables$covariates
	labelText <- sub("^Model ", "model ", label)
	if (length(termColumns(fit, term)) == 0)
		return(list(blocks = list(list(type = "heading", text = sprintf("Effect of %s (%s)", shown, labelText)),
			list(type = "note", text = sprintf(paste("%s has no estimates of %s: lme4 left its columns out of the fit,",
				"since they repeat those of other terms."), label, shown))), image = NULL))
	blocks <- list(list(type = "heading", text = sprintf("Effect of %s (%s)", shown, labelText)),
		coefficientsBlock(termCoefficients(fit, term, divisors), sprintf("Estimates of %s in %s", shown, labelText),
			ratioKind(fit)))
	if (emmeansMissing) return(list(blocks = blocks, image = NULL))
	if (!all(emmeansCanName(c(factors, covariates))))
		return(list(blocks = c(blocks, list(list(type = "note", text = sprintf(paste("The means, contrasts and plot",
			"of %s are left out: a title of its columns holds characters (brackets, quotes, operators) that",
			"emmeans reads as R code or as a pattern. Rename the column in the data file to get them."), shown)))),
			image = NULL))
	scale <- meanScale(fit)
	ylab <- if (scale == "Mean") response else sprintf("%s (%s)", scale, response)
	plotted <- NULL
	if (length(covariates) == 0)
	{
		effect <- factorMeans(fit, factors)
		by <- factors[-1]
		within <- if (length(by) > 0) sprintf(" at each level of %s", paste(by, collapse = " and ")) else ""
		blocks <- c(blocks, list(
			meansBlock(effect$means, factors, effect$scale, sprintf("Estimated marginal means of %s%s (%s)",
				factors[1], within, labelText)),
			contrastsBlock(effect$contrasts, by, effect$contrastScale, sprintf("Pairwise contrasts of %s%s (%s)",
				factors[1], within, labelText))))
		plotted <- function() drawMeans(effect$means, factors, ylab, sprintf("%s: %s", label, shown))
	}
	else if (length(covariates) == 1 && length(factors) <= 1)
	{
		covariate <- covariates[1]
		divisor <- if (covariate %in% names(divisors)) divisors[[covariate]] else 1
		if (length(factors) == 1)
		{
			slopes <- covariateSlopes(fit, covariate, factors, divisor)
			slopes$name <- slopes[[factors]]
			blocks <- c(blocks, list(coefficientsBlock(slopes, sprintf("Slope of %s at each level of %s (%s)",
				covariate, factors, labelText), ratioKind(fit), factors)))
		}
		line <- covariateLine(fit, covariate, divisor, by = if (length(factors) == 1) factors)
		plotted <- function() drawLine(line, factors, covariate, ylab, sprintf("%s: %s", label, shown))
	}
	imageBlock <- NULL
	if (!is.null(plotted))
	{
		pngDevice(image, resolution)
		tryCatch(plotted(), finally = grDevices::dev.off())
		imageBlock <- list(type = "image", file = image, caption = sprintf("%s: the effect of %s, with 95%% intervals",
			label, shown))
	}
	list(blocks = c(blocks, if (!is.null(imageBlock)) list(imageBlock)), image = imageBlock)
}

#The note on how the intervals and the contrasts' p values are made
intervalNote <- function()
	paste("The intervals are 95% Wald intervals: the estimate plus and minus 1.96 standard errors, from each",
		"fit as it is, without refitting (profile or bootstrap intervals would refit each model many times, which",
		"on large data takes minutes). The means and contrasts of a linear model use the normal distribution",
		"(asymptotic degrees of freedom), as those intervals do, rather than Kenward-Roger's degrees of freedom,",
		"whose work grows with the square of the number of rows. The p values of the pairwise contrasts are",
		"Holm-adjusted within each set of contrasts; their intervals are not adjusted.")

#The note that the effects of divided covariates are per unit of the file's column; NULL for none
dividedNote <- function(divisors)
{
	if (length(divisors) == 0) return(NULL)
	sprintf(paste("The estimates, slopes and plots of %s are per unit of the column as in the data file",
		"(the fit was of it divided by its standard deviation: %s)."),
		paste(sprintf("'%s'", names(divisors)), collapse = ", "), dividedList(divisors))
}

#The note on the probit link's estimates, NULL when no model has it
probitNote <- function(fits, labels)
{
	probit <- vapply(fits, function(fit) identical(linkOf(fit), "probit"), TRUE)
	if (!any(probit)) return(NULL)
	sprintf(paste("%s %s the probit link: the estimates are on the probit (standard normal) scale, where",
		"exp(B) is no odds ratio, so none is given; the means and contrasts are on the scale of the probability."),
		paste(labels[probit], collapse = " and "), if (sum(probit) == 1) "uses" else "use")
}

#The blocks of the effects: a note on the intervals, then each tested term's
#blocks. imageFiles are the plots' files, the n-th plot's n-th (as many as
#there can be plots: one per fixed term)
effectBlocks <- function(fits, labels, formulas, kind, divisors = numeric(0), imageFiles, resolution = 96,
	missing = character(0), response = all.vars(formulas[[1]][[2]])[1])
{
	tested <- testedTerms(formulas)
	if (nrow(tested) == 0) return(list())
	emmeansMissing <- "emmeans" %in% missing
	notes <- c(intervalNote(), dividedNote(divisors), probitNote(fits, labels),
		if (emmeansMissing) notInstalledText("emmeans",
			"The estimated marginal means, contrasts and effect plots could not be computed",
			isTRUE(attr(missing, "offline"))))
	blocks <- lapply(notes, function(text) list(type = "note", text = text))
	images <- 0
	for (i in seq_len(nrow(tested)))
	{
		model <- tested$model[i]
		term <- termBlocks(fits[[model]], tested$term[i], labels[model], divisors, imageFiles[images + 1],
			resolution, response, emmeansMissing)
		if (!is.null(term$image)) images <- images + 1
		blocks <- c(blocks, term$blocks)
	}
	blocks
}


#Should the script stop, keep the reason beside the other results; an
#interactive R gets its own handler and language back at the end
errorFile <- "@DATA@.1.Error.txt"
sessionBefore <- keepSessionState()
options(error = stopHandler(errorFile, sessionBefore))

#Before anything else, the data file must still have the columns this script was written for
dataPathIsText <- TRUE
if (!dataPathIsText) stop(paste("The folder or name of the data file is not UTF-8 text, so R cannot name the plot",
	"files after it. Please rename the file or its folder and choose it again."), call. = FALSE)
dataFile <- "@DATA@"
dataSeparator <- ";"
dataTitles <- c("Participant", "Item", "A", "RT", "Freq", "B")
headerLines <- 1
checkTitleLine(dataFile, dataSeparator, dataTitles, FALSE)

#First ensure that required packages are available
Sys.setenv(LANGUAGE = "En") #for English
neededPackages <- "lme4"
workOffline <- FALSE
createUserDirectory <- TRUE
if (createUserDirectory)
{
	dir.create(Sys.getenv("R_LIBS_USER"), recursive = TRUE, showWarnings = FALSE)
}
notInstalled <- setdiff(neededPackages, rownames(utils::installed.packages()))
if (length(notInstalled) > 0 && !workOffline)
{
	utils::install.packages(notInstalled, repos = "https://cloud.r-project.org")
}
for (package in neededPackages)
{
	require(package, character.only = TRUE)
}
if (!requireNamespace("lme4", quietly = TRUE)) stop(paste("R could not load the package lme4. Install it in R with",
	"install.packages(\"lme4\"), or untick File->Work Offline so that the script installs it."), call. = FALSE)
smallSample <- NULL #the small-sample test (NULL when File->Small-sample test is off)
smallSampleMissing <- missingPackages(smallSamplePackages(smallSample), workOffline, "https://cloud.r-project.org")
#The report (effects, their plots, the diagnostics as images); PELVOX_REPORT=never leaves it out
reportWanted <- Sys.getenv("PELVOX_REPORT") != "never"
reportMissing <- if (reportWanted) missingPackages("emmeans", workOffline, "https://cloud.r-project.org")

#Display details of how to cite R and the required package
if (!workOffline)
{
	utils::citation()
	utils::citation("lme4")
}

#Next, read in the data
dataObj <- readDataFile(dataFile, dataSeparator, headerLines, dataTitles, "UTF-8")
dataObj <- renameColumns(dataObj, character(0))
decimalComma <- TRUE
#A column of the data as numbers, or the stop naming what is not one
asNumbers <- function(column) numbersOf(dataObj[[column]], column, decimalComma)
dataObj$RT <- asNumbers("RT")
dataObj$Freq <- asNumbers("Freq")

#The response as the kind of model needs it
responseKind <- "linear"
modelFamily <- NULL
observationEffect <- FALSE
responseEvent <- NULL #two outcomes: the value counted as 1 (NULL: Pelvox's rule)
response <- prepareResponse(dataObj, responseKind, "RT", NULL, responseEvent,
	"Two outcomes")
dataObj <- response$data

#Set "fixed" explanatory variables as categorical, unless defined otherwise by user
dataObj$A <- as.factor(type.convert(dataObj$A, as.is = TRUE))
dataObj$B <- as.factor(type.convert(dataObj$B, as.is = TRUE))

#Check that each model can be fitted to these data
factorColumns <- c("Participant", "Item", "A", "B")
modelFormulas <- list(RT ~ A + B + A:B + (1|Participant) + (1|Item), RT ~ A + B + (1|Participant) + (1|Item))
checkModel(modelFormulas[[1]], "Model A", dataObj, factorColumns)
checkModel(modelFormulas[[2]], "Model B", dataObj, factorColumns)

#Both models are fitted to the same rows: those complete in every column either model uses
usedColumns <- unique(unlist(lapply(modelFormulas, all.vars)))
rowsNote <- leftOutNote(dataObj, usedColumns)
leftOut <- rowsNote
dataObj <- sameRows(dataObj, usedColumns)
rowsNote <- c(rowsNote, numericFactorNotes(dataObj, factorColumns, modelFormulas, decimalComma))
if (observationEffect) dataObj$.observation <- factor(seq_len(nrow(dataObj)))

#Covariates whose standard deviation over these rows lies outside 0.1 to 10 are fitted divided by it,
#in both models alike (a change of unit only); the lines printed below name them and their divisors
scaling <- scaleCovariates(dataObj, intersect(c("Freq"), usedColumns))
dataObj <- scaling$data
writeLines(scaling$comments)
rowsNote <- c(rowsNote, scaling$note)

#Fit a model, keeping its warnings. Two large models are fitted side by side
#first, model B in a second R process (PELVOX_SIDE_BY_SIDE=always or never
#decides instead of their size); each block below then takes its model's fit
allWarns <- "model;warning"
allWarns <- c(allWarns, response$warnings)
allWarns <- c(allWarns, scaling$warnings)
#A model as it is fitted: with the row-level effect when the kind asks for it
modelToFit <- function(model) if (observationEffect) withObservationEffect(model, "(1 | .observation)") else model
modelsToFit <- lapply(modelFormulas, modelToFit)
#Generalized models: adaptive Gauss-Hermite quadrature where each model's one random effect is an intercept
approximation <- approximationFor(responseKind, modelsToFit)
modelFit <- fitterFor("lmer", modelFamily, approximation$nAGQ)
secondOptimizer <- refitterFor(responseKind, modelFamily, approximation$nAGQ)
#A kept R takes the fits it made before of the same data, formula and options (see fitcache.R)
fitStore <- fitStoreOf(Sys.getenv("PELVOX_FIT_CACHE"))
fitKeys <- if (!is.null(fitStore)) fitKeysOf(modelsToFit, dataObj,
	fitSettings(responseKind, modelFamily, approximation$nAGQ, modelFit, secondOptimizer))
fitsKept <- keptFitsOf(fitStore, fitKeys)
fitsAhead <- NULL
sideBySideTime <- 0
if (is.null(fitsKept[[1]]) && is.null(fitsKept[[2]]) && sideBySideChosen(modelsToFit, c("Model A", "Model B"),
	dataObj, factorColumns, responseKind, Sys.getenv("PELVOX_SIDE_BY_SIDE")))
	sideBySideTime <- system.time(fitsAhead <- fitsSideBySide(modelsToFit, dataObj, modelFit,
		secondOptimizer))[["elapsed"]]
if (!is.null(fitsAhead[[2]])) writeLines("Model A and model B were fitted side by side, model B in a second R process")
fitsAhead <- fitsWithStore(fitStore, fitKeys, fitsKept, fitsAhead, modelsToFit, dataObj, modelFit, secondOptimizer,
	sideBySideTime, 1L, dataFile)
keptFitLines <- keptFitNotes(fitsKept, c("Model A", "Model B"), dataFile)
writeLines(keptFitLines)

#Then each model's block: its checks, fit, convergence check, summary and diagnostic plots
blockShared <- list(data = dataObj, factorColumns = factorColumns,
	fit = function(model) blockFit(modelToFit(model), dataObj, fitsAhead, modelFit),
	refit = function(fit, dataObj) secondFitOf(fitsAhead, fit, dataObj, secondOptimizer),
	divisors = scaling$divisors, kind = responseKind, pointShape = plotPointShape(nrow(dataObj)))
modelA <- modelBlock(modelFormulas[[1]], list(name = "lmm.model_1", label = "Model A", summary = "@DATA@.1.lmm.model_1.summary.txt", linearity = '@DATA@.1.lmm.model_1.linearity.pdf', normality = '@DATA@.1.lmm.model_1.normality.pdf', images = c("@DATA@.1.lmm.model_1.linearity.png", "@DATA@.1.lmm.model_1.normality.png")), blockShared)
modelB <- modelBlock(modelFormulas[[2]], list(name = "lmm.model_2", label = "Model B", summary = "@DATA@.1.lmm.model_2.summary.txt", linearity = '@DATA@.1.lmm.model_2.linearity.pdf', normality = '@DATA@.1.lmm.model_2.normality.pdf', images = c("@DATA@.1.lmm.model_2.linearity.png", "@DATA@.1.lmm.model_2.normality.png")), blockShared)
lmm.model_1 <- modelA$fit # nolint: object_name_linter. The name of the fits since the first Pelvox
lmm.model_2 <- modelB$fit # nolint: object_name_linter.
allWarns <- c(allWarns, modelA$warnings, modelB$warnings)
convergenceNotes <- c(modelA$convergenceNote, modelB$convergenceNote)
modelDiagnostics <- list(modelA$diagnostics, modelB$diagnostics)

#For Poisson counts and successes out of trials, the dispersion of each model
dispersion <- if (dispersionApplies(responseKind, observationEffect))
	dispersionNotes(list(lmm.model_1, lmm.model_2), c("Model A", "Model B"), responseKind,
		missingPackages("performance", workOffline, "https://cloud.r-project.org"))
allWarns <- c(allWarns, dispersion$warnings)

#The likelihood-ratio test, the whole table and what to read in it
modelLabels <- c("Model A", "Model B")
lrtTable <- stats::anova(lmm.model_1, lmm.model_2, model.names = modelLabels)
notes <- comparisonNotes("Model B is nested in model A, so the likelihood-ratio test applies.", lrtTable, NA, "", NULL,
	convergenceNotes,
	c(rowsNote, response$notes, approximation$note, dispersion$notes, keptFitLines))
patterns <- diagnosticPatterns(modelDiagnostics)
notes <- c(notes, patterns$notes)
allWarns <- c(allWarns, patterns$warnings)
smallSampleLines <- smallSampleNotes(smallSample, list(lmm.model_1, lmm.model_2), dataObj, smallSampleMissing)
writeComparison(lrtTable, c(smallSampleLines, notes), "@DATA@.1.Comparison.txt")

#The report: the comparison, the effects of what the models test and each
#model's diagnostics, as the Results window's content file and as a page to
#open in a browser. A part that fails is named in a note and the warnings;
#the comparison stands without it
if (reportWanted) withoutCompiling(
{
	smallSampleParts <- smallSampleReportParts(smallSampleLines, smallSample)
	reportParts <- reportPartsSideBySide(list(
		comparison = function() comparisonBlocks(lrtTable, modelLabels, nested = TRUE,
			notes = c(smallSampleParts$others, notes), fitLines = smallSampleParts$fitLines,
			smallSampleLine = smallSampleParts$line, fitStatistics = attr(smallSampleLines, "fitStatistics")),
		effects = function() effectBlocks(list(lmm.model_1, lmm.model_2), modelLabels, modelsToFit, responseKind,
			scaling$divisors, c("@DATA@.1.effect_1.png", "@DATA@.1.effect_2.png", "@DATA@.1.effect_3.png", "@DATA@.1.effect_4.png", "@DATA@.1.effect_5.png"), 96, reportMissing),
		`diagnostic images of model A` = function() diagnosticBlocks(modelDiagnostics[1], 96),
		`diagnostic images of model B` = function() diagnosticBlocks(modelDiagnostics[2], 96,
			heading = FALSE)), Sys.getenv("PELVOX_SIDE_BY_SIDE"))
	reportBlocks <- do.call(c, reportParts)
	reportDetails <- list(title = reportTitle(1L, dataFile),
		formulas = stats::setNames(vapply(modelsToFit, formulaText, ""), modelLabels),
		rows = reportRowsText(nrow(dataObj), leftOut), versions = reportVersions(), script = "rt.csv.1.R",
		dataFile = basename(dataFile))
	allWarns <- c(allWarns, unlist(lapply(reportParts, partWarnings)),
		writeReport(reportBlocks, "@DATA@.1.Report.txt", "@DATA@.1.Report.html", reportDetails))
})

#Finally, save the result line and the warnings to text files
rt <- resultValues(lrtTable)
write(rt, file = "@DATA@.1.Result", ncolumns = 3, sep = ",")
(allWarns)
writeWarnings(allWarns, "@DATA@.1.Warning.txt")
restoreSessionState(sessionBefore)
