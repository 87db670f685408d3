#The effects of what the two models test: the numbers equal lme4's and
#emmeans' own called by hand on the same fits, per unit of the file's columns

#The report's number formats, where its file is not among the functions
if (!exists("formatNumber"))
	assign("formatNumber", function(x, digits = 2) formatC(x, format = "f", digits = digits), globalenv())
if (!exists("formatP")) assign("formatP", function(p) formatC(p, format = "f", digits = 3), globalenv())

set.seed(11)
rt <- data.frame(participant = factor(rep(sprintf("p%02d", 1:16), each = 18)),
	cond = factor(rep(c("easy", "mid", "hard"), 96)), hand = factor(rep(rep(c("left", "right"), each = 3), 48)),
	duration = round(stats::runif(288, 200, 4000)))
rt$y <- 500 + rep(stats::rnorm(16, 0, 30), each = 18) + c(easy = 0, mid = 15, hard = 40)[as.character(rt$cond)] +
	0.02 * rt$duration + stats::rnorm(288, 0, 25)
eta <- -0.2 + rep(stats::rnorm(16, 0, 0.5), each = 18) + c(easy = 0, mid = 0.5, hard = 1)[as.character(rt$cond)]
rt$correct <- stats::rbinom(288, 1, stats::plogis(eta))
rt$errors <- stats::rpois(288, exp(eta + 0.5))
fitML <- function(model, data = rt) lme4::lmer(model, data = data, REML = FALSE)
#A PNG's width and height from its header
pngSize <- function(file)
{
	bytes <- readBin(file, "raw", 24)
	as.numeric(c(sum(as.integer(bytes[17:20]) * 256^(3:0)), sum(as.integer(bytes[21:24]) * 256^(3:0))))
}
#What the diagnostic plots show, computed with a device open as the script has one
diagnosticsOn <- function(fit, kind)
{
	grDevices::pdf(NULL)
	on.exit(grDevices::dev.off())
	diagnosticsOf(fit, kind, 1)
}
#A name as R source quotes it
rNameOf <- function(name) paste0("`", gsub("`", "\\`", name, fixed = TRUE), "`")
waldOf <- function(fit, columns) stats::confint(fit, parm = "beta_", method = "Wald")[columns, , drop = FALSE]

test_that("the terms shown are those in which the models differ, else model A's", {
	expect_equal(testedTerms(list(y ~ cond + duration + (1 | participant), y ~ duration + (1 | participant))),
		data.frame(term = "cond", model = 1L, stringsAsFactors = FALSE))
	expect_equal(testedTerms(list(y ~ cond + (1 | participant), y ~ hand * cond + (1 | participant)))$term,
		c("hand", "hand:cond"))
	expect_equal(testedTerms(list(y ~ cond:hand + (1 | participant), y ~ hand:cond + (1 | p)))$term, "cond:hand")
	expect_equal(testedTerms(list(y ~ cond + (1 | participant), y ~ cond + (duration | participant))),
		data.frame(term = "cond", model = 1L, stringsAsFactors = FALSE))
	expect_equal(nrow(testedTerms(list(y ~ (1 | participant), y ~ 1 + (1 | participant) + (1 | item)))), 0)
})

test_that("the estimates and intervals are lme4's Wald intervals, z and p from them", {
	fit <- fitML(y ~ cond + duration + (1 | participant))
	table <- termCoefficients(fit, "cond")
	expect_equal(table$name, c("condhard", "condmid"))
	expect_equal(table$estimate, unname(lme4::fixef(fit)[table$name]))
	expect_equal(cbind(table$lower, table$upper), unname(waldOf(fit, table$name)))
	se <- sqrt(diag(as.matrix(stats::vcov(fit))))[table$name]
	expect_equal(table$z, unname(lme4::fixef(fit)[table$name] / se))
	expect_equal(table$p, unname(2 * stats::pnorm(-abs(table$z))))
	expect_null(table[["ratio"]])
})

