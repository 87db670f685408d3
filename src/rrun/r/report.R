#The report of a comparison: its results as blocks (the headline, notes,
#headings, tables and images), written as the Results window's content file
#and as one self-contained page to open in a browser. A block is a list with
#a type: list(type = "headline", text =), list(type = "note", text =),
#list(type = "heading", text =), list(type = "table", caption =, header =,
#rows = <list of character vectors>), list(type = "image", file =, caption =).
#Every number is formatted here as a paper prints it (APA): p with three
#decimals and no leading zero, other statistics with two decimals, values
#that cannot exceed 1 without the leading zero, "-" as the minus sign (so a
#pasted number stays a number in a spreadsheet) and thousands grouped with
#commas from 10,000 on. The script is ASCII: other characters are escapes.

#".038", "< .001", "> .999"; NA gives ""
formatP <- function(p)
{
	p <- as.numeric(p)
	text <- sub("^0[.]", ".", sprintf("%.3f", p))
	text[!is.na(p) & p < .001] <- "< .001"
	text[!is.na(p) & p >= .9995] <- "> .999"
	text[is.na(p)] <- ""
	text
}

#"p = .038", "p < .001"
pPhrase <- function(p)
{
	text <- formatP(p)
	ifelse(grepl("^[<>]", text), paste("p", text), paste("p =", text))
}

#Fixed decimals; "-" for a value below zero that does not round to zero;
#without the leading zero for proportions; NA gives ""
formatNumber <- function(x, digits = 2, leadingZero = TRUE)
{
	x <- as.numeric(x)
	rounded <- round(x, digits)
	magnitude <- abs(rounded)
	grouped <- !is.na(magnitude) & magnitude >= 1e4
	text <- formatC(magnitude, format = "f", digits = digits)
	text[grouped] <- formatC(magnitude[grouped], format = "f", digits = digits, big.mark = ",")
	if (!leadingZero) text <- sub("^0[.]", ".", text)
	text <- paste0(ifelse(!is.na(rounded) & rounded < 0, "-", ""), text)
	text[is.na(x)] <- ""
	text
}

chiSquaredSign <- "\u03c7\u00b2"

#A label as a sentence starts with it ("Model A") and within one ("model A")
sentenceStart <- function(label) paste0(toupper(substring(label, 1, 1)), substring(label, 2))
withinSentence <- function(label) sub("^Model ", "model ", label)

#The labels of anova's rows, which lme4 names after the fits' variables
#(lmm.model_1, lmm.model_2) or after model.names ("Model A"); a name it
#cannot place stays as it is
anovaRowLabels <- function(rowNames, labels)
{
	if (all(rowNames %in% labels)) return(rowNames)
	number <- suppressWarnings(as.integer(sub("^.*_([0-9]+)$", "\\1", rowNames)))
	letter <- match(sub("^.* ([A-Z])$", "\\1", rowNames), LETTERS)
	index <- ifelse(is.na(number), letter, number)
	ifelse(!is.na(index) & index <= length(labels), labels[pmin(index, length(labels))], rowNames)
}

#anova's table as one row per model, in anova's order (the smaller model
#first). lme4 before 1.1-22 names the parameters "Df" and the test's degrees
#of freedom "Chi Df"
comparisonRows <- function(lrtTable, labels)
{
	oldNames <- "Chi Df" %in% colnames(lrtTable)
	data.frame(label = anovaRowLabels(rownames(lrtTable), labels),
		parameters = lrtTable[[if (oldNames) "Df" else "npar"]], logLik = lrtTable$logLik, AIC = lrtTable$AIC,
		BIC = lrtTable$BIC, chisq = lrtTable$Chisq, df = lrtTable[[if (oldNames) "Chi Df" else "Df"]],
		p = lrtTable[["Pr(>Chisq)"]], stringsAsFactors = FALSE)
}

