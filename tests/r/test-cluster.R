#The bootstrap's shares on a cluster: each refits its own simulations from
#the one draw, so that together they give the desktop's statistics; the
#merge refuses what is missing, failed, incomplete or of another lme4

sleep <- droplevels(lme4::sleepstudy[lme4::sleepstudy$Subject %in% levels(lme4::sleepstudy$Subject)[1:8], ])
small <- lme4::lmer(Reaction ~ Days + (1 | Subject), sleep, REML = FALSE)
large <- lme4::lmer(Reaction ~ Days + (Days | Subject), sleep, REML = FALSE)

#A shares folder as the fit job leaves it
fittedFolder <- function(simulations, shares)
{
	folder <- file.path(tempfile("cluster"), "shares")
	dir.create(folder, recursive = TRUE)
	saveRDS(list(large = large, small = small, simulations = simulations, seed = 11L, shares = shares,
		versions = clusterVersions()), clusterFitsFile(folder))
	folder
}

test_that("the shares' statistics, in order, are the desktop's on one worker", {
	folder <- fittedFolder(23L, 4L)
	for (share in 1:4) runClusterShare(folder, share)
	merged <- unlist(lapply(1:4, function(share) readClusterShare(folder, share)$statistics))
	expect_identical(merged, bootstrapStatistics(large, small, 23L, 11L, workers = 1L))
	expect_identical(clusterShareProblems(folder), character(0))
})

test_that("the shares split the simulations as the desktop's workers do", {
	expect_identical(lengths(bootstrapShares(10L, 4L)), c(`1` = 2L, `2` = 3L, `3` = 2L, `4` = 3L))
	expect_identical(unname(unlist(bootstrapShares(7L, 9L))), 1:7)
})

test_that("the merge names missing, failed, incomplete and other-lme4 shares and the line to submit them again", {
	folder <- fittedFolder(12L, 4L)
	for (share in 2:4) runClusterShare(folder, share)
	writeLines("the node ran out of memory", clusterFailureFile(folder, 1))
	lines <- readLines(clusterShareFile(folder, 3))
	writeLines(utils::head(lines, -1), clusterShareFile(folder, 3))
	lines <- readLines(clusterShareFile(folder, 4))
	writeLines(sub("^lme4 .*", "lme4 0.9-1", lines), clusterShareFile(folder, 4))
	expect_identical(clusterShareProblems(folder), c("3 of the 4 shares cannot be merged:",
		"Share 1 is missing: it failed: the node ran out of memory",
		"Share 3 is incomplete: it holds 2 of its 3 statistics",
		sprintf(paste("Share 4 was computed with lme4 0.9-1, the models were fitted with lme4 %s: every share must",
			"come from the same R and lme4"), clusterVersions()[["lme4"]]),
		"Submit them again from this folder with: bash submit.sh 1,3,4"))
	unlink(clusterFailureFile(folder, 1))
	expect_match(clusterShareProblems(folder)[2],
		"Share 1 is missing (its job did not end with its result; see logs/share-1.out)", fixed = TRUE)
})

test_that("without the fits the merge asks for everything again", {
	folder <- file.path(tempfile("cluster"), "shares")
	dir.create(folder, recursive = TRUE)
	expect_match(clusterShareProblems(folder), "Submit everything again with: bash submit.sh$")
})

test_that("the Monte-Carlo standard error counts the statistics above 0", {
	expect_equal(monteCarloError(0.2, c(0, 0, rep(1, 100))), sqrt(0.2 * 0.8 / 100))
})

test_that("the desktop's first simulations are compared with the shares', and what that does to p is said", {
	cases <- list(
		list(first = c(1.5, 2), reference = c(1.5, 2, 7), observed = 3,
			says = "; the desktop's first 2 simulations give the same statistics"),
		list(first = c(1.5, 2), reference = c(1.5, 2.00004, 7), observed = 3,
			says = paste("; the desktop's first 2 simulations give statistics up to 4e-05 from the shares' (lme4's last",
				"digits depend on the process on poorly conditioned fits), which moves none of them across the observed",
				"statistic, so p is the same")),
		list(first = c(2.99999, 2), reference = c(3.00001, 2, 7, 1), observed = 3,
			says = paste("; the desktop's first 2 simulations give statistics up to 2e-05 from the shares' (lme4's last",
				"digits depend on the process on poorly conditioned fits), 1 of them on the other side of the observed",
				"statistic, so p may differ by up to 0.2")),
		list(first = numeric(0), reference = 1, observed = 3,
			says = "; no statistics of the desktop's first simulations were kept in the folder to compare with"))
	for (case in cases)
		expect_identical(processDifferenceText(case$first, case$reference, case$observed), case$says)
})

test_that("the first simulations are recorded in turn, once, and read back exactly", {
	file <- tempfile("first")
	record <- firstSimulationsRecorder(file, 50L, 11L, checked = 3L)
	record(2L, 9)
	expect_false(file.exists(file))
	statistics <- c(pi, exp(1) / 7, 1e-9 + 1 / 3)
	for (k in 1:3) record(k, statistics[k])
	record(4L, 5)
	kept <- readFirstSimulations(file)
	expect_identical(kept$statistics, statistics)
	expect_identical(c(kept$simulations, kept$seed), c(50, 11))
	expect_true(kept$seconds >= 0 && kept$megabytes > 0)
	expect_identical(readFirstSimulations(tempfile("none"))$statistics, numeric(0))
	expect_identical(readFirstSimulations(NULL)$statistics, numeric(0))
	nothing <- firstSimulationsRecorder(NULL, 50L, 11L)
	expect_null(nothing(1L, 2))
})

test_that("the peak memory is the kernel's high-water mark of the process", {
	status <- tempfile("status")
	writeLines(c("Name:\tR", "VmPeak:\t  900000 kB", "VmHWM:\t  312320 kB", "VmRSS:\t  300000 kB"), status)
	expect_equal(peakMegabytes(status), 305)
	expect_true(peakMegabytes(tempfile("none")) > 100)
})

test_that("the desktop's bootstrap records its first simulations as it computes them, on one worker and on two", {
	for (workers in 1:2)
	{
		file <- tempfile("first")
		statistics <- bootstrapStatistics(large, small, 24L, 11L, workers = workers, firstFile = file)
		kept <- readFirstSimulations(file)
		expect_identical(kept$statistics, statistics[1:3], label = sprintf("%d workers", workers))
		expect_true(kept$seconds > 0 && kept$megabytes > 50)
	}
})
