checkModel(..response.. ~ ..formula.., ..label.., dataObj, factorColumns)
..name..<-tryCatch.lmer(..response.. ~ ..formula..,dataObj)
if (inherits(..name.., "error")) stop(paste0(..label.., " could not be fitted: ", conditionMessage(..name..)), call. = FALSE)
convergence <- checkConvergence(..name.., ..label.., dataObj, modelRefit)
allWarns <- c(allWarns, convergence$warning)
convergenceNotes <- c(convergenceNotes, convergence$note)
sink(file = ..summaryFile..)
summary(..name..)
printUserUnits(..name.., scaling$divisors)
sink(NULL)

pdf(file=..linearityFile..)
plotFittedResiduals(..name.., responseKind, plotPoint, ..nameText..) ## fitted vs residual
dev.off()
pdf(file=..normalityFile..)
plotNormality(..name.., responseKind, ..nameText..)
dev.off()

