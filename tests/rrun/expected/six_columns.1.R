#This is an R script
#This script was generated automatically by Pelvox, 2026
#Author: The Pelvox developers
#Laboratory: Pelvox project
#Department: Pelvox project
#University: Pelvox project
#Please cite the authors of R (R Core Team), 
#and the package lme4 (Bates, Maechler, Bolker and Walker, 2015)
#For R citation details, see the .Rout file
#This version (1.0.6) of Pelvox is currently in beta release
#For the latest information and how to cite the current version,
#Please see https://pelvox.example.org/help
#A minireview is also available at https://pelvox.example.org/minireview

#Should the script stop, keep the reason beside the other results
errorFile <- "@DATA@.1.Error.txt"
options(error = function()
{
	writeLines(sub("^Error: ", "", sub("\n+$", "", geterrmessage())), errorFile)
	if (!interactive()) quit(save = "no", status = 1, runLast = FALSE)
})

#First ensure that required packages are available
Sys.setenv("LANGUAGE"="En") #for English
NeededPackages <- "lme4"
WorkOffline <- FALSE
CreateUserDirectory<-TRUE
if (CreateUserDirectory)
{
	showWarnings = FALSE
	dir.create(Sys.getenv("R_LIBS_USER"), recursive = TRUE)
	showWarnings = TRUE
}
NotInstalled = setdiff(NeededPackages, rownames(installed.packages()))
if (!identical(NotInstalled, character(0)) && !WorkOffline)
{
	install.packages(setdiff(NeededPackages, rownames(installed.packages())),repos="https://cloud.r-project.org")
}
for (i in 1:length(NeededPackages))
{
	require(NeededPackages[i],character.only = TRUE)
}
if (!requireNamespace("lme4", quietly = TRUE)) stop("R could not load the package lme4. Install it in R with install.packages(\"lme4\"), or untick File->Work Offline so that the script installs it.", call. = FALSE)

#Display details of how to cite R and the required package
if (!WorkOffline)
{
	citation()
	citation("lme4")
}

#Next, read in the data
dataFile <- "@DATA@"
dataSeparator <- ";"
dataTitles <- c("Participant", "Item", "A", "RT", "Freq", "B")
headerLines <- 1
fieldCounts <- count.fields(dataFile, sep = dataSeparator, quote = '"', skip = headerLines, comment.char = "")
if (length(fieldCounts) == 0) stop("The data file has no rows below its first line", call. = FALSE)
fieldsError <- function(fields, row)
	stop(sprintf(paste("Pelvox read %d column titles in the first line of the data file,",
		"but R finds %d fields in row %d below it (fields separated by %s).",
		"A title may contain the other separator (a comma or a semicolon),",
		"or some rows have more or fewer fields than the first line."),
		length(dataTitles), fields, row,
		if (dataSeparator == "\t") "tabs" else sprintf("'%s'", dataSeparator)), call. = FALSE)
fieldCount <- length(dataTitles)
if (all(fieldCounts == fieldCount + 1)) fieldCount <- fieldCount + 1
if (any(fieldCounts != fieldCount))
	fieldsError(fieldCounts[fieldCounts != fieldCount][1], which(fieldCounts != fieldCount)[1])
dataObj <- read.table(dataFile, sep = dataSeparator, quote = '"', header = FALSE, skip = headerLines,
	colClasses = "character", col.names = paste0("V", seq_len(fieldCount)),
	comment.char = "", na.strings = c("NA", ""), encoding = "UTF-8")
lastField <- dataObj[[fieldCount]]
if (fieldCount > length(dataTitles) && any(!is.na(lastField) & lastField != ""))
	fieldsError(fieldCount, which(!is.na(lastField) & lastField != "")[1])
