// One comparison, end to end: from Compare Models pressed to the Results
// window shown, against `R --vanilla < script > transcript` run by hand on
// the same script, on 18 participants x 10 observations and on 100,000 rows
// (both written here, removed afterwards). Also the peak resident memory of
// Pelvox through a whole comparison against the bare frame program.
//
// Each round starts a fresh Pelvox process (this program with
// PELVOX_BENCH_CHILD=compare) that goes the user's way: the Select window,
// the file chosen, the Classify window, the Model Creation window, both
// models ticked in the menus, Compare Models pressed and its boxes answered
// (wx/testing.h). It prints the time of the press and the script it wrote;
// the parent then runs R by hand on that script, alternating which goes
// first. Needs a display and R with lme4 (scripts/bench runs it under Xvfb).
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/ResultsFrame.h"
#include "support/GuiTest.h"

namespace fs = std::filesystem;

namespace {

const char* kRFolder = "/usr/lib/R";

// ---------------------------------------------------------------- data

// y, participant, cond (two levels), cov; participants x trials rows.
std::string dataSet(int participants, int trials) {
  std::uint32_t state = 4242;
  auto uniform = [&state]() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24) - 0.5;
  };
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(4);
  for (int p = 1; p <= participants; ++p) {
    const double intercept = 2.0 * uniform(), slope = 0.5 + 1.6 * uniform();
    for (int t = 0; t < trials; ++t) {
      const bool treated = t % 2 == 1;
      const double cov = (t % 10) + uniform();
      csv << 3.0 + intercept + (treated ? 0.8 : 0.0) + slope * cov + uniform() << ",p" << p << ","
          << (treated ? "trt" : "ctl") << "," << cov << "\n";
    }
  }
  return csv.str();
}

// ---------------------------------------------------------------- child

struct MenuPlace {
  wxMenu* menu = nullptr;
  int id = wxID_NONE;
};

MenuPlace findItem(wxMenu* menu, const std::vector<std::string>& path, std::size_t depth = 0) {
  if (!menu || depth >= path.size()) return {};
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabelText().utf8_string() != path[depth]) continue;
    if (depth + 1 == path.size()) return {menu, item->GetId()};
    return findItem(item->GetSubMenu(), path, depth + 1);
  }
  return {};
}

// Answers the file dialog with this file. GTK's chooser takes the path in
// asynchronously, so wait until it has it.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
 public:
  explicit ChooseFile(std::string path) : m_Path(std::move(path)) {}

 protected:
  int OnInvoked(wxFileDialog* dlg) const override {
    dlg->SetPath(wxString::FromUTF8(m_Path));
    for (int round = 0; round < 500 && dlg->GetPath().empty(); ++round) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
      wxMilliSleep(10);
    }
    return wxID_OK;
  }

 private:
  std::string m_Path;
};

[[noreturn]] void childFails(const std::string& what) {
  std::cerr << "CompareBench child: " << what << std::endl;
  std::exit(3);
}

void tick(ModelFrame* model, wxMenu* menu, const std::vector<std::string>& path, bool reopensMenu) {
  const MenuPlace place = findItem(menu, path);
  if (place.id == wxID_NONE) childFails("no menu item " + path.back());
  if (reopensMenu) model->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
  GuiTest::chooseMenuItem(model, place.menu, place.id, true);
  GuiTest::flush();
}

ModelFrame* openModelCreation(const std::string& dataPath) {
  auto* select = new SelectFrame("PELVOX");
  select->CreateStatusBar();
  select->SetStatusText("Welcome to Pelvox");
  select->Show();
  GuiTest::flush();
  wxTEST_DIALOG(GuiTest::clickButton(select, 130), ChooseFile(dataPath));
  GuiTest::flush();
  auto* classify = dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
  if (!classify) childFails("no Classify window");
  for (ClassifyFrame::MyCheckBox& box : classify->m_CheckBoxes)
    if (box.m_IBox == 3 && box.m_IVariable == 3) {  // cov is a fixed covariate
      box.m_CheckBox->SetValue(true);
      wxCommandEvent event(wxEVT_CHECKBOX, 132);
      event.SetEventObject(box.m_CheckBox);
      event.SetInt(1);
      classify->ProcessWindowEvent(event);
    }
  GuiTest::clickButton(classify, 133);
  GuiTest::flush();
  auto* model = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
  if (!model) childFails("no Model Creation window");
  return model;
}

