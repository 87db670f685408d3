#The bootstrap as jobs on a cluster, from the folder Pelvox writes: the
#comparison script fits both models once ("fit", keeping the fits in the
#shares folder), every job of the array refits its share of the simulations
#from those fits, all drawn from the one seed as on the desktop, and the
#comparison script runs again ("merge") with the shares' statistics in place
#of the desktop's workers. `cluster` is list(shares, folder); the step is
#the option pelvox.clusterStep, set by the folder's fit and merge scripts.

#The files of the shares folder: the fits, a share's statistics, a share's failure
clusterFitsFile <- function(folder) file.path(folder, "fits.rds")
clusterShareFile <- function(folder, share) file.path(folder, sprintf("share-%d.txt", as.integer(share)))
clusterFailureFile <- function(folder, share) file.path(folder, sprintf("share-%d.failed.txt", as.integer(share)))

#The R and lme4 a job ran with, as the shares and the fits record them
clusterVersions <- function()
	c(R = R.version.string, lme4 = as.character(utils::packageVersion("lme4")))

#The line that submits shares again from the folder
resubmitLine <- function(shares) sprintf("bash submit.sh %s", paste(shares, collapse = ","))

#Why this R cannot run a share: lme4 is not there; NULL when it is. A share
#never installs a package: the cluster's R must have it already
lme4MissingText <- function()
{
	if (requireNamespace("lme4", quietly = TRUE)) return(NULL)
	paste0("R's package lme4 is not installed for this R (", R.version.string, ", library ",
		paste(.libPaths(), collapse = ", "), "). The jobs never install packages. Load an R that has lme4 (many ",
		"clusters have one as a module: remove the first \"#\" of the marked line in pelvox.sbatch and name ",
		"it), ask the cluster's support to install it, or install it once yourself on a login node with ",
		"install.packages(\"lme4\") into your own library (R_LIBS_USER, ", Sys.getenv("R_LIBS_USER"), "), then ",
		"run \"Rscript check.R\" again.")
}

#The fit step: keeps the two fits with what the shares need, then ends R
#(the comparison's files are written by the merge)
keepClusterFits <- function(large, small, simulations, seed, cluster)
{
	dir.create(cluster$folder, showWarnings = FALSE)
	file <- clusterFitsFile(cluster$folder)
	saveRDS(list(large = large, small = small, simulations = simulations, seed = seed, shares = cluster$shares,
		versions = clusterVersions()), paste0(file, ".part"))
	file.rename(paste0(file, ".part"), file)
	writeLines(sprintf("#Both models are fitted and kept in %s for the %d shares", file, cluster$shares))
	quit(save = "no", status = 0)
}

#One share: its simulations' statistics from all the responses drawn from
#the seed, written with the versions it ran with (each to 17 digits, so
#that they are read back exactly); written under another name first, so
#that a share killed meanwhile leaves no file
runClusterShare <- function(folder, share)
{
	fits <- readRDS(clusterFitsFile(folder))
	columns <- bootstrapShares(fits$simulations, fits$shares)[[share]]
	simulated <- simulatedResponses(fits$small, fits$simulations, fits$seed)
	statistics <- vapply(columns, function(k) simulatedStatistic(fits$large, fits$small, simulated[[k]]), 0)
	versions <- clusterVersions()
	file <- clusterShareFile(folder, share)
	writeLines(c(sprintf("share %d of %d", as.integer(share), as.integer(fits$shares)),
		sprintf("simulations %d-%d of %d", min(columns), max(columns), as.integer(fits$simulations)),
		sprintf("seed %d", as.integer(fits$seed)), paste("R", versions[["R"]]), paste("lme4", versions[["lme4"]]),
		sprintf("%.17g", statistics)), paste0(file, ".part"))
	file.rename(paste0(file, ".part"), file)
	invisible(statistics)
}

#A share's file as list(share, versions, statistics), NULL when it is not there
readClusterShare <- function(folder, share)
{
	file <- clusterShareFile(folder, share)
	if (!file.exists(file)) return(NULL)
	lines <- readLines(file)
	field <- function(name) sub(paste0("^", name, " "), "", grep(paste0("^", name, " "), lines[1:5], value = TRUE))
	list(share = share, versions = c(R = field("R"), lme4 = field("lme4")),
		statistics = suppressWarnings(as.numeric(lines[-(1:5)])))
}

#What keeps the merge from running: each missing, failed, incomplete share
#or one from another R or lme4 than the fits', with the line that submits
#those shares again; empty when every share is there and fits
clusterShareProblems <- function(folder)
{
	if (!file.exists(clusterFitsFile(folder)))
		return(paste("The models were not fitted: the fit job did not end with its result (see logs/fit-*.out).",
			"Submit everything again with: bash submit.sh"))
	fits <- readRDS(clusterFitsFile(folder))
	here <- clusterVersions()
	if (!identical(here, fits$versions))
		return(sprintf(paste("The merge runs with %s and lme4 %s, the models were fitted with %s and lme4 %s: merge with",
			"the same R and lme4 (the marked line of pelvox.sbatch), with: sbatch pelvox.sbatch merge"),
			here[["R"]], here[["lme4"]], fits$versions[["R"]], fits$versions[["lme4"]]))
	expected <- lengths(bootstrapShares(fits$simulations, fits$shares))
	problems <- character(0)
	again <- integer(0)
	for (share in seq_len(fits$shares))
	{
		problem <- clusterShareProblem(folder, share, expected[share], fits$versions)
		if (is.null(problem)) next
		problems <- c(problems, problem)
		again <- c(again, share)
	}
	if (length(again) == 0) return(character(0))
	c(sprintf("%d of the %d shares cannot be merged:", length(again), as.integer(fits$shares)), problems,
		paste("Submit them again from this folder with:", resubmitLine(again)))
}