#The answer in a paper's words: the larger model (anova's second row) against
#the smaller by the likelihood-ratio test, or, when the test does not apply,
#the model with the smaller AIC
comparisonHeadline <- function(rows, nested, alpha = .05)
{
	smaller <- rows[1, ]
	larger <- rows[2, ]
	if (!nested)
		return(paste("The models are not nested, so the likelihood-ratio test does not apply:", smallerAicText(rows)))
	if (is.na(larger$p))
		return(paste("The likelihood-ratio test gives no p value, since both models have the same number of",
			"parameters:", smallerAicText(rows)))
	verb <- if (larger$p < alpha) "fits better than" else "does not fit better than"
	sprintf("%s %s %s: %s(%s) = %s, %s", sentenceStart(larger$label), verb, withinSentence(smaller$label),
		chiSquaredSign, formatNumber(larger$df, 0), formatNumber(larger$chisq), pPhrase(larger$p))
}

#Which model has the smaller AIC, in words
smallerAicText <- function(rows)
{
	aic <- formatNumber(rows$AIC)
	if (aic[1] == aic[2]) return(sprintf("both models have an AIC of %s", aic[1]))
	best <- which.min(rows$AIC)
	sprintf("%s has the smaller AIC (%s against %s)", withinSentence(rows$label[best]), aic[best], aic[3 - best])
}

#Each model's R-squared and ICC as fitMeasureValues (smallsample.R) gives
#them: a list per model, in the order of the labels, of r2Marginal,
#r2Conditional and icc (named by random factor); a data frame with a row per
#model and those columns is taken too
fitStatisticsList <- function(fitStatistics, count)
{
	if (is.null(fitStatistics)) return(NULL)
	if (is.data.frame(fitStatistics))
		fitStatistics <- lapply(seq_len(nrow(fitStatistics)), function(i) as.list(fitStatistics[i, , drop = FALSE]))
	if (length(fitStatistics) != count) return(NULL)
	fitStatistics
}

#The columns of R-squared and ICC: a column where any model has a value;
#an ICC per random factor ("ICC (participant)"), or one "ICC" when unnamed
fitColumns <- function(statistics)
{
	if (is.null(statistics)) return(list())
	proportion <- function(name) vapply(statistics, function(s)
		if (is.null(s[[name]])) "" else formatNumber(s[[name]][1], leadingZero = FALSE), "")
	columns <- list()
	columns[["R\u00b2 marginal"]] <- proportion("r2Marginal")
	columns[["R\u00b2 conditional"]] <- proportion("r2Conditional")
	iccs <- lapply(statistics, function(s) if (is.null(s$icc)) numeric(0) else unlist(s$icc))
	groups <- unique(unlist(lapply(iccs, function(icc) if (is.null(names(icc))) rep("", length(icc)) else names(icc))))
	for (group in groups)
	{
		title <- if (group == "") "ICC" else sprintf("ICC (%s)", group)
		columns[[title]] <- vapply(iccs, function(icc)
		{
			value <- if (group == "" && is.null(names(icc))) icc[1] else icc[group]
			if (length(value) == 0) "" else formatNumber(value, leadingZero = FALSE)
		}, "")
	}
	Filter(function(column) any(column != ""), columns)
}

#The table of both models, model by model in the labels' order
bothModelsTable <- function(rows, labels, fitStatistics = NULL)
{
	order <- match(labels, rows$label)
	if (anyNA(order)) order <- seq_len(nrow(rows))
	rows <- rows[order, ]
	columns <- c(list(Model = rows$label, Parameters = formatNumber(rows$parameters, 0),
		`Log-likelihood` = formatNumber(rows$logLik), AIC = formatNumber(rows$AIC), BIC = formatNumber(rows$BIC)),
		fitColumns(fitStatisticsList(fitStatistics, nrow(rows))))
	list(type = "table", caption = "Both models", header = names(columns),
		rows = lapply(seq_len(nrow(rows)), function(i) unname(vapply(columns, `[`, "", i))))
}

#What performance said of a model's R-squared or ICC, beside the table's values
fitRemarks <- function(statistics, labels)
{
	if (is.null(statistics)) return(character(0))
	remarks <- mapply(function(s, label) if (length(s$remarks) == 0) "" else
		sprintf("R-squared and ICC of %s (performance): %s", withinSentence(label), paste(s$remarks, collapse = " ")),
		statistics, labels)
	unname(remarks[remarks != ""])
}