dataObj <- dataObj[seq_along(dataTitles)]
names(dataObj) <- dataTitles
decimalComma <- TRUE
asNumbers <- function(column)
{
	text <- trimws(dataObj[[column]])
	text[text == ""] <- NA
	numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(",", ".", text, fixed = TRUE) else text))
	notNumber <- which(is.na(numbers) & !is.na(text))
	if (length(notNumber) > 0)
		stop(sprintf("Column '%s' must hold numbers, but row %d below the titles holds \"%s\"",
			column, notNumber[1], text[notNumber[1]]), call. = FALSE)
	numbers
}
dataObj$RT <- asNumbers("RT")
dataObj$Freq <- asNumbers("Freq")

#Set "fixed" explanatory variables as categorical, unless defined otherwise by user
dataObj$A <- as.factor(type.convert(dataObj$A, as.is = TRUE))
dataObj$B <- as.factor(type.convert(dataObj$B, as.is = TRUE))

#Check that each model can be fitted to these data
factorColumns <- c("Participant", "Item", "A", "B")
checkModel <- function(model, label)
{
	columns <- all.vars(model)
	used <- complete.cases(dataObj[columns])
	if (!any(used))
		stop(sprintf("%s cannot be fitted: no rows remain once rows with missing values in %s are left out",
			label, paste(sprintf("'%s'", columns), collapse = ", ")), call. = FALSE)
	for (column in intersect(columns, factorColumns))
	{
		levelsUsed <- unique(as.character(dataObj[[column]][used]))
		if (length(levelsUsed) < 2)
			stop(sprintf(paste("%s cannot be fitted: column '%s' has only one level (\"%s\") in the rows",
				"the model uses, and a factor needs at least two"), label, column, levelsUsed[1]), call. = FALSE)
	}
}

#Create a function to try models
allWarns <- "model;warning"
tryCatch.lmer <- function(model,dataObj)
{
	W <- list()
	w.handler <- function(w)
	{
		 W <<- c(W, list(w))
		invokeRestart("muffleWarning")
	}
	m.handler <- function(m)
	{
		if (grepl("singular", conditionMessage(m), fixed = TRUE)) W <<- c(W, list(m))
	}
	output <- list(value = withCallingHandlers(tryCatch(lmer(model,data = dataObj,REML = FALSE),
		error = function(e) e),warning = w.handler,message = m.handler),warning = W)
	for (w in W)
	{
		newWarn <- paste(as.character(model)[3],trimws(conditionMessage(w)),sep = ";")
	tempWarn <- rbind(allWarns,newWarn)
	allWarns <<- tempWarn
	}
	
	return(output$value)
}



#Check a fit that lme4 warns about with a second optimizer
convergenceNotes <- character(0)
checkConvergence <- function(fit, label)
{
	messages <- c(fit@optinfo$conv$lme4$messages, unlist(fit@optinfo$warnings))
	if (!any(grepl("converge", messages))) return(invisible(NULL))
	refit <- suppressWarnings(suppressMessages(lmer(formula(fit), data = dataObj, REML = FALSE,
		control = lmerControl(optimizer = "Nelder_Mead"))))
	logLiks <- c(as.numeric(logLik(fit)), as.numeric(logLik(refit)))
	agrees <- abs(logLiks[1] - logLiks[2]) <= 1e-4 * abs(logLiks[1]) &&
		isTRUE(all.equal(fixef(fit), fixef(refit), tolerance = 1e-4))
	verdict <- if (agrees) "refit with a second optimizer agrees" else
		"refit with a second optimizer does not agree: treat this result with caution"
	allWarns <<- rbind(allWarns, paste(as.character(formula(fit))[3], verdict, sep = ";"))
	convergenceNotes <<- c(convergenceNotes, sprintf(paste("%s: lme4 warned that the fit failed to converge;",
		"%s (Nelder-Mead beside lme4's default, compared on the log-likelihood and the fixed effects)."),
		label, verdict))
}