test_that("a divided covariate's effect is given back per unit of the file's column", {
	scaled <- scaleCovariates(rt, "duration")
	expect_named(scaled$divisors, "duration")
	divided <- fitML(y ~ cond * duration + (1 | participant), scaled$data)
	raw <- fitML(y ~ cond * duration + (1 | participant))
	for (term in c("duration", "cond:duration"))
	{
		table <- termCoefficients(divided, term, scaled$divisors)
		interval <- waldOf(divided, table$name) / scaled$divisors[["duration"]]
		expect_equal(cbind(table$lower, table$upper), unname(interval))
		expect_equal(table$estimate, unname(lme4::fixef(raw)[table$name]), tolerance = 1e-4)
		expect_equal(table$z, unname(lme4::fixef(raw)[table$name] / sqrt(diag(as.matrix(stats::vcov(raw))))[table$name]),
			tolerance = 1e-3)
	}
	line <- covariateLine(divided, "duration", scaled$divisors[["duration"]])
	expect_equal(range(line$x), range(rt$duration))
	slopes <- covariateSlopes(divided, "duration", "cond", scaled$divisors[["duration"]])
	byHand <- as.data.frame(emmeans::emtrends(raw, ~ cond, var = "duration", lmer.df = "asymptotic"))
	expect_equal(slopes$estimate, byHand$duration.trend, tolerance = 1e-3)
})

test_that("odds and rate ratios are the exponentials of the estimates and their intervals; probit has none", {
	logistic <- lme4::glmer(correct ~ cond + (1 | participant), rt, family = binomial)
	counts <- lme4::glmer(errors ~ cond + (1 | participant), rt, family = poisson)
	for (fit in list(logistic, counts))
	{
		table <- termCoefficients(fit, "cond")
		expect_equal(table$ratio, exp(unname(lme4::fixef(fit)[table$name])))
		expect_equal(cbind(table$ratioLower, table$ratioUpper), exp(unname(waldOf(fit, table$name))))
	}
	expect_equal(ratioKind(logistic), "Odds ratio")
	expect_equal(ratioKind(counts), "Rate ratio")
	probit <- lme4::glmer(correct ~ cond + (1 | participant), rt, family = stats::binomial("probit"))
	expect_true(is.na(ratioKind(probit)))
	expect_null(termCoefficients(probit, "cond")[["ratio"]])
	expect_match(probitNote(list(probit, logistic), c("Model A", "Model B")), "^Model A uses the probit link")
})

test_that("the means and contrasts are emmeans' own, Wald with Holm-adjusted p values", {
	cases <- list(
		list(fit = fitML(y ~ cond + (1 | participant)), scale = "Mean", contrast = "Difference"),
		list(fit = lme4::glmer(correct ~ cond + (1 | participant), rt, family = binomial), scale = "Probability",
			contrast = "Odds ratio"),
		list(fit = lme4::glmer(errors ~ cond + (1 | participant), rt, family = poisson), scale = "Rate",
			contrast = "Rate ratio"))
	for (case in cases)
	{
		effect <- factorMeans(case$fit, "cond")
		byHand <- emmeans::emmeans(case$fit, ~ cond, type = "response", lmer.df = "asymptotic")
		means <- as.data.frame(stats::confint(byHand))
		expect_equal(effect$means$cond, as.character(means$cond))
		expect_equal(effect$means$estimate, means[[2]])
		expect_equal(effect$means$lower, means$asymp.LCL)
		expect_equal(effect$means$upper, means$asymp.UCL)
		contrasts <- as.data.frame(summary(graphics::pairs(byHand, adjust = "holm"), type = "response"))
		intervals <- as.data.frame(stats::confint(graphics::pairs(byHand), adjust = "none", type = "response"))
		expect_equal(effect$contrasts$contrast, as.character(contrasts$contrast))
		expect_equal(effect$contrasts$estimate, contrasts[[2]])
		expect_equal(effect$contrasts$p, contrasts$p.value)
		expect_equal(effect$contrasts$lower, intervals$asymp.LCL)
		expect_equal(effect$scale, case$scale)
		expect_equal(effect$contrastScale, case$contrast)
	}
	#A linear model's means are Wald intervals: the estimate plus and minus 1.96 standard errors
	linear <- factorMeans(cases[[1]]$fit, "cond")$means
	expect_equal(linear$upper, linear$estimate + stats::qnorm(0.975) * linear$se)
})

