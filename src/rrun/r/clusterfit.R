#The fit job of the bootstrap on a cluster: the comparison script fits both
#models, as on the desktop, and keeps them in the shares folder for the
#array's jobs; it ends there, and the merge writes the comparison's files
options(pelvox.clusterStep = "fit")
source("comparison.R", echo = TRUE, max.deparse.length = 300)
