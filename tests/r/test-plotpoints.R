#The points of the diagnostic plots: circles, dots, or above 50,000 rows a sample said under the plot and in
#the report's caption, drawn with the session's random numbers left as they were

#Rows of a response like reaction times around participants' own means, with a few far-out ones
rowsOf <- function(rows, seed = 3)
{
	set.seed(seed)
	participants <- max(10, rows %/% 1000)
	data <- data.frame(participant = factor(sample.int(participants, rows, replace = TRUE)), x = stats::runif(rows))
	data$y <- 2 + stats::rnorm(participants)[data$participant] + 0.5 * data$x + stats::rt(rows, 4)
	data$count <- stats::rpois(rows, exp(0.3 + 0.3 * data$x + stats::rnorm(participants, 0, 0.3)[data$participant]))
	data
}

#diagnosticsOf with a device open, as the script calls it; and the report's blocks of its pictures
diagnosticsWith <- function(fit, kind, rows)
{
	grDevices::pdf(NULL)
	on.exit(grDevices::dev.off())
	diagnosticsOf(fit, kind, plotPointShape(rows))
}

pictureBlocks <- function(diagnostics)
{
	folder <- tempfile("points")
	dir.create(folder)
	images <- file.path(folder, c("linearity.png", "normality.png"))
	diagnosticBlocks(list(list(diagnostics = diagnostics, label = "Model A", images = images)), 96)
}

test_that("circles up to 2,000 rows, dots above, and above 50,000 rows a sample said under the plot", {
	cases <- data.frame(rows = c(180, 2000, 2001, 50000, 50001), kind = "linear", shape = c("1", "1", ".", ".",
		"."), drawn = c(180, 2000, 2001, 50000, 50000), sampled = c(FALSE, FALSE, FALSE, FALSE, TRUE),
		stringsAsFactors = FALSE)
	cases <- rbind(cases, data.frame(rows = 60000, kind = "count", shape = ".", drawn = 50000, sampled = TRUE))
	for (i in seq_len(nrow(cases)))
	{
		case <- cases[i, ]
		data <- rowsOf(case$rows)
		fit <- if (case$kind == "linear") lme4::lmer(y ~ x + (1 | participant), data = data, REML = FALSE) else
			lme4::glmer(count ~ x + (1 | participant), data = data, family = poisson)
		diagnostics <- diagnosticsWith(fit, case$kind, case$rows)
		plot <- diagnostics$fitted
		panel <- plot$panel.args[[1]]
		label <- sprintf("%s, %d rows", case$kind, case$rows)
		expect_identical(as.character(plot$panel.args.common$pch), case$shape, label = label)
		expect_length(panel$x, case$drawn)
		expect_identical(plot$panel.args.common$type, "p", label = label)
		expect_equal(attr(plot, "smooth"), stats::loess.smooth(panel$x, panel$y, span = 2 / 3, degree = 1,
			family = "symmetric", evaluation = 50), label = label)
		caption <- pictureBlocks(diagnostics)[[2]]$caption
		if (case$sampled)
		{
			note <- sprintf("Drawn from 50,000 of %s points: the 100 largest residuals and 49,900 chosen at random",
				formatC(case$rows, format = "d", big.mark = ","))
			expect_identical(plot$sub$label, note, label = label)
			expect_identical(attr(plot, "pointsNote"), note, label = label)
			expect_match(caption, paste0("(", sub("^D", "d", note), ")"), fixed = TRUE, label = label)
			residual <- unname(stats::residuals(fit, type = "pearson"))
			drawn <- plottedRows(residual)
			expect_equal(panel$y, residual[drawn], label = label)
			expect_true(all(order(abs(residual), decreasing = TRUE)[1:100] %in% drawn), label = label)
			expect_equal(c(plot$x.limits, plot$y.limits), c(grDevices::extendrange(stats::fitted(fit), f = 0.07),
				grDevices::extendrange(residual, f = 0.07)), label = label)
		}
		else
		{
			expect_null(plot$sub, label = label)
			expect_null(attr(plot, "pointsNote"), label = label)
			expect_false(grepl("drawn from", caption, fixed = TRUE), label = label)
		}
	}
})

test_that("the sample leaves the session's random numbers, their kind included, as they were", {
	residual <- rowsOf(60000)$y
	set.seed(42)
	first <- plottedRows(residual)
	after <- stats::runif(3)
	set.seed(42)
	expect_identical(stats::runif(3), after)
	RNGkind("L'Ecuyer-CMRG")
	set.seed(42)
	expect_identical(plottedRows(residual), first)
	after <- stats::rnorm(3)
	set.seed(42)
	expect_identical(stats::rnorm(3), after)
	expect_identical(RNGkind()[1], "L'Ecuyer-CMRG")
	RNGkind("default", "default", "default")
	rm(".Random.seed", envir = globalenv())
	plottedRows(residual)
	expect_false(exists(".Random.seed", envir = globalenv(), inherits = FALSE))
	expect_identical(plottedRows(residual[1:50000]), 1:50000)
})

