// Start-up benchmark: from process start to the Select window shown and
// idle, against the bare frame program (bench_bare_frame) measured in the
// same run, alternating, median of several rounds.
//
// Pelvox itself has no command-line options, so this program plays Pelvox:
// as a child (PELVOX_BENCH_CHILD=1) it runs the real PelvoxApp::OnInit, with
// the same libraries as the pelvox executable, and stops the clock at the
// first idle event like the bare program does (StartupProbe.h). The parent
// passes its clock reading just before starting each child in
// PELVOX_BENCH_T0, so dynamic loading and static initialisation count.
// Needs a display (scripts/bench runs it under Xvfb).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "StartupProbe.h"
#include "app/PelvoxApp.h"

namespace {

class MeasuredPelvoxApp : public PelvoxApp {
 public:
  bool OnInit() override {
    if (!PelvoxApp::OnInit()) return false;
    StartupProbe::endAtFirstIdle(*this);
    return true;
  }
};

struct Sample {
  double ms = 0;
  long rssKb = 0;
};

Sample measure(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const std::string out = "/tmp/pelvox-startup-bench-" + std::to_string(getpid()) + ".out";
  std::vector<std::string> fullEnv(env);
  fullEnv.push_back("PELVOX_BENCH_T0=" + std::to_string(Bench::nowNs()));
  const Bench::ChildResult child = Bench::runChild(argv, fullEnv, out);
  std::ifstream in(out);
  long long ns = 0;
  in >> ns;
  std::remove(out.c_str());
  if (child.status != 0 || ns <= 0) throw std::runtime_error("start-up child failed: " + argv[0]);
  return {ns / 1e6, child.peakRssKb};
}

int runDriver(const char* self) {
  const std::string bare = Bench::ownFolder() + "/bench_bare_frame";
  const std::vector<std::string> pelvoxArgv = {self}, bareArgv = {bare};
  const std::vector<std::string> pelvoxEnv = {"PELVOX_BENCH_CHILD=1"};
  measure(bareArgv, {});  // warm the page cache for both
  measure(pelvoxArgv, pelvoxEnv);
  std::vector<double> bareMs, pelvoxMs, bareRss, pelvoxRss;
  const int n = Bench::rounds(11);
  for (int i = 0; i < n; ++i) {
    // Alternate which program goes first, so drift hits both alike.
    for (int k = 0; k < 2; ++k) {
      const bool pelvoxTurn = (i + k) % 2 == 0;
      const Sample s = pelvoxTurn ? measure(pelvoxArgv, pelvoxEnv) : measure(bareArgv, {});
      (pelvoxTurn ? pelvoxMs : bareMs).push_back(s.ms);
      (pelvoxTurn ? pelvoxRss : bareRss).push_back(s.rssKb / 1024.0);
    }
  }
  const double ratio = Bench::median(pelvoxMs) / Bench::median(bareMs);
  Bench::printRow("start-up to Select window idle (median of " + std::to_string(n) + ")",
                  Bench::median(bareMs), Bench::median(pelvoxMs), "ms", "<= 1.1", ratio <= 1.1);
  Bench::printRow("peak RSS at start-up", Bench::median(bareRss), Bench::median(pelvoxRss), "MB", "report",
                  true);
  return 0;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(MeasuredPelvoxApp);

int main(int argc, char** argv) {
  if (std::getenv("PELVOX_BENCH_CHILD")) return wxEntry(argc, argv);
  return Bench::runReportingFailure("StartupBench", [&] { return runDriver(argv[0]); });
}
