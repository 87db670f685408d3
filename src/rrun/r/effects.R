#The effects of what the two models test, for the report: each fixed term in
#which the models differ (model A's terms when none differs), from the fit of
#the model that has it. Estimates with 95% Wald intervals per unit of the
#data file's columns, odds or rate ratios where the link gives them, for a
#factor its estimated marginal means on the response's scale (emmeans) with
#Holm-adjusted pairwise contrasts, for a covariate its fitted line; the plots
#as PNG images. The numbers are computed here and formatted by the report's
#formatNumber and formatP.

#The fixed terms of a formula; a term's key is its variables in sorted order,
#so that a:b and b:a are one term
fixedTermLabels <- function(formula) attr(stats::terms(lme4::nobars(formula)), "term.labels")

#A term's variables in sorted order, joined by ":"
termKey <- function(labels)
	vapply(labels, function(label) paste(sort(all.vars(str2lang(label))), collapse = ":"), "", USE.NAMES = FALSE)

#The terms to show, each with the model (1 or 2) whose fit gives it
testedTerms <- function(formulas)
{
	a <- fixedTermLabels(formulas[[1]])
	b <- fixedTermLabels(formulas[[2]])
	onlyA <- a[!(termKey(a) %in% termKey(b))]
	onlyB <- b[!(termKey(b) %in% termKey(a))]
	if (length(onlyA) + length(onlyB) == 0) onlyA <- a
	data.frame(term = c(onlyA, onlyB), model = rep(1:2, c(length(onlyA), length(onlyB))),
		stringsAsFactors = FALSE)
}

#What a fit's link makes of its estimates: the ratio exp(B) gives ("odds",
#"rate" or NA) and the scale its means are on
linkOf <- function(fit) stats::family(fit)$link

#The ratio exp(B) gives under the fit's link, NA for none
ratioKind <- function(fit)
	switch(linkOf(fit), logit = "Odds ratio", log = "Rate ratio", NA_character_)

#The scale of the fit's means: probability, rate or mean
meanScale <- function(fit)
{
	family <- stats::family(fit)$family
	if (family == "binomial") return("Probability")
	if (family == "poisson" || startsWith(family, "Negative Binomial")) return("Rate")
	"Mean"
}

#The variables of a term that the fit holds as factors, and the others
#(covariates)
termVariables <- function(fit, term)
{
	variables <- all.vars(str2lang(term))
	frame <- stats::model.frame(fit)
	isFactor <- vapply(variables, function(v) is.factor(frame[[v]]) || is.character(frame[[v]]), TRUE)
	list(factors = variables[isFactor], covariates = variables[!isFactor])
}

#emmeans pastes the names of the variables into R code and into patterns: it
#is given only names of letters, digits, dots, underscores and spaces
emmeansCanName <- function(names) grepl("^[[:alnum:]._ ]+$", names)

#A term or column as the report shows it: R's quotes of a name left out
#(a backtick within a name, which R writes as \`, stays)
nameText <- function(text)
	gsub("\001", "`", gsub("`", "", gsub("\\`", "\001", text, fixed = TRUE), fixed = TRUE), fixed = TRUE)

#The fixed-effect columns of a term, by name
termColumns <- function(fit, term)
{
	design <- lme4::getME(fit, "X")
	labels <- attr(stats::terms(fit, fixed.only = TRUE), "term.labels")
	index <- match(termKey(term), termKey(labels))
	colnames(design)[attr(design, "assign") == index]
}

#The per-unit factor of each fixed effect (scaling.R): 1/divisor for each
#divided covariate of its term
effectMultipliers <- function(fit, columns, divisors)
{
	if (length(divisors) == 0) return(stats::setNames(rep(1, length(columns)), columns))
	fitMultipliers(fit, divisors)[columns]
}

