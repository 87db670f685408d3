// The Model Creation window of wide files: opening time and peak memory at
// n = 10, 15, 20 and 40 fixed variables (one random factor, as in a survey
// file) against n = 4, each measured in a process of its own. Then, for
// n = 4..11 and r = 1, 2 random factors: menu items, build time and time per
// item, beside the time of appending as many bare check items to plain menus
// of the same shape. Needs a display: xvfb-run -a ./ModelFrameBench
#include <wx/app.h>
#include <wx/init.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    SetExitOnFrameDelete(false);
    return true;
  }
};

using Clock = std::chrono::steady_clock;

// Columns: r random factors (the first is the participant), n fixed, response.
void classify(unsigned n, unsigned r) {
  LMMdata::m_ColumnTitleVec.clear();
  LMMdata::m_iRandom.clear();
  LMMdata::m_RandomNames.clear();
  for (unsigned i = 0; i < r; ++i) {
    LMMdata::m_ColumnTitleVec.push_back("Factor" + std::to_string(i));
    LMMdata::m_iRandom.push_back(true);
    LMMdata::m_RandomNames.push_back(LMMdata::m_ColumnTitleVec.back());
  }
  for (unsigned i = 0; i < n; ++i) {
    LMMdata::m_ColumnTitleVec.push_back("Variable" + std::to_string(i));
    LMMdata::m_iRandom.push_back(false);
  }
  LMMdata::m_ColumnTitleVec.push_back("RT");
  LMMdata::m_iRandom.push_back(false);
  LMMdata::m_iDependent = r + n;
  LMMdata::m_iContinuous.assign(LMMdata::m_ColumnTitleVec.size(), false);
}

void resetStatics() {
  ModelFrame::m_NextID = 150;
  ModelFrame::m_fileMenu = nullptr;
  ModelFrame::m_RandomStyles.assign(2, ModelFrame::randomStyle());
  ModelFrame::randomStyle::m_Parent = nullptr;
}

void flush() {
  for (int round = 0; round < 3; ++round) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->ProcessIdle()) {
    }
    wxYield();
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

unsigned long long binomial(unsigned n, unsigned k) {
  unsigned long long value = 1;
  for (unsigned i = 1; i <= k; ++i) value = value * (n - k + i) / i;
  return value;
}

struct Build {
  double seconds;
  std::size_t items;
};

Build buildWindow(unsigned n, unsigned r) {
  classify(n, r);
  resetStatics();
  const auto start = Clock::now();
  auto* frame = new ModelFrame();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t items = 0;
  for (const auto& model : frame->m_TermInfo) items += model.size();
  for (const auto& style : ModelFrame::m_RandomStyles) items += 2 * style.m_Factors.size();
  frame->Destroy();
  flush();
  return {seconds, items};
}

