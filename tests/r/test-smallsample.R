#The small-sample tests equal the packages' own functions called by hand on
#the same fits; the bootstrap gives the same p on any number of workers

#Few participants, as the program's users often have: 8 of sleepstudy's 18
sleep <- droplevels(lme4::sleepstudy[lme4::sleepstudy$Subject %in% levels(lme4::sleepstudy$Subject)[1:8], ])
fitML <- function(model) lme4::lmer(model, data = sleep, REML = FALSE)
intercepts <- fitML(Reaction ~ Days + (1 | Subject))
noDays <- fitML(Reaction ~ 1 + (1 | Subject))
uncorrelated <- fitML(Reaction ~ Days + (Days || Subject))
correlated <- fitML(Reaction ~ Days + (Days | Subject))
headings <- c(test = "Small-sample test", fit = "R-squared and ICC")
choice <- function(test, larger = 1L, term = "", simulations = 49L, seed = 7L)
	list(test = test, name = paste("the", test), reason = "the reason.", larger = larger, term = term,
		simulations = simulations, seed = seed, headings = headings)
headline <- function(...) smallSampleNotes(...)[1]

test_that("Kenward-Roger's test is pbkrtest's KRmodcomp on REML fits of the same models", {
	byHand <- pbkrtest::KRmodcomp(lme4::lmer(Reaction ~ Days + (1 | Subject), sleep),
		lme4::lmer(Reaction ~ 1 + (1 | Subject), sleep))$test["Ftest", ]
	text <- headline(choice("KR"), list(intercepts, noDays), sleep, character(0))
	expect_equal(text, sprintf("Small-sample test: the KR, F(1, %s) = %s, p = %s.", format(signif(byHand$ddf, 5)),
		format(signif(byHand$stat, 5)), format.pval(byHand$p.value, digits = 4)))
})

test_that("the exact restricted test is RLRsim's exactRLRT of the one added variance, same seed", {
	set.seed(7)
	byHand <- RLRsim::exactRLRT(lme4::lmer(Reaction ~ Days + (0 + Days | Subject), sleep),
		lme4::lmer(Reaction ~ Days + (Days || Subject), sleep), lme4::lmer(Reaction ~ Days + (1 | Subject), sleep))
	text <- headline(choice("exactRLRT", 2L, "(0 + Days|Subject)"), list(intercepts, uncorrelated), sleep,
		character(0))
	p <- if (byHand$p.value == 0) "p < 1/10000" else paste("p =", format.pval(byHand$p.value, digits = 4))
	expect_equal(text, sprintf(paste("Small-sample test: the exactRLRT, RLRT = %s, %s (its null distribution",
		"simulated 10000 times, seed 7)."), format(signif(byHand$statistic, 5)), p))
})

test_that("the bootstrap is pbkrtest's PBmodcomp with the same seed and number of simulations", {
	set.seed(7)
	byHand <- pbkrtest::PBmodcomp(correlated, intercepts, nsim = 49, cl = 1)$test["PBtest", ]
	text <- headline(choice("PB", 2L), list(intercepts, correlated), sleep, character(0))
	expect_equal(text, sprintf(paste("Small-sample test: the PB, LRT = %s, p = %s (49 simulations, seed 7;",
		"the smallest p value 49 simulations can show is 1/(49 + 1) = 0.02)."), format(signif(byHand$stat, 5)),
		format.pval(byHand$p.value, digits = 4)))
})

test_that("the bootstrap's statistics are the same on 1 and on 4 workers for one seed, and differ for another", {
	one <- bootstrapStatistics(correlated, intercepts, 24, 11, workers = 1)
	four <- bootstrapStatistics(correlated, intercepts, 24, 11, workers = 4)
	expect_identical(four, one)
	expect_length(one, 24)
	expect_false(identical(bootstrapStatistics(correlated, intercepts, 24, 12, workers = 4), one))
})

test_that("the bootstrap of a generalized pair is PBmodcomp's, on forked workers", {
	herds <- lme4::cbpp
	small <- lme4::glmer(cbind(incidence, size - incidence) ~ 1 + (1 | herd), family = binomial, data = herds)
	large <- lme4::glmer(cbind(incidence, size - incidence) ~ period + (1 | herd), family = binomial, data = herds)
	set.seed(3)
	byHand <- suppressWarnings(pbkrtest::PBmodcomp(large, small, nsim = 19, cl = 1))$test["PBtest", "p.value"]
	reference <- suppressWarnings(bootstrapStatistics(large, small, 19, 3, workers = 3))
	expect_equal(bootstrapResult(large, small, reference)$p, byHand)
})

