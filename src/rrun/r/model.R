checkModel(..response.. ~ ..formula.., ..label.., dataObj, factorColumns)
..name..<-tryCatch.lmer(..response.. ~ ..formula..,dataObj)
if (inherits(..name.., "error")) stop(paste0(..label.., " could not be fitted: ", conditionMessage(..name..)), call. = FALSE)
convergence <- checkConvergence(..name.., ..label.., dataObj)
allWarns <- c(allWarns, convergence$warning)
convergenceNotes <- c(convergenceNotes, convergence$note)
sink(file = ..summaryFile..)
summary(..name..)
sink(NULL)

pdf(file=..linearityFile..)
plot(..name..,type=c("p","smooth"),pch=plotPoint) ## fitted vs residual
dev.off()
pdf(file=..normalityFile..)
hist(residuals(..name..))
dev.off()

