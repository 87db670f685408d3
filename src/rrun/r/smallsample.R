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
