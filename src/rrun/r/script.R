#This is an R script
#This script was generated automatically by Pelvox, 2026
#Author: The Pelvox developers
#Laboratory: Pelvox project
#Department: Pelvox project
#University: Pelvox project
#Please cite the authors of R (R Core Team),
#and the package lme4 (Bates, Maechler, Bolker and Walker, 2015)
#For R citation details, see the ..transcriptSuffix.. file
#This version (1.0.6) of Pelvox is currently in beta release
#For the latest information and how to cite the current version,
#Please see ..helpPageAddress..
#A minireview is also available at ..miniReviewAddress..

..functions..

#Should the script stop, keep the reason beside the other results; an
#interactive R gets its own handler and language back at the end
errorFile <- ..errorFile..
sessionBefore <- keepSessionState()
options(error = stopHandler(errorFile, sessionBefore))

#Before anything else, the data file must still have the columns this script was written for
dataPathIsText <- ..dataPathIsUtf8..
if (!dataPathIsText) stop(paste("The folder or name of the data file is not UTF-8 text, so R cannot name the plot",
	"files after it. Please rename the file or its folder and choose it again."), call. = FALSE)
dataFile <- ..dataFile..
dataSeparator <- ..separator..
dataTitles <- ..titles..
headerLines <- ..headerLines..
checkTitleLine(dataFile, dataSeparator, dataTitles, ..rowNames..)

#First ensure that required packages are available
Sys.setenv(LANGUAGE = "En") #for English
neededPackages <- "lme4"
workOffline <- ..workOffline..
createUserDirectory <- ..createUserLibrary..
if (createUserDirectory)
{
	dir.create(Sys.getenv("R_LIBS_USER"), recursive = TRUE, showWarnings = FALSE)
}
notInstalled <- setdiff(neededPackages, rownames(utils::installed.packages()))
if (length(notInstalled) > 0 && !workOffline)
{
	utils::install.packages(notInstalled, repos = ..cranAddress..)
}
for (package in neededPackages)
{
	require(package, character.only = TRUE)
}
if (!requireNamespace("lme4", quietly = TRUE)) stop(paste("R could not load the package lme4. Install it in R with",
	"install.packages(\"lme4\"), or untick File->Work Offline so that the script installs it."), call. = FALSE)
smallSample <- ..smallSample.. #the small-sample test (NULL when File->Small-sample test is off)
smallSampleMissing <- missingPackages(smallSamplePackages(smallSample), workOffline, ..cranAddress..)
#The report (effects, their plots, the diagnostics as images); PELVOX_REPORT=never leaves it out
reportWanted <- Sys.getenv("PELVOX_REPORT") != "never"
reportMissing <- if (reportWanted) missingPackages("emmeans", workOffline, ..cranAddress..)

#Display details of how to cite R and the required package
if (!workOffline)
{
	utils::citation()
	utils::citation("lme4")
}

#Next, read in the data
dataObj <- readDataFile(dataFile, dataSeparator, headerLines, dataTitles, ..encoding..)
dataObj <- renameColumns(dataObj, ..columnStandIns..)
decimalComma <- ..decimalComma..
#A column of the data as numbers, or the stop naming what is not one
asNumbers <- function(column) numbersOf(dataObj[[column]], column, decimalComma)
..numberLines..

#The response as the kind of model needs it
responseKind <- ..responseKind..
modelFamily <- ..family..
observationEffect <- ..observationEffect..
responseEvent <- ..event.. #two outcomes: the value counted as 1 (NULL: Pelvox's rule)
response <- prepareResponse(dataObj, responseKind, ..responseColumn.., ..trialsColumn.., responseEvent,
	..eventHeading..)
dataObj <- response$data

#Set "fixed" explanatory variables as categorical, unless defined otherwise by user
..factorLines..

