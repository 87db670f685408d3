#Small samples: beside the chi-squared test, the test that holds for few
#participants or items, and each model's R-squared and ICC. `choice` is the
#test chosen from the two models' terms (NULL when the option is off): test
#("KR", "exactRLRT", "PB" or "" when none applies), name, reason, larger (1 or
#2), term (the added random effect, for exactRLRT), simulations, seed, the
#headings the program looks for in the Comparison file and the file where
#the bootstrap says how far it has come (progressFile, NULL for none)

#The packages a choice needs: the test's, and performance for R-squared and ICC
smallSamplePackages <- function(choice)
{
	if (is.null(choice)) return(character(0))
	c(switch(choice$test, KR = "pbkrtest", exactRLRT = "RLRsim", NULL), "performance")
}

#Installs the packages that are missing unless offline; those still missing,
#with whether the script was offline
missingPackages <- function(packages, workOffline, repos)
{
	missing <- packages[!vapply(packages, requireNamespace, TRUE, quietly = TRUE)]
	if (length(missing) > 0 && !workOffline)
	{
		try(install.packages(missing, repos = repos))
		missing <- missing[!vapply(missing, requireNamespace, TRUE, quietly = TRUE)]
	}
	structure(missing, offline = workOffline)
}

notInstalledText <- function(package, what, offline)
	sprintf(paste("%s: R's package %s is not installed, and %s. %s install the Debian package r-cran-%s."),
		what, package, if (offline) "File->Work Offline is ticked, so the script did not install it" else
			"the script could not install it (R's reason is in the .Rout transcript)",
		if (offline) "Untick Work Offline, or" else "Check the connection, or", tolower(package))

#"p = 0.0123"; a simulated p value of 0 is below one in the number simulated
pText <- function(p, simulations = NULL)
{
	if (!is.null(simulations) && p == 0) return(sprintf("p < 1/%d", simulations))
	text <- format.pval(p, digits = 4, eps = .Machine$double.xmin)
	if (startsWith(text, "<")) paste("p", text) else paste("p =", text)
}

#Kenward-Roger's F test needs REML fits, which it takes from lme4 here
refitREML <- function(fit, dataObj, model = formula(fit)) lmer(model, data = dataObj, REML = TRUE)

#Its work grows with the square of the number of rows: 20,000 rows of one
#factor take over a minute, so larger data are left to the chi-squared test
kenwardRogerTest <- function(large, small, dataObj, maxRows = 10000)
{
	if (nrow(dataObj) > maxRows)
		stop(sprintf(paste("with %d rows it would take too long (its work grows with the square of the number",
			"of rows; it is run up to %d rows)"), nrow(dataObj), maxRows), call. = FALSE)
	test <- pbkrtest::KRmodcomp(refitREML(large, dataObj), refitREML(small, dataObj))$test["Ftest", ]
	sprintf("F(%s, %s) = %s, %s", format(test$ndf), format(signif(test$ddf, 5)), format(signif(test$stat, 5)),
		pText(test$p.value))
}

#The exact restricted test of one added variance: m holds only that random
#effect beside the fixed effects; its null distribution is simulated
exactRestrictedTest <- function(large, small, term, seed, dataObj, simulations = 10000)
{
	alone <- update(nobars(formula(large)), as.formula(paste(". ~ . +", term)))
	set.seed(seed)
	test <- RLRsim::exactRLRT(refitREML(large, dataObj, alone), refitREML(large, dataObj),
		refitREML(small, dataObj), nsim = simulations)
	sprintf("RLRT = %s, %s (its null distribution simulated %d times, seed %d)",
		format(signif(test$statistic, 5)), pText(test$p.value, simulations), simulations, seed)
}

#The cores this R may run on: parallelly's availableCores (CPU affinity,
#cgroup limits, job schedulers' settings), else the rule for CPU affinity and
#cgroup limits by hand; never more than the machine has
availableCores <- function()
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
	if (!is.null(chosen) && !is.na(chosen) && chosen > 0) as.integer(chosen) else availableCores()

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
	simulate(small, nsim = simulations)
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
	smallRefit <- suppressWarnings(suppressMessages(refit(small, newresp = response)))
	largeRefit <- suppressWarnings(suppressMessages(refit(large, newresp = response)))
	2 * (as.numeric(logLik(largeRefit, REML = FALSE)) - as.numeric(logLik(smallRefit, REML = FALSE)))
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

