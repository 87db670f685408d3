#The checks before fitting: the rows both models are fitted to, what was left
#out, each model's factors, and fixed factors that look like covariates

#Fixed factors of either model whose values are all numbers, with more than
#five of them among the rows: most likely a covariate left without its tick
#(sleepstudy's Days), fitted with a parameter per level. One note for each
numericFactorNotes <- function(data, factorColumns, formulas, decimalComma)
{
	fixedColumns <- unique(unlist(lapply(formulas, function(formula) all.vars(lme4::nobars(formula)))))
	notes <- character(0)
	for (column in intersect(factorColumns, fixedColumns))
	{
		text <- trimws(as.character(data[[column]]))
		text <- unique(text[!is.na(text) & text != ""])
		numbers <- suppressWarnings(as.numeric(if (decimalComma) sub(",", ".", text, fixed = TRUE) else text))
		if (length(text) > 5 && !anyNA(numbers))
			notes <- c(notes, sprintf("%s was fitted as a factor of %d levels; tick Fixed Covariate to fit it as a number",
				column, length(text)))
	}
	notes
}

#Both models are fitted to the same rows: those complete in every column
#either model uses
sameRows <- function(data, columns)
{
	complete <- stats::complete.cases(data[columns])
	if (!any(complete))
		stop(sprintf(paste("The models cannot be fitted to the same rows: no row is complete in every column",
			"the two models use (%s)"), paste(sprintf("'%s'", columns), collapse = ", ")), call. = FALSE)
	droplevels(data[complete, , drop = FALSE])
}

#A number of rows in words: "1 row", "56 rows"
rowsText <- function(count) sprintf("%d %s", count, if (count == 1) "row" else "rows")

#How many rows were left out, and for which columns; NULL when none
leftOutNote <- function(data, columns)
{
	complete <- stats::complete.cases(data[columns])
	if (all(complete)) return(NULL)
	missing <- vapply(columns, function(column) sum(is.na(data[[column]])), 0)
	missing <- missing[missing > 0]
	sprintf(paste("%d of the %s %s left out of both models, since %s a value in a column",
		"either model uses: %s. Both models were fitted to the other %s."), sum(!complete), rowsText(nrow(data)),
		if (sum(!complete) == 1) "was" else "were", if (sum(!complete) == 1) "it misses" else "they miss",
		paste(sprintf("'%s' (%d missing)", names(missing), missing), collapse = ", "),
		if (sum(complete) == 1) "row" else rowsText(sum(complete)))
}

#Before a model is fitted: rows must remain once missing values are left out,
#and every factor it uses must have two levels among them
checkModel <- function(model, label, data, factorColumns)
{
	columns <- all.vars(model)
	used <- stats::complete.cases(data[columns])
	if (!any(used))
		stop(sprintf("%s cannot be fitted: no rows remain once rows with missing values in %s are left out",
			label, paste(sprintf("'%s'", columns), collapse = ", ")), call. = FALSE)
	for (column in intersect(columns, factorColumns))
	{
		levelsUsed <- unique(as.character(data[[column]][used]))
		if (length(levelsUsed) < 2)
			stop(sprintf(paste("%s cannot be fitted: column '%s' has only one level (\"%s\") in the rows",
				"the model uses, and a factor needs at least two"), label, column, levelsUsed[1]), call. = FALSE)
	}
	invisible(NULL)
}