// The same menu shape with bare check items: per model a fixed-effects menu
// and per factor two items and a slopes menu, one submenu per level.
double buildPlainMenus(unsigned n, unsigned r) {
  const auto start = Clock::now();
  std::vector<std::unique_ptr<wxMenu>> popups;
  int id = 10000;
  auto addLevels = [&](wxMenu* menu) {
    for (unsigned k = 1; k <= n; ++k) {
      auto* level = new wxMenu;
      const unsigned long long count = binomial(n, k);
      for (unsigned long long i = 0; i < count; ++i) level->AppendCheckItem(++id, "item");
      menu->AppendSubMenu(level, "level");
    }
  };
  for (int model = 0; model < 2; ++model) {
    popups.push_back(std::make_unique<wxMenu>());
    addLevels(popups.back().get());
    popups.push_back(std::make_unique<wxMenu>());
    for (unsigned f = 0; f < r; ++f) {
      auto* factor = new wxMenu;
      factor->AppendCheckItem(++id, "item");
      factor->AppendCheckItem(++id, "item");
      auto* slopes = new wxMenu;
      addLevels(slopes);
      factor->AppendSubMenu(slopes, "slopes");
      popups.back()->AppendSubMenu(factor, "factor");
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  popups.clear();
  return seconds;
}

// The child: opens the window for n fixed variables and one random factor a
// few times and prints the median opening time (construction, showing and
// the events up to the first paint). Exits with 3 on a toolkit assertion.
int assertions = 0;
void countAssertion(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++assertions; }

// This process's own peak resident memory (its rusage from the parent's side
// would start from the parent's size, which the spawned child shares).
long peakResidentKb() {
  long kb = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(status);
  }
  return kb;
}

int openWindowChild(unsigned n) {
  std::vector<double> seconds;
  for (int round = 0; round < Bench::rounds(5); ++round) {
    classify(n, 1);
    resetStatics();
    const auto start = Clock::now();
    auto* frame = new ModelFrame();
    frame->Show();
    flush();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    frame->Destroy();
    flush();
  }
  std::printf("SECONDS %.6f\nPEAK_KB %ld\n", Bench::median(seconds), peakResidentKb());
  return assertions ? 3 : 0;
}

struct Opening {
  double seconds = 0;
  double peakMb = 0;
};

Opening measureOpening(unsigned n) {
  const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/pelvox-modelframe-bench-" + std::to_string(n) + ".txt";
  const Bench::ChildResult child = Bench::runChild({Bench::ownFolder() + "/ModelFrameBench"},
                                                   {"PELVOX_BENCH_OPEN_WINDOW=" + std::to_string(n)}, out);
  if (child.status != 0) throw std::runtime_error("window child failed for n = " + std::to_string(n));
  Opening opening;
  long peakKb = 0;
  if (std::FILE* file = std::fopen(out.c_str(), "r")) {
    if (std::fscanf(file, "SECONDS %lf PEAK_KB %ld", &opening.seconds, &peakKb) != 2)
      throw std::runtime_error("no figures from the window child for n = " + std::to_string(n));
    std::fclose(file);
  }
  std::remove(out.c_str());
  opening.peakMb = peakKb / 1024.0;
  return opening;
}

void printOpeningRows() {
  const Opening base = measureOpening(4);
  for (unsigned n : {10u, 15u, 20u, 40u}) {
    const Opening wide = measureOpening(n);
    const std::string what = "Model Creation window, n = " + std::to_string(n) + " fixed vs n = 4";
    Bench::printRow(what + ", time to open", base.seconds * 1e3, wide.seconds * 1e3, "ms", "< 500 ms",
                    wide.seconds < 0.5);
    Bench::printRow(what + ", peak memory", base.peakMb, wide.peakMb, "MB", "<= 2x",
                    wide.peakMb <= 2 * base.peakMb);
  }
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  wxSetAssertHandler(countAssertion);
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) return 2;
  if (const char* n = std::getenv("PELVOX_BENCH_OPEN_WINDOW")) {
    const int status = openWindowChild(static_cast<unsigned>(std::atoi(n)));
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
  }
  printOpeningRows();
  std::printf("%3s %2s %8s %12s %12s %12s %12s %7s\n", "n", "r", "items", "window ms", "us/item", "plain ms",
              "us/item", "ratio");
  for (unsigned r = 1; r <= 2; ++r) {
    for (unsigned n = 4; n <= 11; ++n) {
      const int runs = n <= 8 ? 7 : 3;
      std::vector<double> window;
      std::vector<double> plain;
      std::size_t items = 0;
      for (int run = 0; run < runs; ++run) {
        const Build build = buildWindow(n, r);
        window.push_back(build.seconds);
        items = build.items;
        plain.push_back(buildPlainMenus(n, r));
      }
      const double w = median(window);
      const double p = median(plain);
      std::printf("%3u %2u %8zu %12.2f %12.2f %12.2f %12.2f %7.2f\n", n, r, items, w * 1e3, w * 1e6 / items,
                  p * 1e3, p * 1e6 / items, w / p);
    }
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return assertions ? 3 : 0;
}
