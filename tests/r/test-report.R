#The report: numbers as a paper prints them, the comparison's headline and
#table from lme4's own anova, the Results window's content file read back,
#and the page, whose texts never become markup

chi <- "\u03c7\u00b2"
sleep <- lme4::sleepstudy
lmm.model_1 <- lme4::lmer(Reaction ~ Days + (Days | Subject), sleep, REML = FALSE) # nolint: object_name_linter.
lmm.model_2 <- lme4::lmer(Reaction ~ Days + (1 | Subject), sleep, REML = FALSE) # nolint: object_name_linter.

#An anova table as lme4 gives it, with chosen values
anovaTable <- function(rowNames, npar, logLik, chisq, df, p, aic = -2 * logLik + 2 * npar)
	structure(data.frame(npar = npar, AIC = aic, BIC = aic + 10, logLik = logLik, deviance = -2 * logLik,
		Chisq = c(NA, chisq), Df = c(NA, df), `Pr(>Chisq)` = c(NA, p), check.names = FALSE, row.names = rowNames),
		class = c("anova", "data.frame"))

test_that("p values have three decimals and no leading zero, below .001 and above .999 as bounds", {
	cases <- data.frame(p = c(0.038, 0.0381, 0.05, 0.8069, 0.001, 0.00049, 1e-20, 0, 0.9994, 0.9995, 1, NA),
		text = c(".038", ".038", ".050", ".807", ".001", "< .001", "< .001", "< .001", ".999", "> .999", "> .999", ""),
		stringsAsFactors = FALSE)
	expect_equal(formatP(cases$p), cases$text)
	expect_equal(pPhrase(c(0.038, 0.0001)), c("p = .038", "p < .001"))
})

test_that("numbers have fixed decimals, a plain minus, no minus on zero, commas from 10,000 on", {
	cases <- data.frame(x = c(42.137, 0.06, -875.971, -0.004, 0, 3, 1234.5, 9999.994, 12345.678, -1234567.891, NA),
		digits = c(2, 2, 2, 2, 2, 0, 2, 2, 2, 1, 2),
		text = c("42.14", "0.06", "-875.97", "0.00", "0.00", "3", "1234.50", "9999.99", "12,345.68", "-1,234,567.9", ""),
		stringsAsFactors = FALSE)
	expect_equal(mapply(formatNumber, cases$x, cases$digits), cases$text)
	expect_equal(formatNumber(c(0.254, -0.25, 1, 0.999), leadingZero = FALSE), c(".25", "-.25", "1.00", "1.00"))
})

test_that("the headline names the larger model, anova's second row, whatever lme4 calls the rows", {
	cases <- list(
		list(table = anovaTable(c("lmm.model_2", "lmm.model_1"), c(4, 6), c(-880, -858.93), 42.14, 2, 1e-9),
			text = sprintf("Model A fits better than model B: %s(2) = 42.14, p < .001", chi)),
		list(table = anovaTable(c("lmm.model_1", "lmm.model_2"), c(4, 5), c(-880, -879.97), 0.0612, 1, 0.8069),
			text = sprintf("Model B does not fit better than model A: %s(1) = 0.06, p = .807", chi)),
		list(table = anovaTable(c("Model B", "Model A"), c(4, 5), c(-880, -877.9), 4.2, 1, 0.0381),
			text = sprintf("Model A fits better than model B: %s(1) = 4.20, p = .038", chi)),
		list(table = anovaTable(c("Model A", "Model B"), c(4, 5), c(-880, -878.1), 3.8, 1, 0.0513),
			text = sprintf("Model B does not fit better than model A: %s(1) = 3.80, p = .051", chi)))
	for (case in cases) expect_equal(comparisonBlocks(case$table)[[1]], list(type = "headline", text = case$text))
	old <- cases[[1]]$table
	colnames(old)[colnames(old) == "Df"] <- "Chi Df"
	colnames(old)[colnames(old) == "npar"] <- "Df"
	expect_equal(comparisonBlocks(old)[[1]]$text, cases[[1]]$text)
})

test_that("the headline of lme4's own test carries its statistic and p value", {
	table <- stats::anova(lmm.model_1, lmm.model_2)
	expect_equal(comparisonBlocks(table)[[1]]$text, sprintf("Model A fits better than model B: %s(%d) = %.2f, %s",
		chi, as.integer(table$Df[2]), table$Chisq[2], pPhrase(table[["Pr(>Chisq)"]][2])))
})