// Model A: cond + cov + (cov|participant); model B: cond + cov + (1|participant).
void buildModels(ModelFrame* model) {
  for (int m = 0; m < 2; ++m) {
    tick(model, model->m_FixedMenus.at(m), {"Fixed Main Effects", "cond"}, true);
    tick(model, model->m_FixedMenus.at(m), {"Fixed Main Effects", "cov"}, true);
  }
  tick(model, model->m_RandomMenus.at(0), {"participant", "slopes", "Fixed Main Effects", "cov"}, false);
  tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"}, false);
}

// Answers the "Results" box with OK, whatever its text.
// Notes when the box came up: R has ended by then.
long long g_boxShownNs = 0;

class AnyBox : public wxExpectModalBase<wxMessageDialog, AnyBox> {
 protected:
  int OnInvoked(wxMessageDialog*) const override {
    g_boxShownNs = Bench::nowNs();
    return wxID_OK;
  }
};

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    SetExitOnFrameDelete(false);
    return true;
  }
};

// R's own run inside the press, as the timing R wrapper (see
// writeTimingWrapper) noted it: milliseconds from its start to its end.
double rInsidePressMs() {
  const char* times = std::getenv("PELVOX_BENCH_RTIMES");
  std::ifstream in(times ? times : "");
  long long start = 0, end = 0;
  in >> start >> end;
  return (end - start) / 1e6;
}

int runChild(int argc, char** argv) {
  const char* dataPath = std::getenv("PELVOX_BENCH_DATA");
  if (!dataPath) childFails("PELVOX_BENCH_DATA not set");
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  ModelFrame* model = openModelCreation(dataPath);
  buildModels(model);
  LMMdata::setOffLine(true);  // no network here
  const char* rFolder = std::getenv("PELVOX_BENCH_RFOLDER");
  LMMdata::setRDirectory(rFolder ? rFolder : kRFolder);
  GuiTest::flush();

  const unsigned number = LMMdata::getIComparison() + 1;
  const long long start = Bench::nowNs();
  wxTEST_DIALOG(GuiTest::clickButton(model, 134), AnyBox());
  wxTopLevelWindow* results = nullptr;
  while (!(results = GuiTest::findTopLevel("Results " + std::to_string(LMMdata::getIComparison()))))
    GuiTest::flush();
  while (!results->IsShownOnScreen()) GuiTest::flush();
  const long long end = Bench::nowNs();
  const long long elapsed = end - start;
  if (LMMdata::GetLastErrorR() != 0 || LMMdata::getIComparison() < number)
    childFails("the comparison failed");

  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  std::cout << elapsed << "\n"
            << LMMdata::printPath(LMMdata::Input, -1) << "\n"
            << self.ru_maxrss << "\n"
            << children.ru_maxrss << "\n"
            << end - g_boxShownNs << "\n"
            << elapsed / 1e6 - rInsidePressMs() << std::endl;
  GuiTest::destroyAllWindows();
  wxEntryCleanup();
  return 0;
}

// ---------------------------------------------------------------- parent

struct PelvoxRun {
  double ms = 0;
  std::string script;
  long rssKb = 0, rRssKb = 0;
  double afterBoxMs = 0;  // from the "Results" box to the Results window shown
  double ownMs = 0;       // the press less R's own run inside it
};

PelvoxRun runPelvox(const char* self, const std::string& dataPath, const std::string& home) {
  const std::string out = home + "/child.out";
  const auto child =
      Bench::runChild({self},
                      {"PELVOX_BENCH_CHILD=compare", "PELVOX_BENCH_DATA=" + dataPath, "HOME=" + home,
                       "XDG_CONFIG_HOME=" + home, "PELVOX_BENCH_RFOLDER=" + home + "/timed-R",
                       "PELVOX_BENCH_RTIMES=" + home + "/timed-R/times"},
                      out);
  if (child.status != 0) throw std::runtime_error("the Pelvox comparison failed");
  std::ifstream in(out);
  long long ns = 0;
  PelvoxRun run;
  long long afterBoxNs = 0;
  in >> ns >> run.script >> run.rssKb >> run.rRssKb >> afterBoxNs >> run.ownMs;
  run.ms = ns / 1e6;
  run.afterBoxMs = afterBoxNs / 1e6;
  return run;
}

// R by hand: R --vanilla < script > transcript, R found the way the runner
// finds it (R's bin folder first on PATH).
double runRByHand(const std::string& script, const std::string& home) {
  const char* path = std::getenv("PATH");
  const std::string command = "cd / && R --vanilla < '" + script + "' > '" + home + "/by-hand.Rout'";
  const auto run = Bench::runChild({"/bin/sh", "-c", command},
                                   {"PATH=" + std::string(kRFolder) + "/bin:" + (path ? path : ""),
                                    "HOME=" + home, "XDG_CONFIG_HOME=" + home});
  if (run.status != 0) throw std::runtime_error("R by hand failed on " + script);
  return run.wallNs / 1e6;
}