#A term's fixed effects per unit of the file's columns: estimate, standard
#error, the 95% Wald interval (confint(method = "Wald")), z and its p value;
#with a logit or log link the ratio exp(B) and its interval
termCoefficients <- function(fit, term, divisors = numeric(0))
{
	columns <- termColumns(fit, term)
	multiplier <- effectMultipliers(fit, columns, divisors)
	interval <- stats::confint(fit, parm = "beta_", method = "Wald")[columns, , drop = FALSE]
	estimate <- lme4::fixef(fit)[columns]
	se <- sqrt(diag(as.matrix(stats::vcov(fit))))[columns]
	table <- data.frame(name = columns, estimate = estimate * multiplier, se = se * multiplier,
		lower = interval[, 1] * multiplier, upper = interval[, 2] * multiplier, z = estimate / se,
		p = 2 * stats::pnorm(-abs(estimate / se)), stringsAsFactors = FALSE, row.names = NULL)
	if (!is.na(ratioKind(fit)))
	{
		table$ratio <- exp(table$estimate)
		table$ratioLower <- exp(table$lower)
		table$ratioUpper <- exp(table$upper)
	}
	table
}

#emmeans' own grid of a fit, with Wald (asymptotic) degrees of freedom for a
#linear model, so that nothing calls Kenward-Roger on large data
emmeansOf <- function(fit, ...)
	suppressMessages(emmeans::emmeans(fit, ..., lmer.df = "asymptotic"))

#An emmeans summary as a plain table: the grid's columns, then estimate, se,
#lower, upper (and z, p when asked)
emmTable <- function(summary, gridColumns)
{
	estimate <- attr(summary, "estName")
	limits <- attr(summary, "clNames")
	frame <- as.data.frame(summary)
	table <- frame[gridColumns]
	for (column in gridColumns) table[[column]] <- as.character(table[[column]])
	table$estimate <- frame[[estimate]]
	table$se <- frame$SE
	if (!is.null(limits)) {
		table$lower <- frame[[limits[1]]]
		table$upper <- frame[[limits[2]]]
	}
	table
}

#A factor's estimated marginal means on the response's scale at each level
#(of the first factor, within each level of the others), with 95% intervals,
#and all pairwise contrasts within each: on the response's scale (odds or
#rate ratios) for a logit or log link, differences of probabilities for
#probit, differences otherwise; Holm-adjusted p values, unadjusted intervals
factorMeans <- function(fit, factors)
{
	by <- if (length(factors) > 1) factors[-1] else NULL
	means <- emmeansOf(fit, specs = factors[1], by = by, type = "response")
	meanTable <- emmTable(stats::confint(means, level = 0.95), factors)
	pairsOf <- if (identical(linkOf(fit), "probit")) emmeans::regrid(means) else means
	contrasts <- graphics::pairs(pairsOf, adjust = "holm")
	tested <- summary(contrasts, adjust = "holm", type = "response")
	interval <- emmTable(stats::confint(contrasts, adjust = "none", level = 0.95, type = "response"), c("contrast", by))
	interval$statistic <- if (!is.null(tested$z.ratio)) tested$z.ratio else tested$t.ratio
	interval$p <- tested$p.value
	list(means = meanTable, contrasts = interval, scale = meanScale(fit), contrastScale = contrastScale(fit))
}

#What a contrast of the fit's means is: a ratio, a difference in probability or a difference
contrastScale <- function(fit)
{
	ratio <- ratioKind(fit)
	if (!is.na(ratio)) return(ratio)
	if (identical(linkOf(fit), "probit")) "Difference in probability" else "Difference"
}

#The fitted line of a covariate over the data's range, on the response's
#scale with its 95% band (the other terms at their means, factors averaged),
#at each level of a factor when given; x in the file's units
covariateLine <- function(fit, covariate, divisor = 1, by = NULL, points = 60)
{
	values <- stats::model.frame(fit)[[covariate]]
	grid <- stats::setNames(list(seq(min(values), max(values), length.out = points)), covariate)
	line <- emmeansOf(fit, specs = covariate, by = by, at = grid, type = "response")
	table <- emmTable(stats::confint(line, level = 0.95), c(covariate, by))
	table$x <- as.numeric(table[[covariate]]) * divisor
	table
}

#The slope of a covariate at each level of a factor, per unit of the file's
#column (emtrends), on the link's scale; with its ratio for a logit or log link
covariateSlopes <- function(fit, covariate, factor, divisor = 1)
{
	slopes <- suppressMessages(emmeans::emtrends(fit, specs = factor, var = covariate, lmer.df = "asymptotic"))
	table <- emmTable(stats::confint(slopes, level = 0.95), factor)
	for (column in c("estimate", "se", "lower", "upper")) table[[column]] <- table[[column]] / divisor
	if (!is.na(ratioKind(fit)))
	{
		table$ratio <- exp(table$estimate)
		table$ratioLower <- exp(table$lower)
		table$ratioUpper <- exp(table$upper)
	}
	table
}

