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
