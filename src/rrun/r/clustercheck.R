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
if (!requireNamespace("pbkrtest", quietly = TRUE))
{
	writeLines(paste("R's package pbkrtest is not installed for this R: the fit and merge jobs take the bootstrap's",
		"p value from its PBmodcomp. Install the Debian package r-cran-pbkrtest, or install.packages(\"pbkrtest\")",
		"once into your own library on a login node, then run \"Rscript check.R\" again."))
	quit(save = "no", status = 1)
}
if (!requireNamespace("performance", quietly = TRUE))
	writeLines(paste("performance is not installed: the bootstrap needs only lme4 and pbkrtest, but the Comparison",
		"will say that each model's R-squared and ICC could not be computed."))
if (!nzchar(Sys.which("sbatch")))
	writeLines("sbatch is not on the search path here: submit from a node that has Slurm.")
writeLines("This R can run the bootstrap's jobs: submit them with \"bash submit.sh\".")