#The blocks of the comparison itself: the headline, the small-sample line,
#the notes, each model's R-squared and ICC line (when fitStatistics puts
#those values into the table instead: only what performance remarked on
#them) and the table of both models
comparisonBlocks <- function(lrtTable, labels = c("Model A", "Model B"), nested = TRUE, notes = character(0),
	fitLines = NULL, smallSampleLine = NULL, fitStatistics = NULL, alpha = .05)
{
	rows <- comparisonRows(lrtTable, labels)
	statistics <- fitStatisticsList(fitStatistics, nrow(rows))
	paragraphs <- c(smallSampleLine, notes, if (is.null(statistics)) fitLines else fitRemarks(statistics, labels))
	c(list(list(type = "headline", text = comparisonHeadline(rows, nested, alpha))),
		lapply(paragraphs[!is.na(paragraphs) & paragraphs != ""], function(text) list(type = "note", text = text)),
		list(bothModelsTable(rows, labels, fitStatistics)))
}

#R's and lme4's versions, for the page's details
reportVersions <- function()
	sprintf("R %s, lme4 %s", getRversion(), utils::packageDescription("lme4", fields = "Version"))

#"Pelvox comparison 3: data.csv"
reportTitle <- function(comparison, dataFile)
	sprintf("Pelvox comparison %d: %s", as.integer(comparison), basename(dataFile))

#The headline first, then the blocks in their order; a table's rows as long
#as its header, NA cells empty
inReportOrder <- function(blocks)
{
	blocks <- Filter(function(block) is.list(block) && !is.null(block$type), blocks)
	headline <- vapply(blocks, function(block) identical(block$type, "headline"), TRUE)
	lapply(c(blocks[headline], blocks[!headline]), function(block)
	{
		if (!identical(block$type, "table")) return(block)
		block$header <- cellTexts(block$header)
		block$rows <- lapply(block$rows, function(row) cellTexts(row)[seq_along(block$header)])
		block$rows <- lapply(block$rows, function(row) ifelse(is.na(row), "", row))
		block
	})
}

#Cells as UTF-8 text, NA as ""
cellTexts <- function(cells)
{
	text <- as.character(unlist(cells))
	text[is.na(text)] <- ""
	enc2utf8(text)
}

#Text as UTF-8 bytes with "\n" line ends, whatever R's locale
writeUtf8 <- function(lines, file)
	writeBin(charToRaw(paste0(paste(enc2utf8(lines), collapse = "\n"), "\n")), file)

#The Results window's content file: a version line, then one record per line,
#fields separated by tabs; a tab, CR or LF inside a field becomes a space
reportField <- function(text) gsub("[\t\r\n]", " ", cellTexts(text))

#One record of the content file: its type, then its fields
reportRecord <- function(type, ...) paste(c(type, reportField(c(...))), collapse = "\t")

#A text a block may leave out, as ""
textOf <- function(text) if (length(text) == 0) "" else paste(cellTexts(text), collapse = " ")

#A block as the content file's records
blockRecords <- function(block)
{
	switch(block$type,
		headline = , note = , heading = reportRecord(block$type, textOf(block$text)),
		table = c(reportRecord("table", textOf(block$caption)), reportRecord("row", block$header),
			vapply(block$rows, function(row) reportRecord("row", row), ""), "end"),
		image = reportRecord("image", basename(textOf(block$file)), textOf(block$caption)),
		character(0))
}

#Writes the Results window's content file
writeReportBlocks <- function(blocks, file)
{
	writeUtf8(c(reportRecord("pelvox-report", "1"), unlist(lapply(inReportOrder(blocks), blockRecords))), file)
	invisible(file)
}

#The report page. Every text is escaped, so a column title that looks like
#markup is shown as text; the page allows no script at all besides
htmlEscape <- function(text)
{
	text <- cellTexts(text)
	text <- gsub("&", "&amp;", text, fixed = TRUE)
	text <- gsub("<", "&lt;", text, fixed = TRUE)
	text <- gsub(">", "&gt;", text, fixed = TRUE)
	text <- gsub("\"", "&quot;", text, fixed = TRUE)
	gsub("'", "&#39;", text, fixed = TRUE)
}