test_that("a million rows: the plot from its sample, the histogram of all residuals, both on PDF and PNG", {
	data <- rowsOf(1e6)
	fit <- lme4::lmer(y ~ x + (1 | participant), data = data, REML = FALSE)
	diagnostics <- diagnosticsWith(fit, "linear", nrow(data))
	expect_length(diagnostics$normality, 1e6)
	file <- tempfile(fileext = ".pdf")
	grDevices::pdf(file)
	drawFittedResiduals(diagnostics, "lmm.model_1")
	drawNormality(diagnostics, "lmm.model_1")
	grDevices::dev.off()
	expect_gt(file.size(file), 0)
	blocks <- pictureBlocks(diagnostics)
	expect_true(all(file.size(c(blocks[[2]]$file, blocks[[3]]$file)) > 0))
	expect_match(blocks[[2]]$caption, "drawn from 50,000 of 1,000,000 points", fixed = TRUE)
	expect_identical(blocks[[3]]$caption, "Model A: histogram of the residuals")
})

test_that("a random factor of more levels than the limit: its quantile plot from evenly spaced sorted effects", {
	data <- rowsOf(4000)
	fit <- lme4::lmer(y ~ x + (x | participant), data = data, REML = FALSE)
	plots <- lattice::qqmath(lme4::ranef(fit, condVar = TRUE))
	expect_identical(thinnedQuantilePlots(plots, limit = 10), plots)
	expect_identical(quantilePlotsCaption("normal quantiles of the random effects", plots),
		"normal quantiles of the random effects")
	thinned <- thinnedQuantilePlots(plots, limit = 4)
	for (panel in seq_along(plots$participant$panel.args))
	{
		all <- plots$participant$panel.args[[panel]]
		drawn <- thinned$participant$panel.args[[panel]]
		expect_length(drawn$x, 4)
		expect_equal(range(drawn$x), range(all$x))
		expect_equal(drawn$y, all$y[c(1, 4, 7, 10)])
		expect_equal(drawn$subscripts, all$subscripts[c(1, 4, 7, 10)])
	}
	note <- "Drawn from 4 of 10 levels, evenly spaced in their order"
	expect_identical(thinned$participant$sub$label, note)
	expect_identical(quantilePlotsCaption("normal quantiles of the random effects", thinned),
		"normal quantiles of the random effects (participant: drawn from 4 of 10 levels, evenly spaced in their order)")
	file <- tempfile(fileext = ".png")
	grDevices::png(file)
	drawNormality(list(kind = "count", normality = thinned), "Model A", report = TRUE)
	grDevices::dev.off()
	expect_gt(file.size(file), 0)
})

test_that("above the levels that intervals allow, the quantile plots are drawn without them and say so", {
	data <- rowsOf(4000)
	fit <- lme4::glmer(count ~ x + (1 | participant), data = data, family = poisson)
	cases <- list(list(intervalsUpTo = 10, limit = 50000, intervals = TRUE, note = NULL),
		list(intervalsUpTo = 9, limit = 50000, intervals = FALSE,
			note = "Without the 95% intervals: their computation for 10 levels would take longer than the fit"),
		list(intervalsUpTo = 9, limit = 4, intervals = FALSE, note = paste("Drawn from 4 of 10 levels, evenly spaced",
			"in their order; without the 95% intervals: their computation for 10 levels would take longer than the fit")))
	effects <- lme4::ranef(fit)$participant[[1]]
	for (case in cases)
	{
		plot <- randomEffectsPlots(fit, case$intervalsUpTo, case$limit)$participant
		label <- sprintf("up to %d levels with intervals, %d drawn", case$intervalsUpTo, case$limit)
		expect_identical(is.null(plot$panel.args.common$se), !case$intervals, label = label)
		expect_identical(attr(plot, "pointsNote"), case$note, label = label)
		expect_equal(unname(sort(plot$panel.args[[1]]$x)), sort(effects), label = label)
		probabilities <- if (case$limit < 10) stats::ppoints(10)[c(1, 4, 7, 10)] else NULL
		expect_equal(if (is.function(plot$panel.args.common$f.value)) plot$panel.args.common$f.value(10),
			probabilities, label = label)
	}
	expect_equal(diagnosticsWith(fit, "count", nrow(data))$normality, randomEffectsPlots(fit))
})

test_that("fitted values all one (a random intercept estimated at zero) are drawn on lattice's widened axis", {
	set.seed(1)
	data <- data.frame(y = 250 + stats::rnorm(80, 0, 20), participant = factor(rep(1:8, each = 10)))
	fit <- suppressMessages(lme4::lmer(y ~ (1 | participant), data = data, REML = FALSE))
	expect_identical(diff(range(stats::fitted(fit))), 0)
	diagnostics <- suppressWarnings(diagnosticsWith(fit, "linear", nrow(data)))
	file <- tempfile(fileext = ".png")
	grDevices::png(file)
	suppressWarnings(drawFittedResiduals(diagnostics, "lmm.model_2"))
	grDevices::dev.off()
	expect_gt(file.size(file), 0)
	expect_gt(diff(diagnostics$fitted$x.limits), 0)
})