#Decimals that show two significant digits of the smallest of these values
#(at least two decimals, at most ten)
decimalsFor <- function(values)
{
	values <- abs(values[is.finite(values) & values != 0])
	if (length(values) == 0) return(2)
	min(max(2, 1 - floor(log10(min(values)))), 10)
}

#Numbers as the report's cells, with the same decimals
numberCells <- function(values, decimals = decimalsFor(values))
	vapply(values, function(value) formatNumber(value, decimals), "", USE.NAMES = FALSE)

#Intervals as the report's cells: "[lower, upper]"
intervalCells <- function(lower, upper, decimals)
	sprintf("[%s, %s]", numberCells(lower, decimals), numberCells(upper, decimals))

#A table block of the report from its caption, header and cells (a data frame)
tableBlock <- function(caption, header, cells)
	list(type = "table", caption = caption, header = header,
		rows = lapply(seq_len(nrow(cells)), function(i) unname(unlist(cells[i, ]))))

#The coefficients of a term as a table, each row with decimals of its own
#(each is per unit of its own column)
coefficientsBlock <- function(table, caption, ratioName = NA, nameHeader = "Term")
{
	decimals <- vapply(seq_len(nrow(table)), function(i) decimalsFor(c(table$estimate[i], table$se[i])), 0)
	cells <- data.frame(name = nameText(table$name), stringsAsFactors = FALSE)
	cells$estimate <- mapply(function(x, d) numberCells(x, d), table$estimate, decimals)
	cells$se <- mapply(function(x, d) numberCells(x, d), table$se, decimals)
	cells$interval <- mapply(intervalCells, table$lower, table$upper, decimals)
	header <- c(nameHeader, "Estimate", "SE", "95% CI")
	if (!is.na(ratioName))
	{
		ratioDecimals <- vapply(seq_len(nrow(table)), function(i) decimalsFor(table[["ratio"]][i] * table$se[i]), 0)
		cells$ratio <- mapply(function(x, d) numberCells(x, d), table[["ratio"]], ratioDecimals)
		cells$ratioInterval <- mapply(intervalCells, table$ratioLower, table$ratioUpper, ratioDecimals)
		header <- c(header, ratioName, "95% CI")
	}
	if (!is.null(table[["z"]]))
	{
		cells$z <- numberCells(table[["z"]], 2)
		cells$p <- vapply(table[["p"]], formatP, "")
		header <- c(header, "z", "p")
	}
	tableBlock(caption, header, cells)
}

#A factor's estimated marginal means as a table block
meansBlock <- function(means, factors, scale, caption)
{
	decimals <- decimalsFor(means$se)
	cells <- means[factors]
	cells$estimate <- numberCells(means$estimate, decimals)
	cells$interval <- intervalCells(means$lower, means$upper, decimals)
	tableBlock(caption, c(factors, scale, "95% CI"), cells)
}

#A factor's pairwise contrasts as a table block
contrastsBlock <- function(contrasts, by, scale, caption)
{
	decimals <- decimalsFor(contrasts$se)
	cells <- contrasts[c(by, "contrast")]
	cells$estimate <- numberCells(contrasts$estimate, decimals)
	cells$interval <- intervalCells(contrasts$lower, contrasts$upper, decimals)
	cells$statistic <- numberCells(contrasts$statistic, 2)
	cells$p <- vapply(contrasts$p, formatP, "")
	tableBlock(caption, c(by, "Contrast", scale, "95% CI", "z", "p (Holm)"), cells)
}

#png() reads its file name as a format for page numbers: "%" stands for
#itself doubled
pngDevice <- function(file, resolution, width = 7, height = 5)
	grDevices::png(gsub("%", "%%", file, fixed = TRUE), width = round(width * resolution),
		height = round(height * resolution),
		res = resolution, type = "cairo")

