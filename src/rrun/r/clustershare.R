#One job of the bootstrap's array on a cluster: share number <task id> of
#the simulations, refitted from the models the fit job kept. Run from the
#folder as "Rscript share.R <share>"; it never installs a package
shareFolder <- "shares"
share <- suppressWarnings(as.integer(commandArgs(trailingOnly = TRUE)[1]))
#Stops the share, its reason in the share's failure file for the merge to name
shareFailed <- function(reason)
{
	if (!is.na(share)) writeLines(reason, clusterFailureFile(shareFolder, share))
	message("The share could not be computed: ", reason)
	quit(save = "no", status = 1)
}
if (is.na(share) || share < 1) shareFailed("give the share's number, as Slurm's array task id: Rscript share.R 3")
unlink(clusterFailureFile(shareFolder, share))
lme4Missing <- lme4MissingText()
if (!is.null(lme4Missing)) shareFailed(lme4Missing)
suppressPackageStartupMessages(library(lme4))
statistics <- tryCatch(runClusterShare(shareFolder, share), error = function(e) e)
if (inherits(statistics, "error")) shareFailed(conditionMessage(statistics))
writeLines(sprintf("Share %d: %d statistics written to %s", share, length(statistics),
	clusterShareFile(shareFolder, share)))
