#The points of the diagnostic plots, drawn at a cost below a fit's at every size of data: circles up to a
#couple of thousand rows, dots above, and above a larger size a sample of the rows, said so under the plot

#The point shape for this many rows: circles up to circlesUpTo, where a circle plot starts to cost more than a
#fit; dots (a quarter of a circle's cost) above
plotPointShape <- function(rows, circlesUpTo = 2000)
	if (rows > circlesUpTo) "." else 1

#Runs expr with the random numbers started from seed, and gives the session its own stream back (kind and
#state, or none when it had drawn none), so that whatever draws after (the bootstrap) draws the same numbers
withOwnSeed <- function(seed, expr)
{
	hadSeed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
	savedSeed <- if (hadSeed) get(".Random.seed", envir = globalenv(), inherits = FALSE)
	savedKind <- RNGkind()
	on.exit(
	{
		RNGkind(savedKind[1], savedKind[2], savedKind[3])
		if (hadSeed) assign(".Random.seed", savedSeed, envir = globalenv())
		else if (exists(".Random.seed", envir = globalenv(), inherits = FALSE))
			rm(".Random.seed", envir = globalenv())
	})
	set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion", sample.kind = "Rejection")
	expr
}

#The rows a plot of these residuals draws: all of them up to limit; above, the extremes largest residuals
#(the points a reader looks for, as many as the whole plot shows out there) and a random rest, in row order
plottedRows <- function(residuals, limit = 50000, extremes = 100, seed = 20270102L)
{
	rows <- length(residuals)
	if (rows <= limit) return(seq_len(rows))
	largest <- order(abs(residuals), decreasing = TRUE)[seq_len(extremes)]
	others <- setdiff(seq_len(rows), largest)
	sort(c(largest, withOwnSeed(seed, others[sample.int(length(others), limit - extremes)])))
}

#What a plot drawn from some of the rows says under it
sampledPointsNote <- function(drawn, rows, extremes = 100)
	sprintf("Drawn from %s of %s points: the %s largest residuals and %s chosen at random", formatNumber(drawn, 0),
		formatNumber(rows, 0), formatNumber(extremes, 0), formatNumber(drawn - extremes, 0))

#lme4's plot of a fit's fitted values against its Pearson residuals (lattice, its labels, grid and line at
#zero), called with lme4's plot's arguments but its formula (it is always this one); its smooth (lattice's loess
#of type "smooth") computed once here rather than again on each device, and kept as the attribute "smooth".
#Above limit rows the plot is drawn from plottedRows' rows, its smooth computed on them, its axes those of all
#the rows, with the note as its subtitle and its attribute "pointsNote" (the report's caption)
fittedPointsPlot <- function(fit, ..., limit = 50000)
{
	fitted <- unname(stats::fitted(fit))
	residual <- unname(stats::residuals(fit, type = "pearson"))
	drawn <- plottedRows(residual, limit)
	given <- list(...)
	given <- given[nzchar(names(given))]
	settings <- utils::modifyList(list(type = "p", xlab = "fitted(.)", ylab = "resid(., type = \"pearson\")",
		abline = 0, cex = graphics::par("cex"), adj = graphics::par("adj")), given)
	line <- settings$abline
	settings$abline <- NULL
	smooth <- if ("smooth" %in% settings$type) tryCatch(stats::loess.smooth(fitted[drawn], residual[drawn],
		span = 2 / 3, degree = 1, family = "symmetric", evaluation = 50), error = function(e) NULL)
	settings$type <- setdiff(settings$type, "smooth")
	sampled <- length(drawn) < length(residual)
	note <- if (sampled) sampledPointsNote(length(drawn), length(residual))
	plot <- do.call(lattice::xyplot, c(list(residual[drawn] ~ fitted[drawn],
		sub = if (sampled) list(label = note, cex = 0.8, font = 1), panel = function(x, y, ...)
		{
			lattice::panel.grid()
			lattice::panel.xyplot(x, y, ...)
			curve <- lattice::trellis.par.get("plot.line")
			if (!is.null(smooth)) lattice::panel.lines(smooth$x, smooth$y, col = curve$col, lty = curve$lty, lwd = curve$lwd)
			lattice::panel.abline(h = line)
		}), allRowsLimits(fitted, residual, sampled), settings))
	structure(plot, pointsNote = note, smooth = smooth)
}

