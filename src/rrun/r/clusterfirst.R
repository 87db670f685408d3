#The first simulations of a bootstrap, kept for a cluster folder: their
#statistics as one process of the desktop computed them (a fit's last digits
#can depend on the process, and the merge says how far the shares' lie from
#them), the seconds a simulation took and the process's peak memory (from
#which Pelvox asks the cluster for time and memory)

#How many first simulations are recorded: enough to time a refit without
#the first one's start alone, few enough for a short run before the folder
firstSimulationsChecked <- 3L

#A function to call with each simulation's number and statistic as it is
#done: it keeps the first `checked` ones done in this process in turn and
#then writes them to `file` with the seconds a simulation took since it was
#made; nothing when `file` is NULL. A forked worker that does not start at
#simulation 1 records nothing
firstSimulationsRecorder <- function(file, simulations, seed, checked = firstSimulationsChecked, before = NA)
{
	if (is.null(file) || checked < 1) return(function(simulation, statistic) invisible(NULL))
	start <- proc.time()[["elapsed"]]
	statistics <- numeric(0)
	function(simulation, statistic)
	{
		if (simulation != length(statistics) + 1L || simulation > checked) return(invisible(NULL))
		statistics <<- c(statistics, statistic)
		if (simulation == checked)
			writeFirstSimulations(file, list(simulations = simulations, seed = seed, statistics = statistics,
				seconds = (proc.time()[["elapsed"]] - start) / checked, megabytes = peakMegabytes(), before = before))
		invisible(NULL)
	}
}

#The peak memory of this process in MB: the kernel's high-water mark of its
#resident memory (Linux, VmHWM), else R's own heap at its largest and 100 MB
#for R itself
peakMegabytes <- function(status = "/proc/self/status")
{
	lines <- tryCatch(suppressWarnings(readLines(status)), error = function(e) character(0))
	peak <- grep("^VmHWM:", lines, value = TRUE)
	if (length(peak) == 1) return(as.numeric(gsub("[^0-9]", "", peak)) / 1024)
	sum(gc()[, 6]) + 100
}

#The record as lines "name value" and one "statistic" line each (17 digits,
#read back exactly); written under another name first, so that a process
#ended meanwhile leaves no half file
writeFirstSimulations <- function(file, record)
{
	lines <- c("#The first simulations of Pelvox's bootstrap, as one process computed them",
		sprintf("simulations %d", as.integer(record$simulations)), sprintf("seed %d", as.integer(record$seed)),
		sprintf("seconds-per-simulation %.6g", record$seconds), sprintf("peak-megabytes %.6g", record$megabytes),
		if (!is.na(record$before)) sprintf("seconds-before-bootstrap %.6g", record$before),
		sprintf("statistic %.17g", record$statistics))
	try({
		writeLines(lines, paste0(file, ".part"))
		file.rename(paste0(file, ".part"), file)
	}, silent = TRUE)
}

#A record as list(simulations, seed, seconds, megabytes, statistics); no
#statistics when there is none
readFirstSimulations <- function(file)
{
	if (is.null(file) || !file.exists(file)) return(list(statistics = numeric(0)))
	lines <- readLines(file)
	value <- function(name)
	{
		found <- grep(paste0("^", name, " "), lines, value = TRUE)
		suppressWarnings(as.numeric(sub(paste0("^", name, " "), "", found)))
	}
	list(simulations = value("simulations"), seed = value("seed"), seconds = value("seconds-per-simulation"),
		megabytes = value("peak-megabytes"), statistics = value("statistic"))
}