test_that("a missing package, offline, says which test could not be run and why", {
	expect_equal(missingPackages(c("lme4", "pelvoxNoSuchPackage"), TRUE, "https://cloud.r-project.org"),
		structure("pelvoxNoSuchPackage", offline = TRUE))
	expect_equal(missingPackages(character(0), TRUE, "https://cloud.r-project.org"),
		structure(character(0), offline = TRUE))
	notes <- smallSampleNotes(choice("KR"), list(intercepts, noDays), sleep,
		structure(c("pbkrtest", "performance"), offline = TRUE))
	expect_match(notes[1], paste0("^Small-sample test: the KR could not be run: R's package pbkrtest is not",
		" installed, and File->Work Offline is ticked, so the script did not install it.*",
		"The chi-squared test above stands alone[.]$"))
	expect_match(notes[3], "^R-squared and ICC: they could not be computed: R's package performance is not")
	expect_length(notes, 3)
	online <- smallSampleNotes(choice("KR"), list(intercepts, noDays), sleep, structure("pbkrtest", offline = FALSE))
	expect_match(online[1], paste0("^Small-sample test: the KR could not be run: R's package pbkrtest is not",
		" installed, and the script could not install it [(]R's reason is in the .Rout transcript[)][.] Check the",
		" connection, or install the Debian package r-cran-pbkrtest[.]"))
})

test_that("the packages a test needs", {
	expect_equal(smallSamplePackages(NULL), character(0))
	expect_equal(smallSamplePackages(choice("KR")), c("pbkrtest", "performance"))
	expect_equal(smallSamplePackages(choice("PB")), c("pbkrtest", "performance"))
	expect_equal(smallSamplePackages(choice("exactRLRT")), c("RLRsim", "performance"))
	expect_equal(smallSamplePackages(choice("")), "performance")
})

test_that("off, nothing is added; with models not nested, only the note and the R-squared", {
	expect_null(smallSampleNotes(NULL, list(intercepts, noDays), sleep, character(0)))
	none <- choice("")
	none$reason <- "no small-sample test applies, since neither model is nested in the other."
	notes <- smallSampleNotes(none, list(intercepts, noDays), sleep, character(0))
	expect_equal(notes[1], paste("Small-sample test: no small-sample test applies, since neither model is",
		"nested in the other."))
	expect_length(notes, 3)
})

test_that("each model's R-squared and ICC are performance's, with a note where none is defined", {
	r2 <- performance::r2(intercepts)
	icc <- performance::icc(intercepts, by_group = TRUE)
	expect_equal(fitMeasures(intercepts, "model A", "R-squared and ICC"),
		sprintf("R-squared and ICC, model A: marginal R-squared %.3f, conditional R-squared %.3f; ICC of Subject %.3f.",
			r2$R2_marginal, r2$R2_conditional, icc$ICC))
	expect_match(fitMeasures(correlated, "model B", "R-squared and ICC"),
		"ICC of Subject [0-9.]+ [(]performance: Model contains random slopes")
	expect_match(fitMeasures(structure(list(), class = "notAModel"), "model B", "R-squared and ICC"),
		paste0("^R-squared and ICC, model B: no R-squared is defined for this model [(]performance::r2 gives none[)];",
			" no ICC is defined for this model"))
	notes <- smallSampleNotes(choice("KR"), list(intercepts, noDays), sleep, character(0))
	expect_equal(notes[2], "Why the KR: the reason.")
	expect_match(notes[3], "^R-squared and ICC, model A: marginal")
	expect_match(notes[4], "^R-squared and ICC, model B: marginal")
})

test_that("socket workers, where R cannot fork, refit each share with lme4 in order", {
	refitted <- function(columns) vapply(columns, function(i) as.numeric(stats::logLik(lme4::refit(intercepts,
		newresp = sleep$Reaction + i))), 0)
	shares <- list(1:2, 3:5)
	expect_equal(socketShares(shares, refitted, 2), lapply(shares, refitted))
})

test_that("Kenward-Roger's test of too many rows is not run, and says why; a bootstrap of any length runs", {
	expect_error(kenwardRogerTest(intercepts, noDays, sleep, maxRows = 50),
		paste("^with 80 rows it would take too long [(]its work grows with the square of the number of rows;",
			"it is run up to 50 rows[)]$"))
	expect_length(bootstrapStatistics(correlated, intercepts, 5, 11, workers = 2), 5)
})