long bareFramePeakKb() {
  const auto run = Bench::runChild({Bench::ownFolder() + "/bench_bare_frame"},
                                   {"PELVOX_BENCH_T0=" + std::to_string(Bench::nowNs())}, "/dev/null");
  return run.peakRssKb;
}

// An R folder whose bin/R notes the start and end of R's run and runs the
// real R in between with the same input, output and arguments. Pelvox runs
// this one, so its own share of a press is the press less R's run, measured
// in the same press, free of the run-to-run noise of R. The wrapper's shell
// start counts as Pelvox's time.
void writeTimingWrapper(const std::string& home) {
  fs::create_directories(home + "/timed-R/bin");
  const std::string wrapper = home + "/timed-R/bin/R";
  std::ofstream(wrapper) << "#!/bin/sh\n"
                            "start=$(date +%s%N)\n"
                         << kRFolder
                         << "/bin/R \"$@\"\n"
                            "status=$?\n"
                            "echo \"$start $(date +%s%N)\" > \"$PELVOX_BENCH_RTIMES\"\n"
                            "exit $status\n";
  fs::permissions(wrapper, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

struct Case {
  std::string name;
  int participants, trials, rounds;
};

int runParent(const char* self) {
  char pattern[] = "/tmp/pelvox-compare-bench-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  const std::string folder = pattern;
  // The folder goes whatever happens, failures included.
  const std::unique_ptr<const std::string, void (*)(const std::string*)> removeFolder(
      &folder, [](const std::string* f) {
        std::error_code ignored;
        fs::remove_all(*f, ignored);
      });
  const Case cases[] = {{"18 x 10", 18, 10, Bench::rounds(7)}, {"100,000 rows", 500, 200, Bench::rounds(5)}};
  long peakKb = 0, rPeakKb = 0;
  writeTimingWrapper(folder);
  for (const Case& c : cases) {
    const std::string dataPath = folder + "/data-" + std::to_string(c.participants) + ".csv";
    std::ofstream(dataPath) << dataSet(c.participants, c.trials);
    std::vector<double> pelvoxMs, rMs, afterBoxMs, ownMs, rInsideMs;
    std::string lastScript;
    for (int i = 0; i < c.rounds; ++i) {
      // Alternate the order: on odd rounds R by hand runs first, on the
      // script of the round before.
      if (i % 2) rMs.push_back(runRByHand(lastScript, folder));
      const PelvoxRun run = runPelvox(self, dataPath, folder);
      if (i % 2 == 0) rMs.push_back(runRByHand(run.script, folder));
      lastScript = run.script;
      pelvoxMs.push_back(run.ms);
      afterBoxMs.push_back(run.afterBoxMs);
      ownMs.push_back(run.ownMs);
      rInsideMs.push_back(run.ms - run.ownMs);
      peakKb = std::max(peakKb, run.rssKb);
      rPeakKb = std::max(rPeakKb, run.rRssKb);
    }
    // Separate R runs differ by more than 2 % on a shared machine, so this
    // row only shows the scale; the goal is judged on the next row, measured
    // inside each press.
    const double ratio = Bench::median(pelvoxMs) / Bench::median(rMs);
    Bench::printRow("comparison, " + c.name + ": Compare Models to Results window vs R by hand (median of " +
                        std::to_string(c.rounds) + ")",
                    Bench::median(rMs), Bench::median(pelvoxMs), "ms", "report (noise)", ratio > 0);
    const double share = Bench::median(ownMs) / Bench::median(rInsideMs);
    Bench::printRow("  Pelvox's own time in the press (press less R's run in it), " + c.name,
                    Bench::median(rInsideMs), Bench::median(ownMs), "ms", "<= 0.02", share <= 0.02);
    Bench::printRow("  of which from the Results box to the Results window shown, " + c.name,
                    Bench::median(rMs), Bench::median(afterBoxMs), "ms", "report", true);
  }
  const double bareMb = bareFramePeakKb() / 1024.0;
  Bench::printRow("peak RSS of Pelvox through a whole comparison vs bare frame", bareMb, peakKb / 1024.0,
                  "MB", "report", true);
  Bench::printRow("peak RSS of R in those comparisons, for reference, vs bare frame", bareMb,
                  rPeakKb / 1024.0, "MB", "report", true);
  return 0;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  const char* mode = std::getenv("PELVOX_BENCH_CHILD");
  if (mode && std::string(mode) == "compare") return runChild(argc, argv);
  try {
    return runParent(argv[0]);
  } catch (const std::exception& e) {
    std::cerr << "CompareBench: " << e.what() << std::endl;
    return 1;
  }
}