#Check that each model can be fitted to these data
factorColumns <- ..factorColumns..
modelFormulas <- list(..responseCode.. ~ ..formulaA.., ..responseCode.. ~ ..formulaB..)
checkModel(modelFormulas[[1]], "Model A", dataObj, factorColumns)
checkModel(modelFormulas[[2]], "Model B", dataObj, factorColumns)

#Both models are fitted to the same rows: those complete in every column either model uses
usedColumns <- unique(unlist(lapply(modelFormulas, all.vars)))
rowsNote <- leftOutNote(dataObj, usedColumns)
leftOut <- rowsNote
dataObj <- sameRows(dataObj, usedColumns)
rowsNote <- c(rowsNote, numericFactorNotes(dataObj, factorColumns, modelFormulas, decimalComma))
if (observationEffect) dataObj$.observation <- factor(seq_len(nrow(dataObj)))

#Covariates whose standard deviation over these rows lies outside 0.1 to 10 are fitted divided by it,
#in both models alike (a change of unit only); the lines printed below name them and their divisors
scaling <- scaleCovariates(dataObj, intersect(..covariates.., usedColumns))
dataObj <- scaling$data
writeLines(scaling$comments)
rowsNote <- c(rowsNote, scaling$note)

#Fit a model, keeping its warnings. Two large models are fitted side by side
#first, model B in a second R process (PELVOX_SIDE_BY_SIDE=always or never
#decides instead of their size); each block below then takes its model's fit
allWarns <- ..warningHeader..
allWarns <- c(allWarns, response$warnings)
allWarns <- c(allWarns, scaling$warnings)
#A model as it is fitted: with the row-level effect when the kind asks for it
modelToFit <- function(model) if (observationEffect) withObservationEffect(model, ..observationTerm..) else model
modelsToFit <- lapply(modelFormulas, modelToFit)
#Generalized models: adaptive Gauss-Hermite quadrature where each model's one random effect is an intercept
approximation <- approximationFor(responseKind, modelsToFit)
modelFit <- fitterFor(..fitFunction.., modelFamily, approximation$nAGQ)
secondOptimizer <- refitterFor(responseKind, modelFamily, approximation$nAGQ)
#A kept R takes the fits it made before of the same data, formula and options (see fitcache.R)
fitStore <- fitStoreOf(Sys.getenv("PELVOX_FIT_CACHE"))
fitKeys <- if (!is.null(fitStore)) fitKeysOf(modelsToFit, dataObj,
	fitSettings(responseKind, modelFamily, approximation$nAGQ, modelFit, secondOptimizer))
fitsKept <- keptFitsOf(fitStore, fitKeys)
fitsAhead <- NULL
sideBySideTime <- 0
if (is.null(fitsKept[[1]]) && is.null(fitsKept[[2]]) && sideBySideChosen(modelsToFit, c("Model A", "Model B"),
	dataObj, factorColumns, responseKind, Sys.getenv("PELVOX_SIDE_BY_SIDE")))
	sideBySideTime <- system.time(fitsAhead <- fitsSideBySide(modelsToFit, dataObj, modelFit,
		secondOptimizer))[["elapsed"]]
if (!is.null(fitsAhead[[2]])) writeLines("Model A and model B were fitted side by side, model B in a second R process")
fitsAhead <- fitsWithStore(fitStore, fitKeys, fitsKept, fitsAhead, modelsToFit, dataObj, modelFit, secondOptimizer,
	sideBySideTime, ..comparisonNumber.., dataFile)
keptFitLines <- keptFitNotes(fitsKept, c("Model A", "Model B"), dataFile)
writeLines(keptFitLines)

#Then each model's block: its checks, fit, convergence check, summary and diagnostic plots
blockShared <- list(data = dataObj, factorColumns = factorColumns,
	fit = function(model) blockFit(modelToFit(model), dataObj, fitsAhead, modelFit),
	refit = function(fit, dataObj) secondFitOf(fitsAhead, fit, dataObj, secondOptimizer),
	divisors = scaling$divisors, kind = responseKind, pointShape = plotPointShape(nrow(dataObj)))
