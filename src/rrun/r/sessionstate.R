#The R session as the script found it, given back at the end, and the handler
#that keeps the reason should the script stop

#The R session as the script found it, so that a run in an interactive R leaves it so
keepSessionState <- function()
	list(error = getOption("error"), language = Sys.getenv("LANGUAGE", unset = NA))

#Gives the session its error handler and language back
restoreSessionState <- function(state)
{
	options(error = state$error)
	if (is.na(state$language)) Sys.unsetenv("LANGUAGE") else Sys.setenv(LANGUAGE = state$language)
	invisible(NULL)
}

#Should the script stop, its reason goes to the error file; R ends unless it is
#interactive, where the session gets its own handler back
stopHandler <- function(errorFile, state)
	function()
	{
		writeLines(sub("^Error: ", "", sub("\n+$", "", geterrmessage())), errorFile)
		if (!interactive()) quit(save = "no", status = 1, runLast = FALSE)
		restoreSessionState(state)
	}
