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
diagnostics <- diagnosticsOf(..name.., responseKind, plotPoint)
drawFittedResiduals(diagnostics, ..nameText..) ## fitted vs residual
dev.off()
pdf(file=..normalityFile..)
drawNormality(diagnostics, ..nameText..)
dev.off()
modelDiagnostics <- c(modelDiagnostics, list(list(diagnostics = diagnostics, label = ..label..,
	images = c(..linearityImage.., ..normalityImage..))))