#What keeps one share from the merge, NULL when nothing does
clusterShareProblem <- function(folder, share, count, versions)
{
	got <- readClusterShare(folder, share)
	if (is.null(got))
	{
		failure <- clusterFailureFile(folder, share)
		reason <- if (file.exists(failure)) paste0(": it failed: ", paste(readLines(failure), collapse = " "))
			else sprintf(" (its job did not end with its result; see logs/share-%d.out)", as.integer(share))
		return(sprintf("Share %d is missing%s", as.integer(share), reason))
	}
	if (length(got$statistics) != count || anyNA(got$statistics))
		return(sprintf("Share %d is incomplete: it holds %d of its %d statistics", as.integer(share),
			length(got$statistics), as.integer(count)))
	for (name in c("R", "lme4"))
		if (!identical(unname(got$versions[[name]]), unname(versions[[name]])))
			return(sprintf(paste("Share %d was computed with %s %s, the models were fitted with %s %s: every share must",
				"come from the same R and lme4"),
				as.integer(share), name, got$versions[[name]], name, versions[[name]]))
	NULL
}

#The merge step: the statistics of every share in the order of the
#simulations; the line says they come from the cluster, how they compare
#with the desktop's first simulations and gives the Monte-Carlo standard
#error of p. The step "first" (Pelvox's short run on the desktop, when it
#writes the folder of a comparison it has not run) records the first
#simulations and ends R
clusterBootstrapTest <- function(large, small, simulations, seed, cluster)
{
	step <- getOption("pelvox.clusterStep")
	if (identical(step, "fit")) keepClusterFits(large, small, simulations, seed, cluster)
	if (identical(step, "first")) recordFirstSimulations(large, small, simulations, seed, cluster$first)
	reference <- unlist(lapply(seq_len(cluster$shares), function(share)
		readClusterShare(cluster$folder, share)$statistics))
	if (length(reference) != simulations) stop("the shares of the cluster's jobs are not all there", call. = FALSE)
	versions <- clusterVersions()
	#the likelihood-ratio statistic as the fits give it, for which side of it each first simulation lies
	observed <- 2 * (as.numeric(stats::logLik(large)) - as.numeric(stats::logLik(small)))
	more <- function(p) sprintf(paste("; refitted in %d shares on a cluster (%s, lme4 %s)%s; Monte-Carlo",
		"standard error of p %s"),
		as.integer(cluster$shares), versions[["R"]], versions[["lme4"]],
		processDifferenceText(readFirstSimulations(cluster$first)$statistics, reference, observed),
		format(signif(monteCarloError(p, reference), 3)))
	bootstrapText(large, small, reference, simulations, seed, more)
}

#Pelvox's short run on the desktop, for a comparison it has not run: the
#first simulations refitted as the desktop would, recorded in `file` with
#the seconds the script took before the bootstrap (the fit job's work); then
#ends R
recordFirstSimulations <- function(large, small, simulations, seed, file)
{
	before <- proc.time()[["elapsed"]]
	checked <- min(firstSimulationsChecked, simulations)
	simulated <- simulatedResponses(small, simulations, seed)
	record <- firstSimulationsRecorder(file, simulations, seed, checked, before)
	for (k in seq_len(checked)) record(k, simulatedStatistic(large, small, simulated[[k]]))
	writeLines(sprintf("#The first %d simulations are recorded in %s", checked, file))
	quit(save = "no", status = 0)
}

#How far the desktop's first simulations lie from the shares' statistics of
#the same simulations, and whether that could move p: a statistic that lies
#on the other side of the observed one (or of 0) in the two processes
#changes p by one in (1 + the simulations counted)
processDifferenceText <- function(first, reference, observed)
{
	if (length(first) == 0)
		return("; no statistics of the desktop's first simulations were kept in the folder to compare with")
	shares <- reference[seq_along(first)]
	difference <- max(abs(first - shares))
	if (difference == 0) return(sprintf("; the desktop's first %d simulations give the same statistics",
		length(first)))
	counted <- function(statistics) statistics > 0 & statistics > observed
	crossing <- sum(counted(first) != counted(shares))
	effect <- if (crossing == 0) "which moves none of them across the observed statistic, so p is the same"
		else sprintf("%d of them on the other side of the observed statistic, so p may differ by up to %s", crossing,
			format(signif(crossing / (1 + sum(reference > 0)), 3)))
	sprintf(paste("; the desktop's first %d simulations give statistics up to %s from the shares' (lme4's last",
		"digits depend on the process on poorly conditioned fits), %s"), length(first),
		format(signif(difference, 3)), effect)
}

#The standard error of a simulated p value: sqrt(p (1 - p) / n) over the
#statistics above 0 that it counts
monteCarloError <- function(p, reference) sqrt(p * (1 - p) / max(1, sum(reference > 0)))