#Base64 of bytes (RFC 4648), three bytes to four characters at a time
base64Encode <- function(bytes)
{
	if (length(bytes) == 0) return("")
	alphabet <- c(LETTERS, letters, 0:9, "+", "/")
	padding <- (3 - length(bytes) %% 3) %% 3
	triples <- matrix(as.integer(c(bytes, as.raw(rep(0L, padding)))), nrow = 3)
	whole <- triples[1, ] * 65536L + triples[2, ] * 256L + triples[3, ]
	characters <- alphabet[as.vector(rbind(whole %/% 262144L, whole %/% 4096L %% 64L, whole %/% 64L %% 64L,
		whole %% 64L)) + 1L]
	if (padding > 0) characters[length(characters) - seq_len(padding) + 1L] <- "="
	paste(characters, collapse = "")
}

#A PNG file as a data: address for the page, NULL when it cannot be read
pngDataUri <- function(file)
{
	bytes <- tryCatch(readBin(file, "raw", file.info(file)$size), error = function(e) raw(0), warning = function(w) raw(0))
	if (length(bytes) == 0) return(NULL)
	paste0("data:image/png;base64,", base64Encode(bytes))
}

#Tables as a journal sets them: rules above and below the header and below
#the last row, no others; numbers right-aligned. The styles are inline, so the
#table keeps them when pasted into a word processor
tableRule <- "1px solid #000"
#The inline style of a table cell: its alignment and rules
cellStyle <- function(align, top = FALSE, bottom = FALSE)
	sprintf("padding:3pt 7pt;text-align:%s;vertical-align:top;white-space:nowrap;%s%s", align,
		if (top) paste0("border-top:", tableRule, ";") else "", if (bottom) paste0("border-bottom:", tableRule, ";") else "")

#Numbers, bounds ("< .001") and intervals ("[0.12, 0.50]")
looksNumeric <- function(cells)
	any(cells != "") && all(grepl("^[][()<>=+ .,;%0-9-]*[0-9][][()<>=+ .,;%0-9-]*$", cells[cells != ""]))

#A table block as HTML: caption, header and rows
tableHtml <- function(block)
{
	columns <- seq_along(block$header)
	numeric <- vapply(columns, function(j) looksNumeric(vapply(block$rows, `[`, "", j)), TRUE)
	align <- ifelse(numeric, "right", "left")
	header <- paste0("<tr>", paste0(sprintf("<th style=\"%s\">%s</th>", vapply(columns, function(j)
		paste0(cellStyle(align[j], top = TRUE, bottom = TRUE), "font-weight:normal;font-style:italic;"), ""),
		htmlEscape(block$header)), collapse = ""), "</tr>")
	last <- length(block$rows)
	rows <- vapply(seq_along(block$rows), function(i)
		paste0("<tr>", paste0(sprintf("<td style=\"%s\">%s</td>", vapply(columns, function(j)
			cellStyle(align[j], bottom = i == last), ""), htmlEscape(block$rows[[i]])), collapse = ""), "</tr>"), "")
	c(if (textOf(block$caption) != "")
		sprintf("<p style=\"margin:1.2em 0 .3em\"><i>%s</i></p>", htmlEscape(textOf(block$caption))),
		"<table style=\"border-collapse:collapse;margin:0 0 1.2em\">", "<thead>", header, "</thead>", "<tbody>", rows,
		"</tbody>", "</table>")
}

#A text block (headline, note, heading, table) as HTML
textBlockHtml <- function(block)
	switch(block$type,
		headline = sprintf("<p style=\"font-size:1.15em\"><strong>%s</strong></p>", htmlEscape(textOf(block$text))),
		note = sprintf("<p>%s</p>", htmlEscape(textOf(block$text))),
		heading = sprintf("<h2>%s</h2>", htmlEscape(textOf(block$text))),
		table = tableHtml(block),
		character(0))

#An image block as a figure with its caption and embedded picture
figureHtml <- function(block)
{
	uri <- pngDataUri(textOf(block$file))
	caption <- sprintf("<figcaption>%s</figcaption>", htmlEscape(textOf(block$caption)))
	image <- if (is.null(uri))
		sprintf("<p>(The image %s could not be read.)</p>", htmlEscape(basename(textOf(block$file))))
		else sprintf("<img src=\"%s\" alt=\"%s\">", uri, htmlEscape(textOf(block$caption)))
	c("<figure>", caption, image, "</figure>")
}

