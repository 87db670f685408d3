#The merge job of the bootstrap on a cluster: when every share is there,
#from the same R and lme4 as the fits, the comparison script runs again
#with the shares' statistics and writes the comparison's files in this
#folder; otherwise it says which shares to submit again, and how, in the
#comparison's error file
mergeErrorFile <- ..errorFile..
shareFolder <- "shares"
#Stops the merge, its reason in the comparison's error file and the job's output
mergeStopped <- function(lines)
{
	writeLines(lines, mergeErrorFile)
	writeLines(lines)
	quit(save = "no", status = 1)
}
lme4Missing <- lme4MissingText()
if (!is.null(lme4Missing)) mergeStopped(lme4Missing)
shareProblems <- clusterShareProblems(shareFolder)
if (length(shareProblems) > 0) mergeStopped(shareProblems)
unlink(mergeErrorFile)
options(pelvox.clusterStep = "merge")
source("comparison.R", echo = TRUE, max.deparse.length = 300)