test_that("models that are not nested are compared by AIC, the smaller named", {
	table <- anovaTable(c("lmm.model_1", "lmm.model_2"), c(4, 4), c(-613.25, -616.05), 0, 0, NA)
	expect_equal(comparisonBlocks(table, nested = FALSE)[[1]]$text, paste("The models are not nested, so the",
		"likelihood-ratio test does not apply: model A has the smaller AIC (1234.50 against 1240.10)"))
	table <- anovaTable(c("lmm.model_2", "lmm.model_1"), c(4, 5), c(-613.25, -614.05), 0, 1, 1)
	expect_match(comparisonBlocks(table, nested = FALSE)[[1]]$text,
		": model B has the smaller AIC \\(1234.50 against 1238.10\\)$")
	same <- anovaTable(c("lmm.model_1", "lmm.model_2"), c(4, 4), c(-613.25, -613.25), 0, 0, NA)
	expect_match(comparisonBlocks(same)[[1]]$text, "same number of parameters: both models have an AIC of 1234.50$")
})

test_that("the table of both models holds lme4's values, model A first, and performance's R-squared and ICC", {
	blocks <- comparisonBlocks(stats::anova(lmm.model_1, lmm.model_2), fitStatistics = lapply(list(lmm.model_1,
		lmm.model_2),
		fitMeasureValues))
	table <- blocks[[length(blocks)]]
	expect_equal(table$type, "table")
	expect_equal(table$caption, "Both models")
	expect_equal(table$header, c("Model", "Parameters", "Log-likelihood", "AIC", "BIC", "R\u00b2 marginal",
		"R\u00b2 conditional", "ICC (Subject)"))
	proportion <- function(x) sub("^0", "", sprintf("%.2f", x))
	expected <- function(label, fit)
	{
		r2 <- suppressWarnings(performance::r2(fit))
		icc <- suppressWarnings(performance::icc(fit, by_group = TRUE))
		c(label, attr(logLik(fit), "df"), sprintf("%.2f", c(logLik(fit), stats::AIC(fit), stats::BIC(fit))),
			proportion(c(r2$R2_marginal, r2$R2_conditional, icc$ICC)))
	}
	expect_equal(table$rows, list(expected("Model A", lmm.model_1), expected("Model B", lmm.model_2)))
	none <- list(test = "", name = "", reason = "none applies.", headings = c(test = "Small-sample test",
		fit = "R-squared and ICC"))
	expect_equal(attr(smallSampleNotes(none, list(lmm.model_1, lmm.model_2), sleep, character(0)), "fitStatistics"),
		lapply(list(lmm.model_1, lmm.model_2), fitMeasureValues))
	notes <- Filter(function(block) block$type == "note", blocks)
	expect_length(notes, 1)
	expect_match(notes[[1]]$text, "^R-squared and ICC of model A [(]performance[)]: Model contains random slopes")
})

test_that("the notes come in order: small-sample line, the notes, then the fit lines unless the table has them", {
	table <- stats::anova(lmm.model_1, lmm.model_2)
	texts <- function(blocks) vapply(Filter(function(b) b$type == "note", blocks), `[[`, "", "text")
	expect_equal(texts(comparisonBlocks(table, notes = c("nested", "boundary"), fitLines = c("fit A", "fit B"),
		smallSampleLine = "small")), c("small", "nested", "boundary", "fit A", "fit B"))
	statistics <- data.frame(r2Marginal = c(0.2, 0.1), r2Conditional = c(0.8, 0.7), icc = c(0.5, 0.6))
	blocks <- comparisonBlocks(table, notes = "nested", fitLines = c("fit A", "fit B"), fitStatistics = statistics)
	expect_equal(texts(blocks), "nested")
	expect_equal(blocks[[3]]$header[6:8], c("R\u00b2 marginal", "R\u00b2 conditional", "ICC"))
	expect_equal(blocks[[3]]$rows[[2]][6:8], c(".10", ".70", ".60"))
})

#The content file read back as the program reads it
readReportFile <- function(file)
{
	bytes <- readBin(file, "raw", file.info(file)$size)
	lines <- strsplit(rawToChar(bytes), "\n", fixed = TRUE)[[1]]
	lapply(lines, function(line)
	{
		Encoding(line) <- "UTF-8"
		fields <- strsplit(paste0(line, "\t."), "\t", fixed = TRUE)[[1]]
		fields[-length(fields)]
	})
}