#Then specify models (as well as summary and diagnostic plots)
plotPoint <- if (nrow(dataObj) > 10000) "." else 1
checkModel(RT ~ A + B + A:B + (1|Participant) + (1|Item), "Model A")
lmm.model_1<-tryCatch.lmer(RT ~ A + B + A:B + (1|Participant) + (1|Item),dataObj)
if (inherits(lmm.model_1, "error")) stop(paste0("Model A could not be fitted: ", conditionMessage(lmm.model_1)), call. = FALSE)
checkConvergence(lmm.model_1, "Model A")
sink(file = "@DATA@.1.lmm.model_1.summary.txt")
summary(lmm.model_1)
sink(NULL)

pdf(file='@DATA@.1.lmm.model_1.linearity.pdf')
plot(lmm.model_1,type=c("p","smooth"),pch=plotPoint) ## fitted vs residual
dev.off()
pdf(file='@DATA@.1.lmm.model_1.normality.pdf')
hist(residuals(lmm.model_1))
dev.off()

checkModel(RT ~ A + B + (1|Participant) + (1|Item), "Model B")
lmm.model_2<-tryCatch.lmer(RT ~ A + B + (1|Participant) + (1|Item),dataObj)
if (inherits(lmm.model_2, "error")) stop(paste0("Model B could not be fitted: ", conditionMessage(lmm.model_2)), call. = FALSE)
checkConvergence(lmm.model_2, "Model B")
sink(file = "@DATA@.1.lmm.model_2.summary.txt")
summary(lmm.model_2)
sink(NULL)

pdf(file='@DATA@.1.lmm.model_2.linearity.pdf')
plot(lmm.model_2,type=c("p","smooth"),pch=plotPoint) ## fitted vs residual
dev.off()
pdf(file='@DATA@.1.lmm.model_2.normality.pdf')
hist(residuals(lmm.model_2))
dev.off()


#Now, create a function for model comparisons
Results<-function(WITHmodel,WITHOUTmodels)
{
	NModels <- 2
	for (i in 1:length(WITHOUTmodels))
	{
		lrt <- anova(WITHmodel,WITHOUTmodels[[i]])
		dfColumn <- if ("Chi Df" %in% colnames(lrt)) "Chi Df" else "Df"
		if (i == 1)
		{
			r <- c(lrt[NModels,dfColumn],lrt[NModels,"Chisq"],lrt[NModels,"Pr(>Chisq)"])
		}
		else
		{
			r <- rbind(r,c(lrt[NModels,dfColumn],lrt[NModels,"Chisq"],lrt[NModels,"Pr(>Chisq)"]))
		}
	}
	return(r)
}

#Perform model comparisons
comp <- Results(lmm.model_1,c(lmm.model_2))
#The whole likelihood-ratio table, and what to read in it
lrtTable <- anova(lmm.model_1,lmm.model_2)
comparisonNotes <- "Model B is nested in model A, so the likelihood-ratio test applies."
boundaryDf <- NA
if (!is.na(boundaryDf))
{
	lrtStatistic <- lrtTable[2,"Chisq"]
	pCorrected <- 0.5 * pchisq(lrtStatistic, boundaryDf, lower.tail = FALSE) +
		0.5 * pchisq(lrtStatistic, boundaryDf + 1, lower.tail = FALSE)
	comparisonNotes <- c(comparisonNotes, sprintf("", format.pval(pCorrected, digits = 7, eps = .Machine$double.xmin)))
}
comparisonNotes <- c(comparisonNotes, convergenceNotes)
notesText <- unlist(lapply(comparisonNotes, function(note) c("", strwrap(note, width = 100))))
writeLines(c(capture.output(print(lrtTable)), notesText), "@DATA@.1.Comparison.txt")
#Finally, save some of the results and warnings to text files
rt <- t(comp)
write(rt,file = "@DATA@.1.Result",ncolumns = 3, sep = ",")
(allWarns)
if (!is.null(nrow(allWarns)))
{
	file.create("@DATA@.1.Warning.txt")
	lapply(allWarns,write,"@DATA@.1.Warning.txt",append = TRUE,ncolumns = 1)
}
