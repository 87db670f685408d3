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