#The blocks in sections, each begun by a heading (the first maybe by none)
reportSections <- function(blocks)
{
	starts <- cumsum(vapply(blocks, function(block) identical(block$type, "heading"), TRUE))
	unname(split(blocks, starts))
}

#Whether a block is an image
isImage <- function(block) identical(block$type, "image")

#What is copied as the report: the text blocks, a heading only where its
#section holds more than images
copyHtml <- function(sections)
	unlist(lapply(sections, function(section)
	{
		text <- Filter(Negate(isImage), section)
		if (all(vapply(text, function(block) identical(block$type, "heading"), TRUE))) return(character(0))
		unlist(lapply(text, textBlockHtml))
	}))

#The figures after the text, as in a manuscript, under their sections' headings
figuresHtml <- function(sections)
{
	figures <- unlist(lapply(sections, function(section)
	{
		images <- Filter(isImage, section)
		if (length(images) == 0) return(character(0))
		heading <- Filter(function(block) identical(block$type, "heading"), section)
		c(if (length(heading) > 0) sprintf("<h3>%s</h3>", htmlEscape(heading[[1]]$text)),
			unlist(lapply(images, figureHtml)))
	}))
	if (length(figures) == 0) return(character(0))
	c("<section class=\"figures\">", "<h2>Figures</h2>", figures, "</section>")
}

#The page's details: the formulas, rows, versions, script and data file
detailsHtml <- function(details)
{
	item <- function(term, value) if (length(value) == 0 || all(value == ""))
		character(0) else sprintf("<dt>%s</dt><dd>%s</dd>", htmlEscape(term), paste(value, collapse = " "))
	formulas <- details$formulas
	if (length(formulas) > 0 && !is.character(formulas))
		formulas <- vapply(formulas, function(f) paste(deparse(f, width.cutoff = 500L), collapse = " "), "")
	c("<section class=\"details\">", "<h2>Details</h2>", "<dl>",
		if (length(formulas) > 0) unlist(mapply(function(label, formula) item(label, sprintf("<code>%s</code>",
			htmlEscape(formula))), names(formulas), unname(formulas), SIMPLIFY = FALSE)),
		item("Rows", htmlEscape(details$rows)), item("Versions", htmlEscape(details$versions)),
		item("Script", htmlEscape(details$script)), item("Data file", htmlEscape(details$dataFile)),
		"</dl>", "</section>")
}

reportStyle <- c("<style>",
	"body{margin:0;background:#fff;color:#111;font:16px/1.5 Georgia,'Times New Roman',serif}",
	"main{max-width:50em;margin:2em auto;padding:0 1.5em}",
	"h1,h2,h3{font-family:'Helvetica Neue',Arial,sans-serif;line-height:1.25}",
	"h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}h3{font-size:1em}",
	"table{font-size:.95em;font-variant-numeric:tabular-nums}",
	"img{max-width:100%;height:auto}figure{margin:1em 0 2em}figcaption{font-style:italic;margin-bottom:.4em}",
	"dt{font-weight:bold}dd{margin:0 0 .6em 1.5em}code{font:.9em/1.4 monospace;overflow-wrap:anywhere}",
	"</style>")

#The page: title, the copied fragment between <!--copy--> and <!--/copy-->
#(headline, notes, headings, tables; no images), the figures and the details.
#details: title, formulas (named by model), rows, versions, script, dataFile
writeReportPage <- function(blocks, file, details = list())
{
	sections <- reportSections(inReportOrder(blocks))
	title <- if (is.null(details$title)) paste("Pelvox comparison:", basename(as.character(details$dataFile)))
		else details$title
	page <- c("<!DOCTYPE html>", "<html lang=\"en\">", "<head>", "<meta charset=\"utf-8\">",
		paste0("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:;",
			" style-src 'unsafe-inline'\">"),
		"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
		sprintf("<title>%s</title>", htmlEscape(title)), reportStyle, "</head>", "<body>", "<main>",
		sprintf("<h1>%s</h1>", htmlEscape(title)), "<!--copy-->", copyHtml(sections), "<!--/copy-->",
		figuresHtml(sections), detailsHtml(details), "</main>", "</body>", "</html>")
	writeUtf8(page, file)
	invisible(file)
}
