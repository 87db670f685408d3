#The comparison's outputs: the result line, the boundary-corrected p value,
#the notes, the Comparison file and the warnings file

#The result line: degrees of freedom, statistic and p value of the test.
#lme4 before 1.1-22 names the degrees of freedom "Chi Df", later versions "Df"
resultValues <- function(lrtTable)
{
	dfColumn <- if ("Chi Df" %in% colnames(lrtTable)) "Chi Df" else "Df"
	c(lrtTable[2, dfColumn], lrtTable[2, "Chisq"], lrtTable[2, "Pr(>Chisq)"])
}

#A variance tested at zero lies on the boundary of its range: the p value of a
#50:50 mixture of chi-squared with q and q + 1 degrees of freedom
boundaryCorrectedP <- function(statistic, q)
	0.5 * stats::pchisq(statistic, q, lower.tail = FALSE) + 0.5 * stats::pchisq(statistic, q + 1, lower.tail = FALSE)

#The notes on reading the test: nesting, the boundary correction when one
#variance is added (q its covariances, NA otherwise; text with %s for the
#corrected p value), the note that no correction applies, the convergence
#notes, then the notes on the data (rows left out, the response, dispersion)
comparisonNotes <- function(nesting, lrtTable, boundaryDf, boundaryText, noCorrection, convergenceNotes,
	dataNotes = character(0))
{
	notes <- nesting
	if (!is.na(boundaryDf))
		notes <- c(notes, sprintf(boundaryText, format.pval(boundaryCorrectedP(lrtTable[2, "Chisq"], boundaryDf),
			digits = 7, eps = .Machine$double.xmin)))
	c(notes, noCorrection, convergenceNotes, dataNotes)
}

#lme4's whole table as it prints it, then each note as a paragraph
writeComparison <- function(lrtTable, notes, file)
{
	notesText <- unlist(lapply(notes, function(note) c("", strwrap(note, width = 100))))
	writeLines(c(utils::capture.output(print(lrtTable)), notesText), file)
}

#The warnings file holds a header line and one line per warning; it is
#written only when there is a warning
writeWarnings <- function(warnings, file)
{
	if (length(warnings) > 1) writeLines(warnings, file)
	invisible(NULL)
}
