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
