#The parametric bootstrap: the cores and workers it runs on, the responses
#simulated from the smaller model, their statistics refitted in shares, and
#its p value from pbkrtest's PBmodcomp

#The cores this R may run on: parallelly's availableCores (CPU affinity,
#cgroup limits, job schedulers' settings), else the rule for CPU affinity and
#cgroup limits by hand; never more than the machine has
usableCores <- function()
{
	if (requireNamespace("parallelly", quietly = TRUE)) return(max(1L, as.integer(parallelly::availableCores())))
	cores <- max(1L, parallel::detectCores(), na.rm = TRUE)
	as.integer(max(1L, min(cores, affinityCores(), cgroupCores(), na.rm = TRUE)))
}

#The CPUs of this process's affinity (Linux: Cpus_allowed_list, "0-3,8"), or NA
affinityCores <- function(status = "/proc/self/status")
{
	lines <- tryCatch(suppressWarnings(readLines(status)), error = function(e) character(0))
	list <- sub("^Cpus_allowed_list:[[:space:]]*", "", grep("^Cpus_allowed_list:", lines, value = TRUE))
	if (length(list) != 1) return(NA_integer_)
	ranges <- strsplit(strsplit(list, ",")[[1]], "-")
	sum(vapply(ranges, function(r) { r <- as.integer(r); if (length(r) == 2) r[2] - r[1] + 1L else 1L }, 0L))
}

#The cores a cgroup (version 2) quota allows ("200000 100000" is 2), or NA
cgroupCores <- function(cpuMax = "/sys/fs/cgroup/cpu.max")
{
	fields <- tryCatch(strsplit(suppressWarnings(readLines(cpuMax, n = 1)), " ")[[1]], error = function(e) character(0))
	if (length(fields) != 2 || fields[1] == "max") return(NA_integer_)
	max(1L, as.integer(ceiling(as.numeric(fields[1]) / as.numeric(fields[2]))))
}

#The bootstrap's workers: the number chosen in File->Bootstrap simulations...,
#or (0 or NULL) one per core this R may use
bootstrapWorkers <- function(chosen = NULL)
	if (!is.null(chosen) && !is.na(chosen) && chosen > 0) as.integer(chosen) else usableCores()

#Likelihood-ratio statistics of the larger against the smaller model on the
#responses simulated from the smaller, as pbkrtest computes them. Drawn once,
#in this R, from `seed`; the workers refit them in shares (four per worker,
#each taken by the next free worker, so that a busy core holds up little; more
#shares cost a fork each) and the statistics are put back in order, so the
#result is the same on any number of workers. Forked workers where R can
#fork, else socket workers; one worker takes shares of ten in turn in this R.
#While it runs, progressFile (unless NULL) says how many simulations are
#done: forked workers count each simulation in a file of their share, which
#this R adds up at least once a second; otherwise after each share. It is
#removed at the end.
bootstrapStatistics <- function(large, small, simulations, seed, workers = bootstrapWorkers(), progressFile = NULL,
	firstFile = NULL)
{
	simulated <- simulatedResponses(small, simulations, seed)
	workers <- max(1L, min(workers, simulations))
	shares <- bootstrapShares(simulations, if (workers == 1) ceiling(simulations / 10) else 4 * workers)
	counts <- shareCounts(!is.null(progressFile) && workers > 1 && .Platform$OS.type == "unix")
	on.exit({ if (!is.null(progressFile)) unlink(progressFile); counts$remove() })
	report <- progressReport(progressFile, simulations)
	report(0L)
	statistics <- function(columns)
		vapply(seq_along(columns), function(k)
		{
			statistic <- simulatedStatistic(large, small, simulated[[columns[k]]])
			counts$count(columns[1], k)
			first(columns[k], statistic)
			statistic
		}, 0)
	first <- firstSimulationsRecorder(firstFile, simulations, seed, min(firstSimulationsChecked, length(shares[[1]])))
	parts <- if (workers == 1) sharesInTurn(shares, statistics, report)
		else if (.Platform$OS.type == "unix")
			forkedShares(shares, statistics, workers, report, function(share) counts$done(shares[[share]][1]))
		else socketShares(shares, statistics, workers, report)
	failed <- Filter(function(part) inherits(part, "try-error"), parts)
	if (length(failed) > 0) stop(conditionMessage(attr(failed[[1]], "condition")), call. = FALSE)
	unname(unlist(parts))
}

#All the bootstrap's responses, drawn from the smaller model in one go from
#the seed: a share of the simulations refitted elsewhere (a worker, a job
#on a cluster) takes its columns from the same draw
simulatedResponses <- function(small, simulations, seed)
{
	set.seed(seed)
	stats::simulate(small, nsim = simulations)
}

#The simulations 1..n split into `count` shares of consecutive numbers
bootstrapShares <- function(simulations, count)
{
	count <- min(simulations, count)
	split(seq_len(simulations), ceiling(seq_len(simulations) * count / simulations))
}

#The likelihood-ratio statistic of both models refitted to one simulated response
simulatedStatistic <- function(large, small, response)
{
	smallRefit <- suppressWarnings(suppressMessages(lme4::refit(small, newresp = response)))
	largeRefit <- suppressWarnings(suppressMessages(lme4::refit(large, newresp = response)))
	2 * (as.numeric(stats::logLik(largeRefit, REML = FALSE)) - as.numeric(stats::logLik(smallRefit, REML = FALSE)))
}

