#The report's parts: made side by side where R can fork, each part's blocks or
#the note that it failed, its warnings, and the report's files written

#The report's parts: each part's blocks, or, should it fail, a note saying
#so; its lines for the warnings ride along as the blocks' "warnings"
reportPart <- function(what, blocks)
{
	tryCatch(blocks, error = function(e)
	{
		text <- sprintf("The report's %s could not be made: %s", what, conditionMessage(e))
		structure(list(list(type = "note", text = text)), warnings = paste("report", text, sep = ";"))
	})
}

#The lines for the warnings a report part carries
partWarnings <- function(blocks) attr(blocks, "warnings")

#The report's functions run once in a script: R's compiler would take longer
#to compile them on their first call (some 0.2 s) than they take to run, so
#they run as they are; the compiler's level is put back afterwards
withoutCompiling <- function(code)
{
	level <- compiler::enableJIT(0)
	on.exit(compiler::enableJIT(level))
	code
}

#The report's parts, each a function giving its blocks, made side by side
#where R can fork (as the models' fits are, and unless PELVOX_SIDE_BY_SIDE is
#"never"): the first here, each other in a forked R process; a part whose
#process ends without its blocks is made here after all. In their order,
#each through reportPart (named by the list's names)
reportPartsSideBySide <- function(parts, setting = "")
{
	made <- function(i) reportPart(names(parts)[i], parts[[i]]())
	if (!canForkParts(setting)) return(lapply(seq_along(parts), made))
	jobs <- lapply(seq_along(parts)[-1], function(i)
		tryCatch(parallel::mcparallel(made(i), mc.set.seed = FALSE), error = function(e) NULL))
	first <- made(1)
	others <- lapply(seq_along(jobs), function(j)
	{
		back <- if (is.null(jobs[[j]])) NULL else suppressWarnings(parallel::mccollect(jobs[[j]]))[[1]]
		if (is.list(back) && !inherits(back, "try-error")) back else made(j + 1)
	})
	c(list(first), others)
}

#Whether the report's parts can be made in forked R processes
canForkParts <- function(setting)
	.Platform$OS.type == "unix" && !(.Platform$GUI %in% c("RStudio", "AQUA")) && setting != "never" &&
		isTRUE(parallel::detectCores() > 1)

#The small-sample paragraphs as the report takes them: the test's line, each
#model's R-squared and ICC line, and the others (why the test)
smallSampleReportParts <- function(paragraphs, choice)
{
	if (is.null(choice) || length(paragraphs) == 0) return(list(line = NULL, fitLines = NULL, others = character(0)))
	fit <- startsWith(paragraphs, choice$headings[["fit"]])
	list(line = paragraphs[1], fitLines = paragraphs[fit], others = paragraphs[-c(1, which(fit))])
}

#A formula as one line of text
formulaText <- function(formula) paste(trimws(deparse(formula, width.cutoff = 500)), collapse = " ")

#The report's line on the rows used and left out
reportRowsText <- function(used, leftOut)
	if (is.null(leftOut)) sprintf("Both models were fitted to all %d rows of the data file.", used) else leftOut

#Writes the content file and the page; the lines for the warnings should
#either fail
writeReport <- function(blocks, reportFile, pageFile, details)
{
	failed <- character(0)
	for (write in list(function() writeReportBlocks(blocks, reportFile),
		function() writeReportPage(blocks, pageFile, details)))
		failed <- c(failed, tryCatch({ write(); NULL }, error = function(e)
			paste("report", paste("the report could not be written:", conditionMessage(e)), sep = ";")))
	failed
}
