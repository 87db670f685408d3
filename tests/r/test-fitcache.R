#A store as the kept R's session makes it, put where the script looks for it; removed at the end of the test
withStore <- function(code, folder = "", mostFits = 8, mostBytes = 2^30, diskSeconds = 2)
{
	store <- new.env()
	store$folder <- folder
	store$fits <- list()
	store$pending <- list()
	store$mostFits <- mostFits
	store$mostBytes <- mostBytes
	store$diskSeconds <- diskSeconds
	assign(".PelvoxFitStore", store, envir = .AutoloadEnv)
	on.exit(rm(".PelvoxFitStore", envir = .AutoloadEnv))
	code(store)
}

sleepModels <- list(Reaction ~ Days + (Days | Subject), Reaction ~ Days + (1 | Subject))
linearSettings <- fitSettings("linear", NULL, 1L, fitLinear, refitLinear)

test_that("an R without the kept R's store, or told never to use it, has none", {
	expect_null(fitStoreOf(""))
	withStore(function(store)
	{
		expect_identical(fitStoreOf(""), store)
		expect_null(fitStoreOf("never"))
	})
})

test_that("equal values give equal sums however R holds them, and one changed value another", {
	expect_equal(valueHash(1:10), valueHash(as.integer(c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10))))
	expect_equal(nchar(valueHash(lme4::sleepstudy)), 32)
	changed <- lme4::sleepstudy
	changed$Reaction[7] <- changed$Reaction[7] + 1e-9
	expect_false(valueHash(changed) == valueHash(lme4::sleepstudy))
})

test_that("a model's key follows its columns, rows, formula and settings, and nothing else", {
	keys <- fitKeysOf(sleepModels, lme4::sleepstudy, linearSettings)
	expect_equal(fitKeysOf(sleepModels, lme4::sleepstudy, linearSettings), keys)
	expect_false(keys[1] == keys[2])
	withUnused <- lme4::sleepstudy
	withUnused$note <- "a column no model uses"
	expect_equal(fitKeysOf(sleepModels, withUnused, linearSettings), keys)
	changes <- list(
		`one value of the response` = function(d) { d$Reaction[3] <- 250; d },
		`a row left out` = function(d) d[-10, ],
		`a covariate divided by its standard deviation` = function(d) { d$Days <- d$Days / stats::sd(d$Days); d })
	for (change in names(changes))
		expect_false(any(fitKeysOf(sleepModels, changes[[change]](lme4::sleepstudy), linearSettings) == keys), label = change)
	otherSettings <- list(
		`another kind and link` = fitSettings("twoOutcomes", stats::binomial("probit"), 1L,
			fitterFor("twoOutcomes", stats::binomial("probit")), refitterFor("twoOutcomes", stats::binomial("probit"))),
		`the logit link` = fitSettings("twoOutcomes", stats::binomial("logit"), 1L,
			fitterFor("twoOutcomes", stats::binomial("logit")), refitterFor("twoOutcomes", stats::binomial("logit"))),
		`quadrature` = fitSettings("twoOutcomes", stats::binomial("probit"), 10L,
			fitterFor("twoOutcomes", stats::binomial("probit"), 10L),
			refitterFor("twoOutcomes", stats::binomial("probit"), 10L)))
	otherKeys <- lapply(otherSettings, function(settings) fitKeysOf(sleepModels, lme4::sleepstudy, settings))
	expect_equal(length(unique(c(keys[1], vapply(otherKeys, `[`, "", 1)))), 4)
	dropped <- fitKeysOf(list(sleepModels[[1]], Reaction ~ 1 + (1 | Subject)), lme4::sleepstudy, linearSettings)
	expect_equal(dropped[1], keys[1])
	expect_false(dropped[2] == keys[2])
})

test_that("a fit made once is taken again with its warnings, and said so in one line per model", {
	withStore(function(store)
	{
		keys <- fitKeysOf(sleepModels, lme4::sleepstudy, linearSettings)
		expect_equal(keptFitsOf(store, keys), list(NULL, NULL))
		made <- fitsWithStore(store, keys, list(NULL, NULL), NULL, sleepModels, lme4::sleepstudy, fitLinear, refitLinear,
			0, 3L, "/study/rt.csv")
		expect_equal(names(store$fits), unname(keys))
		expect_equal(store$pending, list())
		kept <- keptFitsOf(store, keys)
		again <- fitsWithStore(store, keys, kept, NULL, sleepModels, lme4::sleepstudy, fitLinear, refitLinear, 0, 4L,
			"/study/rt.csv")
		expect_identical(again[[1]]$fit, made[[1]]$fit)
		expect_identical(again[[2]]$warnings, made[[2]]$warnings)
		expect_identical(fitMadeAhead(again, sleepModels[[2]])$fit, made[[2]]$fit)
		expect_equal(keptFitNotes(kept, c("Model A", "Model B"), "/study/rt.csv"), c(
			"Model A: the fit made in comparison 3 was used; data, formula and options are the same.",
			"Model B: the fit made in comparison 3 was used; data, formula and options are the same."))
		expect_equal(keptFitNotes(list(NULL, kept[[2]]), c("Model A", "Model B"), "/other/copy.csv"),
			"Model B: the fit made in comparison 3 of rt.csv was used; data, formula and options are the same.")
		expect_equal(keptFitNotes(list(NULL, NULL), c("Model A", "Model B"), "/study/rt.csv"), character(0))
	})
})

