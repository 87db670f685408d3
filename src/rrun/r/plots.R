#The diagnostic plots of a model, as fit its kind: for a linear model the
#fitted values against the residuals and a histogram of the residuals; for
#the others the fitted values against the Pearson residuals (binned
#residuals for two outcomes) and a normal quantile plot of the random effects.
#What they show is computed once (ranef with its conditional variances is the
#costly part) and drawn on each device: the PDFs and the report's PNGs. lme4's
#plot reads the settings of the device open when it is called, so one must be
diagnosticsOf <- function(fit, kind, pointShape)
{
	fittedPlot <- if (kind == "linear") plot(fit, type = c("p", "smooth"), pch = pointShape)
		else if (kind == "twoOutcomes") binnedResiduals(fit)
		else plot(fit, resid(., type = "pearson") ~ fitted(.), # nolint: qualified_call_linter. lme4 reads the formula
			type = c("p", "smooth"), pch = pointShape, abline = 0, ylab = "Pearson residuals")
	normalityPlot <- if (kind == "linear") stats::residuals(fit) else lattice::qqmath(lme4::ranef(fit, condVar = TRUE))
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
			list(type = "image", file = model$images[1], caption = paste0(model$label, ": ", fittedCaption)),
			list(type = "image", file = model$images[2], caption = paste0(model$label, ": ", normalityCaption))))
	}
	blocks
}