#Means with their interval bars, the first factor along x, a colour per
#level of the next
drawMeans <- function(means, factors, ylab, main)
{
	groups <- if (length(factors) > 1) interaction(means[factors[-1]], sep = ", ", lex.order = TRUE) else
		factor(rep("", nrow(means)))
	levels1 <- unique(means[[factors[1]]])
	groupCount <- nlevels(groups)
	offset <- if (groupCount > 1) (as.integer(groups) - (groupCount + 1) / 2) * 0.5 / groupCount else 0
	x <- match(means[[factors[1]]], levels1) + offset
	palette <- if (groupCount > 1) grDevices::hcl.colors(groupCount, "Dark 3") else "black"
	colours <- palette[as.integer(groups)]
	plot(x, means$estimate, xlim = c(0.5, length(levels1) + 0.5), ylim = range(c(means$lower, means$upper)),
		xaxt = "n", pch = 19, col = colours, xlab = factors[1], ylab = ylab, main = main)
	graphics::axis(1, at = seq_along(levels1), labels = levels1)
	graphics::arrows(x, means$lower, x, means$upper, angle = 90, code = 3, length = 0.05, col = colours)
	if (groupCount > 1)
		graphics::legend("topleft", legend = levels(groups), col = palette, pch = 19,
			title = paste(factors[-1], collapse = ", "),
			bty = "n")
}

#The fitted line with its band, one per level of the factor when given
drawLine <- function(line, by, xlab, ylab, main)
{
	groups <- if (length(by) > 0) factor(line[[by[1]]]) else factor(rep("", nrow(line)))
	colours <- if (nlevels(groups) > 1) grDevices::hcl.colors(nlevels(groups), "Dark 3") else "black"
	plot(range(line$x), range(c(line$lower, line$upper)), type = "n", xlab = xlab, ylab = ylab, main = main)
	for (i in seq_len(nlevels(groups)))
	{
		part <- line[as.integer(groups) == i, ]
		graphics::polygon(c(part$x, rev(part$x)), c(part$lower, rev(part$upper)), border = NA,
			col = grDevices::adjustcolor(colours[i], alpha.f = 0.25))
		graphics::lines(part$x, part$estimate, col = colours[i], lwd = 2)
	}
	if (nlevels(groups) > 1) graphics::legend("topleft", legend = levels(groups), col = colours[seq_len(nlevels(groups))],
		lwd = 2, title = by[1], bty = "n")
}

#The blocks of one term: heading, coefficients, then the means and contrasts
#of its factors or the line of its covariate, with the plot
termBlocks <- function(fit, term, label, divisors, image, resolution, response, emmeansMissing)
{
	variables <- termVariables(fit, term)
	shown <- nameText(term)
	factors <- variables$factors
	covariates <- variables$covariates
	labelText <- sub("^Model ", "model ", label)
	if (length(termColumns(fit, term)) == 0)
		return(list(blocks = list(list(type = "heading", text = sprintf("Effect of %s (%s)", shown, labelText)),
			list(type = "note", text = sprintf(paste("%s has no estimates of %s: lme4 left its columns out of the fit,",
				"since they repeat those of other terms."), label, shown))), image = NULL))
	blocks <- list(list(type = "heading", text = sprintf("Effect of %s (%s)", shown, labelText)),
		coefficientsBlock(termCoefficients(fit, term, divisors), sprintf("Estimates of %s in %s", shown, labelText),
			ratioKind(fit)))
	if (emmeansMissing) return(list(blocks = blocks, image = NULL))
	if (!all(emmeansCanName(c(factors, covariates))))
		return(list(blocks = c(blocks, list(list(type = "note", text = sprintf(paste("The means, contrasts and plot",
			"of %s are left out: a title of its columns holds characters (brackets, quotes, operators) that",
			"emmeans reads as R code or as a pattern. Rename the column in the data file to get them."), shown)))),
			image = NULL))
	scale <- meanScale(fit)
	ylab <- if (scale == "Mean") response else sprintf("%s (%s)", scale, response)
	plotted <- NULL
	if (length(covariates) == 0)
	{
		effect <- factorMeans(fit, factors)
		by <- factors[-1]
		within <- if (length(by) > 0) sprintf(" at each level of %s", paste(by, collapse = " and ")) else ""
		blocks <- c(blocks, list(
			meansBlock(effect$means, factors, effect$scale, sprintf("Estimated marginal means of %s%s (%s)",
				factors[1], within, labelText)),
			contrastsBlock(effect$contrasts, by, effect$contrastScale, sprintf("Pairwise contrasts of %s%s (%s)",
				factors[1], within, labelText))))
		plotted <- function() drawMeans(effect$means, factors, ylab, sprintf("%s: %s", label, shown))
	}
	else if (length(covariates) == 1 && length(factors) <= 1)
	{
		covariate <- covariates[1]
		divisor <- if (covariate %in% names(divisors)) divisors[[covariate]] else 1
		if (length(factors) == 1)
		{
			slopes <- covariateSlopes(fit, covariate, factors, divisor)
			slopes$name <- slopes[[factors]]
			blocks <- c(blocks, list(coefficientsBlock(slopes, sprintf("Slope of %s at each level of %s (%s)",
				covariate, factors, labelText), ratioKind(fit), factors)))
		}
		line <- covariateLine(fit, covariate, divisor, by = if (length(factors) == 1) factors)
		plotted <- function() drawLine(line, factors, covariate, ylab, sprintf("%s: %s", label, shown))
	}
	imageBlock <- NULL
	if (!is.null(plotted))
	{
		pngDevice(image, resolution)
		tryCatch(plotted(), finally = grDevices::dev.off())
		imageBlock <- list(type = "image", file = image, caption = sprintf("%s: the effect of %s, with 95%% intervals",
			label, shown))
	}
	list(blocks = c(blocks, if (!is.null(imageBlock)) list(imageBlock)), image = imageBlock)
}