modelA <- modelBlock(modelFormulas[[1]], ..modelA.., blockShared)
modelB <- modelBlock(modelFormulas[[2]], ..modelB.., blockShared)
lmm.model_1 <- modelA$fit # nolint: object_name_linter. The name of the fits since the first Pelvox
lmm.model_2 <- modelB$fit # nolint: object_name_linter.
allWarns <- c(allWarns, modelA$warnings, modelB$warnings)
convergenceNotes <- c(modelA$convergenceNote, modelB$convergenceNote)
modelDiagnostics <- list(modelA$diagnostics, modelB$diagnostics)

#For Poisson counts and successes out of trials, the dispersion of each model
dispersion <- if (dispersionApplies(responseKind, observationEffect))
	dispersionNotes(list(lmm.model_1, lmm.model_2), c("Model A", "Model B"), responseKind,
		missingPackages("performance", workOffline, ..cranAddress..))
allWarns <- c(allWarns, dispersion$warnings)

#The likelihood-ratio test, the whole table and what to read in it
modelLabels <- c("Model A", "Model B")
lrtTable <- stats::anova(lmm.model_1, lmm.model_2, model.names = modelLabels)
notes <- comparisonNotes(..nestingNote.., lrtTable, ..boundaryDf.., ..boundaryText.., ..noCorrectionNote..,
	convergenceNotes,
	c(rowsNote, response$notes, approximation$note, dispersion$notes, keptFitLines))
patterns <- diagnosticPatterns(modelDiagnostics)
notes <- c(notes, patterns$notes)
allWarns <- c(allWarns, patterns$warnings)
smallSampleLines <- smallSampleNotes(smallSample, list(lmm.model_1, lmm.model_2), dataObj, smallSampleMissing)
writeComparison(lrtTable, c(smallSampleLines, notes), ..comparisonFile..)

#The report: the comparison, the effects of what the models test and each
#model's diagnostics, as the Results window's content file and as a page to
#open in a browser. A part that fails is named in a note and the warnings;
#the comparison stands without it
if (reportWanted) withoutCompiling(
{
	smallSampleParts <- smallSampleReportParts(smallSampleLines, smallSample)
	reportParts <- reportPartsSideBySide(list(
		comparison = function() comparisonBlocks(lrtTable, modelLabels, nested = ..nested..,
			notes = c(smallSampleParts$others, notes), fitLines = smallSampleParts$fitLines,
			smallSampleLine = smallSampleParts$line, fitStatistics = attr(smallSampleLines, "fitStatistics")),
		effects = function() effectBlocks(list(lmm.model_1, lmm.model_2), modelLabels, modelsToFit, responseKind,
			scaling$divisors, ..effectImage.., ..imageResolution.., reportMissing),
		`diagnostic images of model A` = function() diagnosticBlocks(modelDiagnostics[1], ..imageResolution..),
		`diagnostic images of model B` = function() diagnosticBlocks(modelDiagnostics[2], ..imageResolution..,
			heading = FALSE)), Sys.getenv("PELVOX_SIDE_BY_SIDE"))
	reportBlocks <- do.call(c, reportParts)
	reportDetails <- list(title = reportTitle(..comparisonNumber.., dataFile),
		formulas = stats::setNames(vapply(modelsToFit, formulaText, ""), modelLabels),
		rows = reportRowsText(nrow(dataObj), leftOut), versions = reportVersions(), script = ..scriptName..,
		dataFile = basename(dataFile))
	allWarns <- c(allWarns, unlist(lapply(reportParts, partWarnings)),
		writeReport(reportBlocks, ..reportFile.., ..reportPage.., reportDetails))
})

#Finally, save the result line and the warnings to text files
rt <- resultValues(lrtTable)
write(rt, file = ..resultFile.., ncolumns = 3, sep = ",")
(allWarns)
writeWarnings(allWarns, ..warningFile..)
restoreSessionState(sessionBefore)
