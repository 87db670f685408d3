options(echo = FALSE)
#The prepared R's own code, run once lme4 is loaded and before any script. R
#echoes none of it, nor the caller's warm-up after it (what R writes meanwhile
#stays out of the transcripts, and a pipe that nobody reads while the user
#builds the models holds what little is left); the reset gives the echo back
#for the scripts, as a cold run echoes them

#The first fit, summary, anova, lattice plot and data reading of an R session
#cost more than later ones (lazy-loaded functions, S4 method caches, graphics
#set-up): made here on lme4's own data. All it makes is local; it draws no
#random numbers and leaves no device open
invisible(try(suppressWarnings(suppressMessages(local({
	d <- lme4::sleepstudy
	a <- lme4::lmer(Reaction ~ Days + (Days | Subject), d, REML = FALSE)
	b <- lme4::lmer(Reaction ~ Days + (1 | Subject), d, REML = FALSE)
	utils::capture.output(summary(a), stats::anova(a, b), utils::installed.packages())
	utils::read.table(text = "a,b\n1,2", sep = ",", header = TRUE)
	grDevices::pdf(NULL)
	tryCatch({
		print(plot(a, type = c("p", "smooth")))
		stats::qqnorm(stats::residuals(a))
		graphics::hist(stats::residuals(a))
	}, finally = grDevices::dev.off())
}))), silent = TRUE))

#The store of the fits the comparisons make, for the next ones to take again
#(the comparison script's fitcache.R uses it): in memory up to a number of
#fits and bytes; those that took some seconds also as files in the cache
#folder the program names in PELVOX_FIT_CACHE_FOLDER (none: memory only),
#written once a comparison's result is shown and kept under a size, the
#longest unused out first (PELVOX_FIT_DISK_SECONDS sets the seconds, 2 by
#default). Among the autoloads, as the reset below
local({
	store <- new.env()
	store$folder <- Sys.getenv("PELVOX_FIT_CACHE_FOLDER")
	Sys.unsetenv("PELVOX_FIT_CACHE_FOLDER")
	store$fits <- list()
	store$pending <- list()
	store$mostFits <- 8
	store$mostBytes <- 2^30
	store$diskSeconds <- suppressWarnings(as.numeric(Sys.getenv("PELVOX_FIT_DISK_SECONDS", "2")))
	if (is.na(store$diskSeconds)) store$diskSeconds <- 2
	store$mostDiskBytes <- 2 * 2^30
	assign(".PelvoxFitStore", store, envir = .AutoloadEnv)
})

#The session as it is now, ready for a script; after the caller's own warm-up
#(if any) and after each script, the line .PelvoxNextComparison() says it is
#ready and puts it back as it is now (its objects, options, random number
#generator, working folder, environment variables, attached packages, devices,
#connections and sinks), so that nothing of one comparison is seen by the next.
#It collects no garbage: a full collection takes a tenth of a second, and R
#makes one when it needs to. It lives outside the global environment, which
#the reset empties, among the autoloads, already on every session's search
#path (the base environment is locked)
local({
	start <- list(options = utils::modifyList(options(), list(echo = TRUE)), folder = getwd(), search = search(),
		environment = Sys.getenv(), rng = RNGkind(), locale = Sys.getlocale("LC_COLLATE"), connections = getAllConnections())
	reset <- function()
	{
		for (connection in setdiff(getAllConnections(), start$connections))
			try(close(getConnection(connection)), silent = TRUE)
		grDevices::graphics.off()
		for (name in setdiff(search(), start$search)) try(detach(name, character.only = TRUE), silent = TRUE)
		added <- setdiff(names(options()), names(start$options))
		options(stats::setNames(vector("list", length(added)), added))
		options(start$options)
		setwd(start$folder)
		now <- Sys.getenv()
		Sys.unsetenv(setdiff(names(now), names(start$environment)))
		changed <- names(start$environment)[is.na(now[names(start$environment)]) |
			now[names(start$environment)] != start$environment]
		if (length(changed) > 0) do.call(Sys.setenv, as.list(start$environment[changed]))
		Sys.setlocale("LC_COLLATE", start$locale)
		do.call(RNGkind, as.list(start$rng))
		rm(list = ls(globalenv(), all.names = TRUE), envir = globalenv())
		if (exists("last.warning", envir = baseenv(), inherits = FALSE)) rm("last.warning", envir = baseenv())
	}
	#The fits the script left for the cache folder, each written under a name
	#of its own and then renamed (another kept R may read the folder), then the
	#longest unused files removed beyond the folder's size, and the parts an R
	#ended while writing left over a day ago
	writePendingFits <- function(store)
	{
		pending <- store$pending
		store$pending <- list()
		if (length(pending) == 0) return(invisible(NULL))
		dir.create(store$folder, recursive = TRUE, showWarnings = FALSE)
		for (entry in pending)
		{
			part <- paste0(entry$file, ".", Sys.getpid(), ".part")
			saved <- tryCatch({ saveRDS(entry$value, part, compress = FALSE); TRUE }, error = function(e) FALSE)
			if (!saved || !file.rename(part, entry$file)) unlink(part)
		}
		files <- list.files(store$folder, pattern = "[.]rds$", full.names = TRUE)
		details <- file.info(files)
		details <- details[order(details$mtime, decreasing = TRUE), ]
		unlink(rownames(details)[cumsum(details$size) > store$mostDiskBytes])
		parts <- list.files(store$folder, pattern = "[.]part$", full.names = TRUE)
		unlink(parts[difftime(Sys.time(), file.info(parts)$mtime, units = "days") > 1])
	}
	#The ready line first, where it is seen whatever sinks the script left open,
	#so that the program shows the result at once; R reads the next script only
	#once the reset is done
	assign(".PelvoxNextComparison", function()
	{
		while (sink.number() > 0) sink()
		if (sink.number(type = "message") != 2) sink(type = "message")
		cat(paste0("PELVOX", "-READY"), "\n", sep = "")
		flush(stdout())
		invisible(try(suppressWarnings(reset()), silent = TRUE))
		invisible(try(suppressWarnings(writePendingFits(get(".PelvoxFitStore", envir = .AutoloadEnv))), silent = TRUE))
	}, envir = .AutoloadEnv)
})
