#Pelvox's short run on the desktop, in the cluster folder it has just
#written for a comparison it has not run: the comparison script up to the
#bootstrap, which records its first simulations in the folder (their
#statistics, time and memory) and ends R
setwd(..folder..)
options(pelvox.clusterStep = "first")
source("comparison.R", echo = TRUE, max.deparse.length = 300)
