// One model's diagnostic plots as the script draws them (what they show
// computed once, the fitted-against-residuals plot and the histogram of the
// residuals as PDFs, then both again as the Results window's PNGs) against
// one lmer fit of the same model, model A of the comparison benchmarks
// (cond + cov + (cov|participant), by maximum likelihood as the script fits
// it), in an R already running with lme4 and the script's functions, at
// 10,000 (100 x 100), 100,000 (500 x 200) and 1,000,000 rows (1,000 x
// 1,000); and at each size the PNGs against the PDFs. Median of 7, 5 and 3
// rounds (PELVOX_BENCH_ROUNDS overrides). Needs R with lme4 and lattice.
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "RunningR.h"
#include "rrun/ComparisonScript.h"

namespace {

const char* const kRFolder = "/usr/lib/R";

struct Size {
  const char* rows;  // as the table writes them
  int participants, trials;
  int rounds;
};

// The script's functions, written to a file and sourced as the script defines them.
void loadFunctions(Bench::RunningR& r, const std::string& folder) {
  const std::string path = folder + "/functions.R";
  std::ofstream(path) << ComparisonScript::functions();
  r.feed("sys.source('" + path + "', envir = globalenv())");
}

double feedMs(Bench::RunningR& r, const std::string& code) {
  const long long start = Bench::nowNs();
  r.feed(code);
  return (Bench::nowNs() - start) / 1e6;
}

// The model block's PDFs, as model.R draws them.
std::string pdfsCode(const std::string& folder) {
  return "pdf(file = '" + folder +
         "/linearity.pdf'); diagnostics <- diagnosticsOf(fit, 'linear', "
         "plotPointShape(nrow(dataObj))); drawFittedResiduals(diagnostics, 'lmm.model_1'); "
         "invisible(dev.off()); "
         "pdf(file = '" +
         folder +
         "/normality.pdf'); drawNormality(diagnostics, 'lmm.model_1'); "
         "invisible(dev.off())";
}

// The report's PNGs of the same diagnostics, as diagnosticBlocks draws them.
std::string pngsCode(const std::string& folder) {
  return "invisible(diagnosticBlocks(list(list(diagnostics = diagnostics, label = 'Model A', images = c('" +
         folder + "/linearity.png', '" + folder + "/normality.png'))), 96))";
}

void benchSize(Bench::RunningR& r, const std::string& folder, const Size& size) {
  const std::string data = folder + "/data.csv";
  std::ofstream(data) << CompareData::dataSet(size.participants, size.trials);
  r.feed("dataObj <- read.csv('" + data + "', stringsAsFactors = TRUE)");
  const std::string model = "fit <- fitLinear(y ~ cond + cov + (cov | participant), dataObj)";
  r.feed(model);
  std::vector<double> fitMs, pdfMs, pngMs;
  const int rounds = Bench::rounds(size.rounds);
  Bench::inRotatingOrder(rounds, {[&] { fitMs.push_back(feedMs(r, model)); },
                                  [&] {
                                    pdfMs.push_back(feedMs(r, pdfsCode(folder)));
                                    pngMs.push_back(feedMs(r, pngsCode(folder)));
                                  }});
  const std::string of = std::string(size.rows) + " rows (" + std::to_string(size.participants) + " x " +
                         std::to_string(size.trials) + ", median of " + std::to_string(rounds) + ")";
  const double fit = Bench::median(fitMs), pdf = Bench::median(pdfMs), png = Bench::median(pngMs);
  Bench::printRow(of + ": both diagnostic plots of one model (PDFs and PNGs) vs one lmer fit", fit, pdf + png,
                  "ms", "< 1", pdf + png < fit);
  Bench::printRow(of + ": one model's diagnostic PNGs vs its PDFs", pdf, png, "ms", "<= 1", png <= pdf);
}

int run() {
  const Bench::TempFolder scratch;
  Bench::RunningR r(kRFolder);
  loadFunctions(r, scratch.path());
  for (const Size& size :
       {Size{"10,000", 100, 100, 7}, Size{"100,000", 500, 200, 5}, Size{"1,000,000", 1000, 1000, 3}})
    benchSize(r, scratch.path(), size);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("DiagnosticPlotsBench", [&] { return run(); });
}
