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