#How far each share running in a worker has come: the worker writes the
#simulations it has done into a file of its share (named by its first
#simulation) in a folder of its own, which this R reads; nothing when off
shareCounts <- function(on)
{
	if (!on) return(list(count = function(share, done) NULL, done = function(share) 0L, remove = function() NULL))
	folder <- tempfile("bootstrap-counts")
	dir.create(folder)
	file <- function(share) file.path(folder, share)
	list(count = function(share, done) try(writeLines(as.character(done), file(share)), silent = TRUE),
		done = function(share)
		{
			done <- suppressWarnings(as.integer(tryCatch(readLines(file(share), n = 1), error = function(e) NA)))
			if (length(done) == 1 && !is.na(done)) done else 0L
		},
		remove = function() unlink(folder, recursive = TRUE))
}

#Says how many of the simulations are done: "done total" written over the
#progress file, which the program reads while R runs; nothing without a file
progressReport <- function(progressFile, simulations)
{
	if (is.null(progressFile)) return(function(done) invisible(NULL))
	function(done) invisible(try(writeLines(sprintf("%d %d", as.integer(done), as.integer(simulations)),
		progressFile), silent = TRUE))
}

#The shares one after the other in this R, the simulations done reported after each
sharesInTurn <- function(shares, statistics, report = function(done) NULL)
{
	parts <- vector("list", length(shares))
	for (i in seq_along(shares))
	{
		parts[[i]] <- statistics(shares[[i]])
		report(sum(lengths(shares[seq_len(i)])))
	}
	parts
}

#Each share in a forked worker of its own, a new one started as soon as one
#ends, at most `workers` at once; the simulations done are reported as each
#share comes back and, with those of the running shares (`partial` of a
#share's number), at least once a second while they run. A worker's error
#comes back as its share ("try-error").
forkedShares <- function(shares, statistics, workers, report = function(done) NULL, partial = function(share) 0L)
{
	parts <- vector("list", length(shares))
	running <- list()
	nextShare <- 1L
	done <- 0L
	reported <- 0L
	while (nextShare <= length(shares) || length(running) > 0)
	{
		while (length(running) < workers && nextShare <= length(shares))
		{
			job <- parallel::mcparallel(statistics(shares[[nextShare]]))
			running[[as.character(job$pid)]] <- list(job = job, share = nextShare)
			nextShare <- nextShare + 1L
		}
		back <- suppressWarnings(parallel::mccollect(lapply(running, `[[`, "job"), wait = FALSE, timeout = 1))
		for (pid in names(back))
		{
			share <- running[[pid]]$share
			parts[share] <- list(if (is.null(back[[pid]])) workerLost() else back[[pid]])
			running[[pid]] <- NULL
			done <- done + length(shares[[share]])
		}
		counted <- done + sum(vapply(running, function(job) as.integer(partial(job$share)), 0L))
		if (counted > reported) report(counted)
		reported <- max(reported, counted)
	}
	parts
}

#A share whose worker ended without its result, as a worker's error
workerLost <- function()
	structure("", class = "try-error", condition = simpleError("a worker of the bootstrap ended without its result"))

#In rounds of one share per worker, the simulations done reported after each
socketShares <- function(shares, statistics, workers, report = function(done) NULL)
{
	cluster <- parallel::makePSOCKcluster(workers)
	on.exit(parallel::stopCluster(cluster))
	parallel::clusterEvalQ(cluster, suppressPackageStartupMessages(library(lme4)))
	parts <- list()
	for (round in split(seq_along(shares), ceiling(seq_along(shares) / workers)))
	{
		parts <- c(parts, parallel::clusterApplyLB(cluster, shares[round], statistics))
		report(sum(lengths(shares[seq_len(max(round))])))
	}
	parts
}

#The observed statistic and the p value, from pbkrtest's PBmodcomp given
#the statistics simulated here (ref): p = (1 + simulated statistics above the
#observed one) / (1 + simulated statistics above 0). PBmodcomp takes the
#observed statistic from both models fitted again from their calls, where
#their formulas were made (the script's data)
bootstrapResult <- function(large, small, reference)
{
	test <- pbkrtest::PBmodcomp(large, small, ref = reference)$test
	list(observed = test["PBtest", "stat"], p = test["PBtest", "p.value"])
}

#On a cluster (`cluster` not NULL) the statistics come from its jobs' shares
bootstrapTest <- function(large, small, simulations, seed, workers = bootstrapWorkers(), progressFile = NULL,
	cluster = NULL, firstFile = NULL)
{
	if (!is.null(cluster)) return(clusterBootstrapTest(large, small, simulations, seed, cluster))
	writeLines(sprintf("#The bootstrap's %d simulations are shared among %d worker%s", simulations,
		as.integer(workers), if (workers == 1) "" else "s"))
	reference <- bootstrapStatistics(large, small, simulations, seed, workers, progressFile, firstFile)
	bootstrapText(large, small, reference, simulations, seed)
}

#The bootstrap's line from the simulated statistics; what `more` makes of
#the p value is said last
bootstrapText <- function(large, small, reference, simulations, seed, more = function(p) "")
{
	result <- bootstrapResult(large, small, reference)
	atLimit <- if (!any(reference[reference > 0] > result$observed))
		"; no simulated statistic reached the observed one, so the p value is at that limit" else ""
	sprintf(paste0("LRT = %s, %s (%d simulations, seed %d; the smallest p value %d simulations can show",
		" is 1/(%d + 1) = %s%s)"), format(signif(result$observed, 5)), pText(result$p), simulations, seed, simulations,
		simulations, format(signif(1 / (simulations + 1), 3)), paste0(atLimit, more(result$p)))
}
