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

#First ensure that required packages are available
Sys.setenv("LANGUAGE"="En") #for English
NeededPackages <- "lme4"
WorkOffline <- TRUE
CreateUserDirectory<-FALSE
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

#Display details of how to cite R and the required package
if (!WorkOffline)
{
	citation()
	citation("lme4")
}

#Next, read in the data
dataObj=read.csv("@FOLDER@/data.csv",sep=",")
fieldCounts <- count.fields("@FOLDER@/data.csv",sep=",",quote='"',comment.char="")
if (any(fieldCounts > fieldCounts[1], na.rm = TRUE)) stop("Some rows of the data file have more fields than its first line has titles")

#Set "fixed" explanatory variables as categorical, unless defined otherwise by user
dataObj$cond <- as.factor(dataObj$cond)

#Create a function to try models
allWarns <- "model;warning"
tryCatch.lmer <- function(model,dataObj)
{
	W <- NULL
	w.handler <- function(w)
	{
		 W <<- w
		invokeRestart("muffleWarning")
	}
	output <- list(value = withCallingHandlers(tryCatch(lmer(model,data = dataObj,REML = FALSE),
		error = function(e) e),warning = w.handler),warning = W)
	if (!is.null(W))
	{
		newWarn <- paste(model,W,sep = ";")
	tempWarn <- rbind(allWarns,newWarn[3])
	allWarns <<- tempWarn
	}
	
	return(output$value)
}



#Then specify models (as well as summary and diagnostic plots)
lmm.model_1<-tryCatch.lmer(y ~ cond + cov + (cov|participant),dataObj)
sink(file = "@FOLDER@/data.csv.1.lmm.model_1.summary.txt")
summary(lmm.model_1)
sink(NULL)

pdf(file='@FOLDER@/data.csv.1.lmm.model_1.linearity.pdf')
plot(lmm.model_1,type=c("p","smooth")) ## fitted vs residual
dev.off()
pdf(file='@FOLDER@/data.csv.1.lmm.model_1.normality.pdf')
hist(residuals(lmm.model_1))
dev.off()

lmm.model_2<-tryCatch.lmer(y ~ cond + cov + (1|participant),dataObj)
sink(file = "@FOLDER@/data.csv.1.lmm.model_2.summary.txt")
summary(lmm.model_2)
sink(NULL)

pdf(file='@FOLDER@/data.csv.1.lmm.model_2.linearity.pdf')
plot(lmm.model_2,type=c("p","smooth")) ## fitted vs residual
dev.off()
pdf(file='@FOLDER@/data.csv.1.lmm.model_2.normality.pdf')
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
#Finally, save some of the results and warnings to text files
rt <- t(comp)
write(rt,file = "@FOLDER@/data.csv.1.Result",ncolumns = 3, sep = ",")
(allWarns)
if (!is.null(nrow(allWarns)))
{
	file.create("@FOLDER@/data.csv.1.Warning.txt")
	lapply(allWarns,write,"@FOLDER@/data.csv.1.Warning.txt",append = TRUE,ncolumns = 1)
}