test_that("a bootstrap p value at the smallest the simulations can show says so", {
	text <- bootstrapTest(correlated, intercepts, 19, 7, workers = 2)
	expect_match(text, paste0("^LRT = [0-9.]+, p = 0.05 [(]19 simulations, seed 7; the smallest p value 19",
		" simulations can show is 1/[(]19 [+] 1[)] = 0.05; no simulated statistic reached the observed one, so the",
		" p value is at that limit[)]$"))
})

test_that("the bootstrap says how many simulations are done while it runs, and removes its progress file", {
	progressFile <- tempfile(fileext = ".Progress.txt")
	seen <- character(0)
	counted <- function(columns)
	{
		seen <<- c(seen, if (file.exists(progressFile)) readLines(progressFile) else "none")
		vapply(columns, function(i) as.numeric(i), 0)
	}
	shares <- split(1:60, rep(1:6, each = 10))
	expect_equal(sharesInTurn(shares, counted, progressReport(progressFile, 60)), unname(lapply(shares, counted)))
	expect_equal(seen[1:6], c("none", paste(seq(10, 50, by = 10), 60)))
	reported <- integer(0)
	parts <- forkedShares(shares, counted, 3, function(done) reported <<- c(reported, done))
	expect_equal(parts, unname(lapply(shares, counted)))
	expect_equal(reported[length(reported)], 60L)
	expect_true(all(diff(reported) > 0))
	reported <- integer(0)
	plain <- function(columns) as.numeric(columns)
	expect_equal(socketShares(shares, plain, 2, function(done) reported <<- c(reported, done)),
		unname(lapply(shares, plain)))
	expect_equal(reported, c(20L, 40L, 60L))
	withFile <- bootstrapStatistics(correlated, intercepts, 24, 11, workers = 3, progressFile = progressFile)
	expect_identical(withFile, bootstrapStatistics(correlated, intercepts, 24, 11, workers = 1))
	expect_false(file.exists(progressFile))
})

test_that("a forked worker that ends without its result fails the bootstrap, with the others collected", {
	dies <- function(columns) if (1 %in% columns) tools::pskill(Sys.getpid(), tools::SIGKILL) else columns * 2
	parts <- forkedShares(list(1:2, 3:4, 5:6), dies, 2)
	expect_s3_class(parts[[1]], "try-error")
	expect_equal(parts[2:3], list(c(6, 8), c(10, 12)))
})

test_that("the bootstrap takes the cores this R may use, or the number of workers chosen", {
	status <- tempfile()
	writeLines(c("Name:\tR", "Cpus_allowed:\tff", "Cpus_allowed_list:\t0-3,8,10-11"), status)
	expect_equal(affinityCores(status), 7L)
	writeLines("Name:\tR", status)
	expect_true(is.na(affinityCores(status)))
	cpuMax <- tempfile()
	writeLines("250000 100000", cpuMax)
	expect_equal(cgroupCores(cpuMax), 3L)
	writeLines("max 100000", cpuMax)
	expect_true(is.na(cgroupCores(cpuMax)))
	expect_true(is.na(cgroupCores(tempfile())))
	expect_equal(usableCores(), as.integer(parallelly::availableCores()))
	expect_equal(bootstrapWorkers(3L), 3L)
	expect_equal(bootstrapWorkers(0L), usableCores())
	expect_equal(bootstrapWorkers(NULL), usableCores())
})

test_that("forked workers count each simulation, so the count moves before a share is done", {
	counts <- shareCounts(TRUE)
	shares <- list(1:8, 9:16)
	slow <- function(columns) vapply(seq_along(columns), function(k)
	{
		Sys.sleep(0.3)
		counts$count(columns[1], k)
		as.numeric(columns[k])
	}, 0)
	reported <- integer(0)
	parts <- forkedShares(shares, slow, 2, function(done) reported <<- c(reported, done),
		function(share) counts$done(shares[[share]][1]))
	counts$remove()
	expect_equal(parts, lapply(shares, as.numeric))
	expect_true(any(!(reported %in% c(0L, 8L, 16L))), info = paste(reported, collapse = " "))
	expect_true(all(diff(reported) > 0))
	expect_equal(reported[length(reported)], 16L)
})

test_that("p values are given to four digits, a simulated p of 0 as below one in the simulations", {
	cases <- list(list(0.01234, NULL, "p = 0.01234"), list(0.123456, NULL, "p = 0.1235"), list(0, 999L, "p < 1/999"),
		list(0.2, 49L, "p = 0.2"), list(1e-320, NULL, "p < 2.2e-308"))
	for (case in cases) expect_identical(pText(case[[1]], case[[2]]), case[[3]])
})