#The note on how the intervals and the contrasts' p values are made
intervalNote <- function()
	paste("The intervals are 95% Wald intervals: the estimate plus and minus 1.96 standard errors, from each",
		"fit as it is, without refitting (profile or bootstrap intervals would refit each model many times, which",
		"on large data takes minutes). The means and contrasts of a linear model use the normal distribution",
		"(asymptotic degrees of freedom), as those intervals do, rather than Kenward-Roger's degrees of freedom,",
		"whose work grows with the square of the number of rows. The p values of the pairwise contrasts are",
		"Holm-adjusted within each set of contrasts; their intervals are not adjusted.")

#The note that the effects of divided covariates are per unit of the file's column; NULL for none
dividedNote <- function(divisors)
{
	if (length(divisors) == 0) return(NULL)
	sprintf(paste("The estimates, slopes and plots of %s are per unit of the column as in the data file",
		"(the fit was of it divided by its standard deviation: %s)."),
		paste(sprintf("'%s'", names(divisors)), collapse = ", "), dividedList(divisors))
}

#The note on the probit link's estimates, NULL when no model has it
probitNote <- function(fits, labels)
{
	probit <- vapply(fits, function(fit) identical(linkOf(fit), "probit"), TRUE)
	if (!any(probit)) return(NULL)
	sprintf(paste("%s %s the probit link: the estimates are on the probit (standard normal) scale, where",
		"exp(B) is no odds ratio, so none is given; the means and contrasts are on the scale of the probability."),
		paste(labels[probit], collapse = " and "), if (sum(probit) == 1) "uses" else "use")
}

#The blocks of the effects: a note on the intervals, then each tested term's
#blocks. imageFiles are the plots' files, the n-th plot's n-th (as many as
#there can be plots: one per fixed term)
effectBlocks <- function(fits, labels, formulas, kind, divisors = numeric(0), imageFiles, resolution = 96,
	missing = character(0), response = all.vars(formulas[[1]][[2]])[1])
{
	tested <- testedTerms(formulas)
	if (nrow(tested) == 0) return(list())
	emmeansMissing <- "emmeans" %in% missing
	notes <- c(intervalNote(), dividedNote(divisors), probitNote(fits, labels),
		if (emmeansMissing) notInstalledText("emmeans",
			"The estimated marginal means, contrasts and effect plots could not be computed",
			isTRUE(attr(missing, "offline"))))
	blocks <- lapply(notes, function(text) list(type = "note", text = text))
	images <- 0
	for (i in seq_len(nrow(tested)))
	{
		model <- tested$model[i]
		term <- termBlocks(fits[[model]], tested$term[i], labels[model], divisors, imageFiles[images + 1],
			resolution, response, emmeansMissing)
		if (!is.null(term$image)) images <- images + 1
		blocks <- c(blocks, term$blocks)
	}
	blocks
}