test_that("the content file holds one record per line, in UTF-8, with tabs and line ends in fields as spaces", {
	file <- tempfile(fileext = ".txt")
	blocks <- list(
		list(type = "note", text = "first\tsecond\r\nthird"),
		list(type = "headline", text = sprintf("Model A fits better than model B: %s(2) = 42.14, p < .001", chi)),
		list(type = "heading", text = "Effect of cond (model A)"),
		list(type = "table", caption = "Cap\ttion", header = c("Term", "B\n(SE)", "p"),
			rows = list(c("cond\tb", "1.50", "< .001"), c("cov", NA, ".2"))),
		list(type = "image", file = file.path(tempdir(), "data.csv.1.effect_1.png"), caption = "Effect\nplot"),
		list(type = "future", text = "a kind this version does not know"),
		list(type = "image", file = "/data/data.csv.1.effect_2.png"))
	oldLocale <- Sys.getlocale("LC_CTYPE")
	Sys.setlocale("LC_CTYPE", "C")
	writeReportBlocks(blocks, file)
	Sys.setlocale("LC_CTYPE", oldLocale)
	expect_equal(readReportFile(file), list(c("pelvox-report", "1"),
		c("headline", sprintf("Model A fits better than model B: %s(2) = 42.14, p < .001", chi)),
		c("note", "first second  third"), c("heading", "Effect of cond (model A)"),
		c("table", "Cap tion"), c("row", "Term", "B (SE)", "p"), c("row", "cond b", "1.50", "< .001"),
		c("row", "cov", "", ".2"), "end", c("image", "data.csv.1.effect_1.png", "Effect plot"),
		c("image", "data.csv.1.effect_2.png", "")))
	bytes <- readBin(file, "raw", file.info(file)$size)
	expect_true(all(c(as.raw(0xcf), as.raw(0x87), as.raw(0xc2), as.raw(0xb2)) %in% bytes))
	expect_false(as.raw(0x0d) %in% bytes)
})

