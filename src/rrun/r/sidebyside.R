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
