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