test_that("base64 is RFC 4648's, on its test vectors and on every byte value as coreutils encodes them", {
	vectors <- c("", "f", "fo", "foo", "foob", "fooba", "foobar")
	expect_equal(vapply(vectors, function(v) base64Encode(charToRaw(v)), "", USE.NAMES = FALSE),
		c("", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"))
	expect_equal(base64Encode(as.raw(c(0xff, 0xfe, 0x00))), "//4A")
	file <- tempfile()
	bytes <- as.raw(c(0:255, 255:0, 7))
	writeBin(bytes, file)
	expect_equal(base64Encode(bytes), system2("base64", c("-w", "0", file), stdout = TRUE))
})

test_that("columns of numbers, bounds and intervals are set right-aligned, others left", {
	expect_true(looksNumeric(c("1.50", "-0.25", "12,345.68", "< .001", "[0.12, 0.50]", "(0.3)", "")))
	expect_false(looksNumeric(c("1.50", "cond")))
	expect_false(looksNumeric(c("", "")))
	expect_false(looksNumeric("Model A"))
})

test_that("every text is escaped, so hostile markup is text and only the page's own elements exist", {
	expect_equal(htmlEscape(c("a & b", "<img src=x onerror=alert(1)>", "\"q\" 'q'", NA)),
		c("a &amp; b", "&lt;img src=x onerror=alert(1)&gt;", "&quot;q&quot; &#39;q&#39;", ""))
	hostile <- c("<img src=x onerror=alert(1)>", "</table><script>alert(2)</script>", "<!--/copy-->")
	blocks <- list(list(type = "headline", text = hostile[3]), list(type = "note", text = hostile[2]),
		list(type = "table", caption = hostile[1], header = c("Term", hostile[1]), rows = list(c(hostile[2], "1.00"))),
		list(type = "image", file = tempfile(fileext = ".png"), caption = hostile[1]))
	file <- tempfile(fileext = ".html")
	writeReportPage(blocks, file, list(title = hostile[2], formulas = c(`Model A` = "y ~ x", `Model B` = hostile[1]),
		rows = hostile[2], versions = reportVersions(), script = hostile[1], dataFile = hostile[3]))
	page <- paste(readLines(file, encoding = "UTF-8"), collapse = "\n")
	for (text in hostile[1:2]) expect_false(grepl(text, page, fixed = TRUE))
	expect_false(grepl("<script", page, fixed = TRUE))
	expect_false(grepl("<img", page, fixed = TRUE))
	expect_true(grepl("&lt;img src=x onerror=alert(1)&gt;</th>", page, fixed = TRUE))
	expect_equal(lengths(regmatches(page, gregexpr("<!--copy-->", page, fixed = TRUE))), 1)
	expect_equal(lengths(regmatches(page, gregexpr("<!--/copy-->", page, fixed = TRUE))), 1)
	expect_equal(lengths(regmatches(page, gregexpr("<table", page, fixed = TRUE))), 1)
})

test_that("the page holds the title, the copied fragment without images, the figures inline, then the details", {
	image <- tempfile(fileext = ".png")
	grDevices::png(image, width = 320, height = 240)
	plot(1:10)
	grDevices::dev.off()
	blocks <- c(comparisonBlocks(stats::anova(lmm.model_1, lmm.model_2), notes = "a note"),
		list(list(type = "heading", text = "Diagnostics of model A"),
			list(type = "image", file = image, caption = "Fitted values against residuals")))
	file <- tempfile(fileext = ".html")
	writeReportPage(blocks, file, list(title = reportTitle(3, "/data/study.csv"),
		formulas = c(`Model A` = "Reaction ~ Days + (Days | Subject)", `Model B` = "Reaction ~ Days + (1 | Subject)"),
		rows = "All 180 rows were used.", versions = reportVersions(), script = "study.csv.3.R", dataFile = "study.csv"))
	page <- paste(readLines(file, encoding = "UTF-8"), collapse = "\n")
	expect_match(page, "<title>Pelvox comparison 3: study.csv</title>", fixed = TRUE)
	expect_match(page, "<meta charset=\"utf-8\">", fixed = TRUE)
	copy <- regmatches(page, regexpr("<!--copy-->.*<!--/copy-->", page))
	expect_match(copy, htmlEscape(blocks[[1]]$text), fixed = TRUE)
	expect_match(copy, "<p>a note</p>", fixed = TRUE)
	expect_match(copy, "<table style=\"border-collapse:collapse", fixed = TRUE)
	expect_false(grepl("<img", copy, fixed = TRUE))
	expect_false(grepl("Diagnostics of model A", copy, fixed = TRUE))
	expect_false(grepl("class=", copy, fixed = TRUE))
	encoded <- system2("base64", c("-w", "0", image), stdout = TRUE)
	expect_match(page, sprintf("<img src=\"data:image/png;base64,%s\"", encoded), fixed = TRUE)
	details <- sub(".*<h2>Details</h2>", "", page)
	for (text in c("Reaction ~ Days + (Days | Subject)", "All 180 rows were used.", "study.csv.3.R",
		sprintf("lme4 %s", utils::packageDescription("lme4")$Version), sprintf("R %s", getRversion())))
		expect_match(details, text, fixed = TRUE)
})

test_that("the headline comes first, other blocks in their order, table rows as long as the header", {
	blocks <- list(list(type = "note", text = "n"), "not a block", list(type = "headline", text = "h"),
		list(type = "table", caption = "c", header = list("A", "B"), rows = list(list("1", NA), list("2"))))
	ordered <- inReportOrder(blocks)
	expect_identical(vapply(ordered, `[[`, "", "type"), c("headline", "note", "table"))
	expect_identical(ordered[[3]]$header, c("A", "B"))
	expect_identical(ordered[[3]]$rows, list(c("1", ""), c("2", "")))
})

test_that("R-squared and ICC columns: one per random factor, a column only where a model has a value", {
	columns <- fitColumns(list(list(r2Marginal = 0.25, r2Conditional = 0.5, icc = c(participant = 0.3, item = 0.1)),
		list(r2Marginal = NA, r2Conditional = NA, icc = numeric(0))))
	expect_identical(names(columns), c("R\u00b2 marginal", "R\u00b2 conditional", "ICC (participant)", "ICC (item)"))
	expect_identical(unname(unlist(columns)), c(".25", "", ".50", "", ".30", "", ".10", ""))
	expect_identical(fitColumns(list(list(r2Marginal = NA, icc = numeric(0)))), stats::setNames(list(), character(0)))
})
