#The fits a kept R has made: a press whose model equals one fitted before (the same rows and values of the
#columns it uses, the same formula and fitting settings, the same R, lme4 and Matrix) takes that fit, its
#warnings and its convergence refit instead of fitting again. The store is the kept R's own
#(.PelvoxFitStore among the autoloads, made by its session): a script run by hand finds none and fits
#every model. Slow fits also go to the user's cache folder, written by the session once the result is
#shown, so that a new kept R finds them there.

#The kept R's store of fits; NULL in an R without one (a script run by hand) or when the setting
#(PELVOX_FIT_CACHE) is "never"
fitStoreOf <- function(setting = "")
{
	if (identical(setting, "never")) return(NULL)
	store <- get0(".PelvoxFitStore", envir = .AutoloadEnv, inherits = FALSE)
	if (is.environment(store)) store else NULL
}

#The MD5 sum of an R value as R serializes it (version 2, which writes every vector out whole, so that
#equal values give equal bytes however R holds them); base R sums files only
valueHash <- function(value)
{
	file <- tempfile("pelvox-hash")
	on.exit(unlink(file))
	connection <- file(file, "wb")
	serialize(value, connection, version = 2)
	close(connection)
	unname(tools::md5sum(file))
}

#What the fitting function and its refit depend on beside the formula and the data: the kind, family,
#link and quadrature, their code, the second optimizers and the versions of R, lme4 and Matrix
fitSettings <- function(kind, family, nAGQ, fit, refit)
	list(kind = kind, family = if (is.null(family)) NULL else c(family$family, family$link), nAGQ = nAGQ,
		fit = deparse(fit), refit = deparse(refit), optimizers = secondOptimizers, r = R.version.string,
		lme4 = as.character(utils::packageVersion("lme4")), Matrix = as.character(utils::packageVersion("Matrix")))

#Each model's key: the sums of the columns it uses (each column hashed once) and of the row names, its
#formula as text and the settings
fitKeysOf <- function(models, data, settings)
{
	columns <- unique(unlist(lapply(models, all.vars)))
	columnHashes <- vapply(columns, function(column) valueHash(data[[column]]), "")
	rowsHash <- valueHash(.row_names_info(data, type = 0L))
	vapply(models, function(model) valueHash(list(columns = columnHashes[all.vars(model)], rows = rowsHash,
		formula = format(model), settings = settings)), "")
}

#The fit kept under a key, from memory or else from the cache folder (then kept in memory as well);
#NULL when there is none or its file cannot be read
keptFit <- function(store, key)
{
	kept <- store$fits[[key]]
	if (is.null(kept) && nzchar(store$folder))
	{
		file <- file.path(store$folder, paste0(key, ".rds"))
		if (file.exists(file)) kept <- tryCatch(readRDS(file), error = function(e) NULL)
		if (!is.null(kept))
		{
			Sys.setFileTime(file, Sys.time())
			kept$bytes <- fitBytes(kept$fit)
		}
	}
	if (!is.null(kept)) rememberFit(store, key, kept)
	kept
}

#Each model's kept fit or NULL, in the models' order; all NULL without a store
keptFitsOf <- function(store, keys)
{
	if (is.null(store)) return(list(NULL, NULL))
	lapply(keys, function(key) keptFit(store, key))
}

#A fit's size in memory, estimated from its model frame and the fields of its predictor and response: eight
#bytes a value, twelve a value of a sparse matrix (object.size would count every row name of lme4's X, a
#second at a million rows)
fitBytes <- function(fit)
{
	fieldValues <- function(object) lapply(names(object$getClass()@fieldClasses), function(name) object[[name]])
	valueBytes <- function(value)
	{
		if (is.atomic(value)) return(8 * length(value))
		if (isS4(value) && methods::.hasSlot(value, "x")) return(12 * length(value@x))
		if (is.list(value)) return(sum(vapply(value, valueBytes, 0)))
		0
	}
	sum(vapply(c(list(fit@frame), fieldValues(fit@pp), fieldValues(fit@resp)), valueBytes, 0))
}

#Keeps the fit in memory as the latest used, dropping the longest unused beyond the store's number of fits
#or bytes (the latest is always kept)
rememberFit <- function(store, key, kept)
{
	fits <- store$fits
	fits[[key]] <- NULL
	fits <- c(fits, stats::setNames(list(kept), key))
	bytes <- vapply(fits, function(fit) fit$bytes, 0)
	while (length(fits) > 1 && (length(fits) > store$mostFits || sum(bytes) > store$mostBytes))
	{
		fits <- fits[-1]
		bytes <- bytes[-1]
	}
	store$fits <- fits
	invisible(NULL)
}

#A new fit is kept in memory, and one that took at least the store's seconds is left for the session to
#write to the cache folder. Fits that failed are not kept
keepFit <- function(store, key, fitted, seconds, comparison, dataFile)
{
	if (is.null(store) || is.null(fitted) || inherits(fitted$fit, "error")) return(invisible(NULL))
	kept <- list(fit = fitted$fit, warnings = fitted$warnings, second = fitted$second, comparison = comparison,
		dataFile = dataFile, bytes = fitBytes(fitted$fit))
	rememberFit(store, key, kept)
	if (nzchar(store$folder) && seconds >= store$diskSeconds)
		store$pending[[key]] <- list(file = file.path(store$folder, paste0(key, ".rds")),
			value = kept[c("fit", "warnings", "second", "comparison", "dataFile")])
	invisible(NULL)
}

#A kept fit as its block takes it: as fitAhead made it, for this comparison's formula
fittedFromKept <- function(kept, model) list(fit = kept$fit, warnings = kept$warnings, model = model,
	second = kept$second)

#Every model's fit ahead of the blocks: the kept ones, those fitted side by side, and the others fitted
#here in order (up to the first that fails, whose block then stops). Each new fit is kept. Without a store
#the fits made side by side (or NULL), as before
fitsWithStore <- function(store, keys, kept, fitsAhead, models, dataObj, fit, refit, seconds, comparison,
	dataFile)
{
	if (is.null(store)) return(fitsAhead)
	if (is.null(fitsAhead)) fitsAhead <- vector("list", length(models))
	fits <- vector("list", length(models))
	for (i in seq_along(models))
	{
		if (!is.null(kept[[i]])) fits[[i]] <- fittedFromKept(kept[[i]], models[[i]])
		else
		{
			took <- seconds
			if (is.null(fitsAhead[[i]])) took <- system.time(fitsAhead[[i]] <- fitAhead(models[[i]], dataObj, fit,
				refit))[["elapsed"]]
			fits[[i]] <- fitsAhead[[i]]
			keepFit(store, keys[[i]], fits[[i]], took, comparison, dataFile)
			if (inherits(fits[[i]]$fit, "error")) break
		}
	}
	fits
}

#One line per model whose kept fit was used, for the transcript and the Comparison's notes
keptFitNotes <- function(kept, labels, dataFile)
{
	notes <- character(0)
	for (i in seq_along(kept))
		if (!is.null(kept[[i]]))
		{
			where <- if (identical(kept[[i]]$dataFile, dataFile)) "" else
				sprintf(" of %s", basename(kept[[i]]$dataFile))
			notes <- c(notes, sprintf("%s: the fit made in comparison %d%s was used; data, formula and options are the same.",
				labels[i], kept[[i]]$comparison, where))
		}
	notes
}
