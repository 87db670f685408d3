// The small-sample test's parametric bootstrap on 8 forked R workers against
// 1, side by side in one R session (each round takes the two in turn, in a
// rotating order): sleepstudy's correlated slope model against its random
// intercept model, 1,000 simulations, the script's own functions compiled
// into Pelvox. The two must give the same p value. Needs R with lme4.
#include <fstream>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "rrun/ComparisonScript.h"

namespace {

constexpr int kSimulations = 1000;
constexpr int kWorkers = 8;

std::string benchScript(const std::string& functions, const std::string& out, int rounds) {
  std::ostringstream r;
  r << "suppressMessages(library(lme4))\n"
    << "source('" << functions << "')\n"
    << "small <- lmer(Reaction ~ Days + (1|Subject), sleepstudy, REML = FALSE)\n"
    << "large <- lmer(Reaction ~ Days + (Days|Subject), sleepstudy, REML = FALSE)\n"
    << "times <- list(`1` = numeric(0), `" << kWorkers << "` = numeric(0)); texts <- list()\n"
    << "for (round in seq_len(" << rounds << ")) for (workers in if (round %% 2) c(1, " << kWorkers
    << ") else c(" << kWorkers << ", 1)) {\n"
    << "  time <- system.time(text <- bootstrapTest(large, small, " << kSimulations
    << ", 20231, workers))[[\"elapsed\"]]\n"
    << "  times[[as.character(workers)]] <- c(times[[as.character(workers)]], time)\n"
    << "  texts[[as.character(workers)]] <- text\n}\n"
    << "writeLines(c(median(times[['1']]), median(times[['" << kWorkers
    << "']]), identical(texts[['1']], texts[['" << kWorkers << "']]), texts[['1']]), '" << out << "')\n";
  return r.str();
}

}  // namespace

int main() {
  return Bench::runReportingFailure("BootstrapBench", [] {
    const Bench::TempFolder folder;
    const std::string functions = folder.path() + "/functions.R";
    const std::string out = folder.path() + "/times.txt";
    const std::string script = folder.path() + "/bench.R";
    std::ofstream(functions) << ComparisonScript::functions();
    std::ofstream(script) << benchScript(functions, out, Bench::rounds(3));
    Bench::runRByHand("/usr/lib/R", script, folder.path(), folder.path() + "/bench.Rout");
    std::ifstream in(out);
    double one = 0, eight = 0;
    std::string same;
    in >> one >> eight >> same;
    if (same != "TRUE") throw std::runtime_error("the bootstrap's p value differs between 1 and 8 workers");
    Bench::printRow("small-sample test: bootstrap, 1,000 simulations, 8 R workers vs 1 (same p value)", one,
                    eight, "s", "<= 0.2", eight <= 0.2 * one);
    return 0;
  });
}
