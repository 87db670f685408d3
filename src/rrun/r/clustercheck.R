#Says whether this R can run the bootstrap's jobs: run "Rscript check.R" in
#the folder on the cluster (on a login node, or after the site's
#"module load R") before "bash submit.sh"
writeLines(paste("R:", R.version.string, "in", R.home()))
lme4Missing <- lme4MissingText()
if (!is.null(lme4Missing))
{
	writeLines(lme4Missing)
	quit(save = "no", status = 1)
}
writeLines(paste("lme4:", utils::packageVersion("lme4")))
if (!requireNamespace("performance", quietly = TRUE))
	writeLines(paste("performance is not installed: the bootstrap needs only lme4, but the Comparison will say that",
		"each model's R-squared and ICC could not be computed."))
if (!nzchar(Sys.which("sbatch")))
	writeLines("sbatch is not on the search path here: submit from a node that has Slurm.")
writeLines("This R can run the bootstrap's jobs: submit them with \"bash submit.sh\".")