test_that("without a store the fits made side by side are given back as they are", {
	ahead <- list(list(fit = "A"), NULL)
	expect_identical(fitsWithStore(NULL, NULL, list(NULL, NULL), ahead, sleepModels, lme4::sleepstudy, fitLinear,
		refitLinear, 0, 1L, "x.csv"), ahead)
	expect_null(fitsWithStore(NULL, NULL, list(NULL, NULL), NULL, sleepModels, lme4::sleepstudy, fitLinear, refitLinear,
		0, 1L, "x.csv"))
})

test_that("a fit lme4 refuses is not kept, and the models after it are not fitted ahead", {
	withStore(function(store)
	{
		data <- lme4::sleepstudy
		data$row <- factor(seq_len(nrow(data)))
		models <- list(Reaction ~ Days + (1 | row), Reaction ~ Days + (1 | Subject))
		keys <- fitKeysOf(models, data, linearSettings)
		fits <- fitsWithStore(store, keys, list(NULL, NULL), NULL, models, data, fitLinear, refitLinear, 0, 1L,
			"x.csv")
		expect_s3_class(fits[[1]]$fit, "error")
		expect_null(fits[[2]])
		expect_equal(length(store$fits), 0)
	})
})

test_that("the fit whose convergence lme4 doubted is kept with its refit", {
	withStore(function(store)
	{
		doubted <- function(model, data)
		{
			fit <- fitLinear(model, data)
			fit@optinfo$conv$lme4$messages <- "Model failed to converge with max|grad| = 0.01"
			fit
		}
		keys <- fitKeysOf(sleepModels, lme4::sleepstudy, linearSettings)
		made <- fitsWithStore(store, keys, list(NULL, NULL), NULL, sleepModels, lme4::sleepstudy, doubted, refitLinear, 0,
			1L, "x.csv")
		expect_s4_class(made[[1]]$second, "merMod")
		kept <- keptFitsOf(store, keys)
		expect_identical(kept[[1]]$second, made[[1]]$second)
		again <- fitsWithStore(store, keys, kept, NULL, sleepModels, lme4::sleepstudy, doubted, refitLinear, 0, 2L, "x.csv")
		expect_identical(secondFitOf(again, again[[1]]$fit, lme4::sleepstudy, function(...) stop("refitted")),
			made[[1]]$second)
	})
})

test_that("memory keeps the latest fits up to the store's number and bytes, the longest unused out first", {
	withStore(function(store)
	{
		fit <- fitLinear(sleepModels[[2]], lme4::sleepstudy)
		entry <- list(fit = fit, bytes = 100)
		for (key in c("a", "b", "c", "d")) rememberFit(store, key, entry)
		expect_equal(names(store$fits), c("b", "c", "d"))
		rememberFit(store, "b", entry)
		expect_equal(names(store$fits), c("c", "d", "b"))
		rememberFit(store, "big", list(fit = fit, bytes = 250))
		expect_equal(names(store$fits), c("big"))
		rememberFit(store, "huge", list(fit = fit, bytes = 1e6))
		expect_equal(names(store$fits), "huge")
	}, mostFits = 3, mostBytes = 300)
	expect_gt(fitBytes(fitLinear(sleepModels[[1]], lme4::sleepstudy)), as.numeric(utils::object.size(lme4::sleepstudy)))
})

test_that("a slow fit is left for the cache folder and read back from it by a store that lacks it", {
	folder <- tempfile("fits")
	on.exit(unlink(folder, recursive = TRUE), add = TRUE)
	keys <- fitKeysOf(sleepModels, lme4::sleepstudy, linearSettings)
	made <- withStore(function(store)
	{
		made <- fitsWithStore(store, keys, list(NULL, NULL), NULL, sleepModels, lme4::sleepstudy, fitLinear, refitLinear,
			0, 5L, "/study/rt.csv")
		expect_equal(names(store$pending), unname(keys))
		expect_equal(store$pending[[1]]$file, file.path(folder, paste0(keys[1], ".rds")))
		dir.create(folder)
		for (entry in store$pending) saveRDS(entry$value, entry$file, compress = FALSE)
		made
	}, folder = folder, diskSeconds = 0)
	withStore(function(store)
	{
		kept <- keptFitsOf(store, keys)
		expect_equal(kept[[1]]$comparison, 5L)
		expect_equal(utils::capture.output(summary(kept[[1]]$fit)), utils::capture.output(summary(made[[1]]$fit)))
		expect_equal(names(store$fits), unname(keys))
		writeLines("not a fit", file.path(folder, paste0(keys[2], ".rds")))
		store$fits <- list()
		expect_null(keptFit(store, keys[2]))
	}, folder = folder)
	withStore(function(store)
	{
		fitsWithStore(store, keys, list(NULL, NULL), NULL, sleepModels, lme4::sleepstudy, fitLinear, refitLinear, 0, 1L,
			"x.csv")
		expect_equal(store$pending, list())
	}, folder = folder, diskSeconds = 2)
})