#A sampled plot's axes: those of all the rows, as lattice pads them; lattice's own (from the rows drawn) for
#the others and where all values are one (lattice widens that range itself)
allRowsLimits <- function(fitted, residual, sampled)
{
	if (!sampled || diff(range(fitted)) == 0 || diff(range(residual)) == 0) return(list())
	padding <- lattice::lattice.getOption("axis.padding")$numeric
	list(xlim = grDevices::extendrange(fitted, f = padding), ylim = grDevices::extendrange(residual, f = padding))
}

#The report's caption of a fitted-against-residuals plot: what it shows, and what it was drawn from
fittedPlotCaption <- function(caption, plot)
{
	note <- attr(plot, "pointsNote")
	if (is.null(note)) caption else paste0(caption, " (", lowerFirst(note), ")")
}

#A note's sentence as it continues a caption
lowerFirst <- function(text) sub("^(.)", "\\L\\1", text, perl = TRUE)

#The normal quantile plots of the random effects (lme4's qqmath of ranef, one plot per random factor), with
#their 95% intervals up to intervalsUpTo levels of the largest factor: lme4's conditional variances take time
#growing with the square of the levels (0.8 s at 10,000, a Poisson fit of as many taking 1.3 s; 5 minutes at
#200,000), so above that the plots are drawn without them and say so
randomEffectsPlots <- function(fit, intervalsUpTo = 10000, limit = 50000)
{
	levels <- max(vapply(lme4::getME(fit, "flist"), nlevels, 0))
	withIntervals <- levels <= intervalsUpTo
	plots <- thinnedQuantilePlots(lattice::qqmath(lme4::ranef(fit, condVar = withIntervals)), limit)
	if (withIntervals) return(plots)
	lapply(plots, withPlotNote, sprintf(
		"Without the 95%% intervals: their computation for %s levels would take longer than the fit",
		formatNumber(levels, 0)))
}

#A plot with one more sentence under it and in its attribute "pointsNote"
withPlotNote <- function(plot, note)
{
	said <- c(attr(plot, "pointsNote"), note)
	plot$sub <- list(label = paste(said, collapse = "\n"), cex = 0.8, font = 1)
	structure(plot, pointsNote = paste(c(said[1], lowerFirst(said[-1])), collapse = "; "))
}

#The quantile plots of random factors of more than limit levels drawn from limit of their sorted effects
#evenly spaced in their order, the smallest and the largest among them (the same curve, without random
#numbers), said under each such plot
thinnedQuantilePlots <- function(plots, limit = 50000)
	lapply(plots, thinnedQuantilePlot, limit = limit)

#One plot: lme4's with intervals holds each panel's effects sorted (x) against their normal quantiles (y), of
#which it keeps the rows; without, lattice's qqmath holds the effects (x) and computes the quantiles as it
#draws, at the probabilities f.value gives, here those of the kept rows among all
thinnedQuantilePlot <- function(plot, limit = 50000)
{
	levels <- max(vapply(plot$panel.args, function(points) length(points$x), 0))
	if (levels <= limit) return(plot)
	evenlySpaced <- function(count) unique(round(seq(1, count, length.out = min(limit, count))))
	if (is.null(plot$panel.args[[1]]$y))
	{
		plot$panel.args.common$f.value <- function(count) stats::ppoints(count)[evenlySpaced(count)]
		plot$panel.args.common$qtype <- 1 #the effects themselves, not between two
	}
	else plot$panel.args <- lapply(plot$panel.args, function(points)
		lapply(points, function(values) values[evenlySpaced(length(points$x))]))
	withPlotNote(plot, sprintf("Drawn from %s of %s levels, evenly spaced in their order", formatNumber(limit, 0),
		formatNumber(levels, 0)))
}

#The report's caption of the quantile plots: what they show, and what each large one was drawn from
quantilePlotsCaption <- function(caption, plots)
{
	if (!is.list(plots)) return(caption)
	notes <- vapply(plots, function(plot) if (is.null(attr(plot, "pointsNote"))) "" else attr(plot, "pointsNote"), "")
	if (!any(nzchar(notes))) return(caption)
	said <- nzchar(notes)
	paste0(caption, " (", paste(sprintf("%s: %s", names(plots)[said], lowerFirst(notes[said])), collapse = "; "),
		")")
}
