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