#The p value as pbkrtest's PBmodcomp takes it from the statistics: of those
#above 0, the share at or above the observed one, counting the observed one.
#(PBmodcomp itself refits the models from their calls, which name the
#script's variables, so the script does not call it.)
bootstrapP <- function(observed, reference)
{
	positive <- reference[reference > 0]
	(1 + sum(positive > observed)) / (1 + length(positive))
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

#The bootstrap's line from the simulated statistics; `more` is said last
bootstrapText <- function(large, small, reference, simulations, seed, more = "")
{
	observed <- 2 * (as.numeric(logLik(large)) - as.numeric(logLik(small)))
	p <- bootstrapP(observed, reference)
	atLimit <- if (!any(reference[reference > 0] > observed))
		"; no simulated statistic reached the observed one, so the p value is at that limit" else ""
	sprintf(paste0("LRT = %s, %s (%d simulations, seed %d; the smallest p value %d simulations can show",
		" is 1/(%d + 1) = %s%s)"), format(signif(observed, 5)), pText(p), simulations, seed, simulations, simulations,
		format(signif(1 / (simulations + 1), 3)), paste0(atLimit, more))
}

smallSampleHeadline <- function(choice, fits, dataObj, missing)
{
	heading <- choice$headings[["test"]]
	if (choice$test == "") return(paste0(heading, ": ", choice$reason))
	package <- smallSamplePackages(choice)[1]
	if (package %in% missing)
		return(paste(paste0(heading, ": ", notInstalledText(package, paste(choice$name, "could not be run"),
			isTRUE(attr(missing, "offline")))), "The chi-squared test above stands alone."))
	large <- fits[[choice$larger]]
	small <- fits[[3 - choice$larger]]
	result <- tryCatch(switch(choice$test,
		KR = kenwardRogerTest(large, small, dataObj),
		exactRLRT = exactRestrictedTest(large, small, choice$term, choice$seed, dataObj),
		PB = bootstrapTest(large, small, choice$simulations, choice$seed, bootstrapWorkers(choice$workers),
			choice$progressFile, choice$cluster, choice$firstFile)),
		error = function(e) e)
	if (inherits(result, "error"))
		return(sprintf("%s: %s could not be run: %s", heading, choice$name, conditionMessage(result)))
	sprintf("%s: %s, %s.", heading, choice$name, result)
}

#Nakagawa's marginal and conditional R-squared and the ICC of each random
#factor (named by it), from performance, with performance's warnings as
#remarks; NA and no ICC where none is defined. The report's table of both
#models takes these values, the Comparison file their line
fitMeasureValues <- function(fit)
{
	caught <- character(0)
	keep <- function(w)
	{
		caught <<- c(caught, gsub("\\s+", " ", trimws(conditionMessage(w))))
		invokeRestart("muffleWarning")
	}
	r2 <- withCallingHandlers(tryCatch(performance::r2(fit), error = function(e) NULL), warning = keep)
	icc <- withCallingHandlers(tryCatch(performance::icc(fit, by_group = TRUE), error = function(e) NULL),
		warning = keep)
	r2Defined <- is.list(r2) && !is.null(r2$R2_marginal) && !anyNA(c(r2$R2_marginal, r2$R2_conditional))
	iccDefined <- is.data.frame(icc) && nrow(icc) > 0 && !anyNA(icc$ICC)
	list(r2Marginal = if (r2Defined) unname(r2$R2_marginal) else NA_real_,
		r2Conditional = if (r2Defined) unname(r2$R2_conditional) else NA_real_,
		icc = if (iccDefined) setNames(icc$ICC, icc$Group) else numeric(0), remarks = unique(caught))
}

fitMeasuresText <- function(values, label, heading)
{
	r2Text <- if (is.na(values$r2Marginal)) "no R-squared is defined for this model (performance::r2 gives none)"
	else sprintf("marginal R-squared %.3f, conditional R-squared %.3f", values$r2Marginal, values$r2Conditional)
	iccText <- if (length(values$icc) == 0) "no ICC is defined for this model"
	else paste(sprintf("ICC of %s %.3f", names(values$icc), values$icc), collapse = ", ")
	notes <- if (length(values$remarks) > 0) paste0(" (performance: ", paste(values$remarks, collapse = " "), ")")
	else ""
	sprintf("%s, %s: %s; %s%s.", heading, label, r2Text, iccText, notes)
}

fitMeasures <- function(fit, label, heading) fitMeasuresText(fitMeasureValues(fit), label, heading)

#The paragraphs of the Comparison file that come first after lme4's table:
#the small-sample test, why it was chosen, then each model's R-squared and
#ICC (their values, as fitMeasureValues gives them, in the attribute
#"fitStatistics" for the report's table); NULL when the option is off
smallSampleNotes <- function(choice, fits, dataObj, missing, labels = c("model A", "model B"))
{
	if (is.null(choice)) return(NULL)
	notes <- smallSampleHeadline(choice, fits, dataObj, missing)
	if (choice$test != "") notes <- c(notes, paste0("Why ", choice$name, ": ", choice$reason))
	if ("performance" %in% missing)
		return(c(notes, paste0(choice$headings[["fit"]], ": ", notInstalledText("performance",
			"they could not be computed", isTRUE(attr(missing, "offline"))))))
	values <- lapply(fits, fitMeasureValues)
	measures <- mapply(fitMeasuresText, values, labels, MoreArgs = list(heading = choice$headings[["fit"]]))
	structure(c(notes, unname(measures)), fitStatistics = values)
}
