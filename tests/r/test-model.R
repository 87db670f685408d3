#One model's block as the script runs it for model A and model B: its fit,
#summary file and plots, the fit made ahead taken when there is one, and
#glmer's call that can be fitted again (as pbkrtest's PBmodcomp does)

dataObj <- lme4::sleepstudy
sharedFor <- function(kind = "linear", fit = fitLinear, divisors = numeric(0))
	list(data = dataObj, factorColumns = "Subject", fit = function(model) blockFit(model, dataObj, NULL, fit),
		refit = refitLinear, divisors = divisors, kind = kind, pointShape = 1)
filesIn <- function(folder, label = "Model A")
	list(name = "lmm.model_1", label = label, summary = file.path(folder, "summary.txt"),
		linearity = file.path(folder, "linearity.pdf"), normality = file.path(folder, "normality.pdf"),
		images = file.path(folder, c("linearity.png", "normality.png")))

test_that("the block writes lme4's summary of the fit as printed at the top level, and both plots", {
	folder <- tempfile("block")
	dir.create(folder)
	files <- filesIn(folder)
	before <- setwd(folder)
	on.exit(setwd(before))
	block <- modelBlock(Reaction ~ Days + (Days | Subject), files, sharedFor())
	expect_identical(sort(list.files(folder)), c("linearity.pdf", "normality.pdf", "summary.txt"))
	expect_equal(grDevices::dev.cur(), c(`null device` = 1L))
	byHand <- lme4::lmer(Reaction ~ Days + (Days | Subject), data = dataObj, REML = FALSE)
	expect_equal(readLines(files$summary), utils::capture.output(print(summary(byHand))))
	expect_true(any(readLines(files$summary) == "   Data: dataObj"))
	expect_equal(stats::logLik(block$fit), stats::logLik(byHand))
	expect_true(all(file.size(c(files$linearity, files$normality)) > 0))
	expect_equal(block$diagnostics$label, "Model A")
	expect_equal(block$diagnostics$images, files$images)
	expect_equal(block$diagnostics$diagnostics$kind, "linear")
	expect_length(block$warnings, 0)
	expect_null(block$convergenceNote)
	expect_equal(sink.number(), 0)
})

test_that("below the summary comes the fit per unit of the file's columns when covariates were divided", {
	folder <- tempfile("block")
	dir.create(folder)
	files <- filesIn(folder)
	modelBlock(Reaction ~ Days + (1 | Subject), files, sharedFor(divisors = c(Days = 2)))
	text <- readLines(files$summary)
	expect_true("In the units of the data file" %in% text)
	expect_lt(match("Random effects:", text), match("In the units of the data file", text))
})

test_that("a block's warnings are the fit's, and a model lme4 refuses stops with its label and lme4's reason", {
	folder <- tempfile("block")
	dir.create(folder)
	block <- modelBlock(Reaction ~ Days + (Days | Subject), filesIn(folder),
		sharedFor(fit = function(model, data) { warning("a warning of the fit"); fitLinear(model, data) }))
	expect_equal(block$warnings, "Days + (Days | Subject);a warning of the fit")
	expect_error(modelBlock(Reaction ~ Days + (1 | Subject), filesIn(folder, "Model B"),
		sharedFor(fit = function(model, data) stop("lme4 cannot fit this"))),
		"^Model B could not be fitted: lme4 cannot fit this$")
	expect_error(modelBlock(Reaction ~ Days + (1 | Subject), filesIn(folder),
		list(data = dataObj[dataObj$Subject == "308", ], factorColumns = "Subject")),
		"Model A cannot be fitted: column 'Subject' has only one level", fixed = TRUE)
	expect_equal(sink.number(), 0)
})

test_that("a block takes the fit made ahead of it, else fits its model now", {
	model <- Reaction ~ Days + (1 | Subject)
	ahead <- list(list(model = model, fit = "made ahead", warnings = "ahead;warning"))
	expect_equal(blockFit(model, dataObj, ahead, function(model, data) stop("not to be fitted"))$fit, "made ahead")
	now <- blockFit(Reaction ~ 1 + (1 | Subject), dataObj, ahead, fitLinear)
	expect_s4_class(now$fit, "lmerMod")
	expect_length(now$warnings, 0)
})

test_that("glmer's call holds the family and nAGQ, so the fit made again from it is the same fit", {
	herds <- lme4::cbpp
	fit <- fitterFor("glmer", stats::binomial(link = "probit"), 10L)
	fitted <- local({
		dataObj <- herds
		fit(cbind(incidence, size - incidence) ~ period + (1 | herd), dataObj)
	})
	expect_s3_class(stats::getCall(fitted)$family, "family")
	expect_equal(stats::getCall(fitted)$nAGQ, 10L)
	expect_equal(stats::getCall(fitted)$data, quote(dataObj))
	again <- stats::update(fitted)
	expect_equal(stats::logLik(again), stats::logLik(fitted))
	expect_equal(stats::family(again)$link, "probit")
})
