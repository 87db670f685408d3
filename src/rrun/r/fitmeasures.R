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
