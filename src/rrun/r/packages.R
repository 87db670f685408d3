#R's packages beyond lme4: installed when missing unless offline, and the text
#that says why something could not be run without one

#Installs the packages that are missing unless offline; those still missing,
#with whether the script was offline
missingPackages <- function(packages, workOffline, repos)
{
	missing <- packages[!vapply(packages, requireNamespace, TRUE, quietly = TRUE)]
	if (length(missing) > 0 && !workOffline)
	{
		try(utils::install.packages(missing, repos = repos))
		missing <- missing[!vapply(missing, requireNamespace, TRUE, quietly = TRUE)]
	}
	structure(missing, offline = workOffline)
}

#Why something could not be run: its package is not installed, and what to do
notInstalledText <- function(package, what, offline)
	sprintf(paste("%s: R's package %s is not installed, and %s. %s install the Debian package r-cran-%s."),
		what, package, if (offline) "File->Work Offline is ticked, so the script did not install it" else
			"the script could not install it (R's reason is in the .Rout transcript)",
		if (offline) "Untick Work Offline, or" else "Check the connection, or", tolower(package))