test_that("a factor in an interaction gets its means at each level of the other, contrasts within each", {
	fit <- fitML(y ~ cond * hand + (1 | participant))
	effect <- factorMeans(fit, c("cond", "hand"))
	byHand <- emmeans::emmeans(fit, ~ cond | hand, type = "response", lmer.df = "asymptotic")
	expect_equal(effect$means$estimate, as.data.frame(byHand)$emmean)
	expect_equal(effect$means$hand, as.character(as.data.frame(byHand)$hand))
	contrasts <- as.data.frame(summary(graphics::pairs(byHand, adjust = "holm")))
	expect_equal(effect$contrasts$p, contrasts$p.value)
	expect_equal(effect$contrasts$hand, as.character(contrasts$hand))
	expect_equal(nrow(effect$contrasts), 6)
})

test_that("the blocks give each tested term its tables and plot, and name the interval", {
	folder <- tempfile("effects")
	dir.create(folder)
	formulas <- list(y ~ cond * hand + duration + (1 | participant), y ~ hand + (1 | participant))
	fits <- lapply(formulas, fitML)
	blocks <- effectBlocks(fits, c("Model A", "Model B"), formulas, "linear", numeric(0),
		file.path(folder, sprintf("rt.csv.1.effect_%d.png", 1:5)), 96)
	types <- vapply(blocks, `[[`, "", "type")
	expect_match(blocks[[1]]$text, "^The intervals are 95% Wald intervals: the estimate plus and minus 1.96")
	expect_equal(vapply(blocks[types == "heading"], `[[`, "", "text"),
		c("Effect of cond (model A)", "Effect of duration (model A)", "Effect of cond:hand (model A)"))
	images <- vapply(blocks[types == "image"], `[[`, "", "file")
	expect_equal(basename(images), sprintf("rt.csv.1.effect_%d.png", 1:3))
	expect_true(all(file.size(images) > 2000))
	expect_equal(pngSize(images[1]), c(672, 480))
	tables <- blocks[types == "table"]
	for (table in tables) for (row in table$rows) expect_length(row, length(table$header))
	missing <- effectBlocks(fits, c("Model A", "Model B"), formulas, "linear", numeric(0),
		file.path(folder, sprintf("none_%d.png", 1:5)), 96, structure("emmeans", offline = TRUE))
	expect_false("image" %in% vapply(missing, `[[`, "", "type"))
	expect_true(any(grepl("R's package emmeans is not installed", vapply(missing, function(b) paste(b$text, ""), ""))))
	unlink(folder, recursive = TRUE)
})

test_that("binned residuals outside their bands for more than a tenth of the bins are named", {
	set.seed(5)
	curve <- data.frame(g = factor(rep(1:25, each = 40)), x = stats::runif(1000, -3, 3))
	curve$y <- stats::rbinom(1000, 1, stats::plogis(2 * curve$x^2 - 3))
	misfit <- lme4::glmer(y ~ x + (1 | g), curve, family = binomial)
	good <- lme4::glmer(y ~ stats::poly(x, 2) + (1 | g), curve, family = binomial)
	bad <- binnedResiduals(misfit)
	expect_gt(binnedResidualsOutside(bad), 0.1 * nrow(bad))
	expect_match(binnedResidualsNote(bad, "Model A"), sprintf(paste("^Model A: %d of the %d binned residuals lie",
		"outside their 95%% bands [(]more than a tenth[)]: the model may miss a pattern in the probabilities"),
		binnedResidualsOutside(bad), nrow(bad)))
	expect_null(binnedResidualsNote(binnedResiduals(good), "Model B"))
	folder <- tempfile("diagnostics")
	dir.create(folder)
	images <- function(n) file.path(folder, sprintf("m%d.%s.png", n, c("linearity", "normality")))
	models <- list(list(diagnostics = diagnosticsOn(misfit, "twoOutcomes"), label = "Model A", images = images(1)),
		list(diagnostics = diagnosticsOn(good, "twoOutcomes"), label = "Model B", images = images(2)))
	patterns <- diagnosticPatterns(models)
	expect_equal(patterns$notes, binnedResidualsNote(bad, "Model A"))
	expect_equal(patterns$warnings, paste0("Model A;the binned residuals show a pattern: ",
		sub("^Model A: ", "", binnedResidualsNote(bad, "Model A"))))
	blocks <- diagnosticBlocks(models, 96)
	expect_equal(vapply(blocks[vapply(blocks, `[[`, "", "type") == "image"], `[[`, "", "file"), c(images(1), images(2)))
	expect_true(all(file.size(c(images(1), images(2))) > 2000))
	unlink(folder, recursive = TRUE)
})

test_that("several random factors' quantile plots share one PNG, side by side", {
	crossed <- data.frame(g = factor(rep(1:10, 20)), h = factor(rep(1:8, each = 25)), x = stats::rnorm(200))
	crossed$k <- stats::rpois(200, exp(0.5 + 0.3 * crossed$x))
	fit <- suppressMessages(lme4::glmer(k ~ x + (1 | g) + (1 | h), crossed, family = poisson))
	file <- tempfile(fileext = ".png")
	blocks <- diagnosticBlocks(list(list(diagnostics = diagnosticsOn(fit, "count"), label = "Model A",
		images = c(tempfile(fileext = ".png"), file))), 96)
	expect_equal(pngSize(file), c(2 * 7 * 96, 5 * 96))
	expect_length(diagnosticPatterns(list(list(diagnostics = diagnosticsOn(fit, "count"), label = "Model A")))$notes,
		0)
})

test_that("a part of the report that fails becomes a note and a line for the warnings", {
	part <- reportPart("effects", stop("no such term"))
	expect_equal(part, structure(list(list(type = "note", text = "The report's effects could not be made: no such term")),
		warnings = "report;The report's effects could not be made: no such term"))
	fine <- reportPart("effects", list(list(type = "note", text = "x")))
	expect_null(partWarnings(fine))
})

test_that("a title emmeans would read as code gets its estimates and a note, and runs nothing", {
	marker <- tempfile("owned")
	hostile <- sprintf("a`)+system('touch %s')+(`", marker)
	data <- rt[c("participant", "cond", "y")]
	names(data)[2] <- hostile
	formulas <- list(stats::as.formula(sprintf("y ~ %s + (1 | participant)", rNameOf(hostile))), y ~ 1 + (1 | participant))
	fits <- lapply(formulas, fitML, data = data)
	blocks <- effectBlocks(fits, c("Model A", "Model B"), formulas, "linear", numeric(0),
		file.path(tempdir(), sprintf("hostile_%d.png", 1:3)), 96)
	expect_equal(blocks[[2]]$text, sprintf("Effect of %s (model A)", hostile))
	expect_length(blocks[[3]]$rows, 2)
	expect_match(blocks[[4]]$text, "are left out: a title of its columns holds characters", fixed = TRUE)
	expect_length(blocks, 4)
	expect_false(file.exists(marker))
})

test_that("the report's parts made side by side are those made in turn, in their order", {
	parts <- list(first = function() list(list(type = "note", text = as.character(Sys.getpid()))),
		second = function() list(list(type = "heading", text = "two")),
		third = function() stop("no blocks"))
	inTurn <- reportPartsSideBySide(parts, "never")
	sideBySide <- reportPartsSideBySide(parts)
	expect_equal(inTurn[[1]][[1]]$text, as.character(Sys.getpid()))
	expect_equal(sideBySide[-1], inTurn[-1])
	expect_equal(partWarnings(sideBySide[[3]]), "report;The report's third could not be made: no blocks")
})

test_that("the report's code runs uncompiled in the caller's frame, and the compiler's level is put back", {
	before <- compiler::enableJIT(-1)
	inside <- NULL
	withoutCompiling({ inside <- compiler::enableJIT(-1); assigned <- 1 })
	expect_equal(inside, 0)
	expect_equal(assigned, 1)
	expect_equal(compiler::enableJIT(-1), before)
})

test_that("the decimals show two significant digits of the smallest value, from two to ten", {
	cases <- list(list(c(0.0123, 5), 3), list(c(123, 5), 2), list(c(0, NA), 2), list(1e-15, 10), list(-0.5, 2),
		list(c(0.00049, -2), 5))
	for (case in cases) expect_identical(decimalsFor(case[[1]]), case[[2]])
})
