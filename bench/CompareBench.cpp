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
#include <dlfcn.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/evtloop.h>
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
#include "CompareData.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/ResultsFrame.h"
#include "support/GuiTest.h"

namespace fs = std::filesystem;

namespace {

const char* kRFolder = "/usr/lib/R";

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

// GTK's own calls, looked up in the toolkit that wxWidgets has loaded (the
// build has no GTK headers).
struct Gtk {
  struct List {
    void* data;
    List* next;
    List* prev;
  };
  List* (*listToplevels)() = nullptr;
  void (*listFree)(List*) = nullptr;
  unsigned long (*messageDialogType)() = nullptr;
  int (*isA)(void*, unsigned long) = nullptr;
  int (*mapped)(void*) = nullptr;
  void (*respond)(void*, int) = nullptr;
  unsigned (*timeoutAdd)(unsigned, int (*)(void*), void*) = nullptr;
  int (*sourceRemove)(unsigned) = nullptr;
  unsigned long (*widgetType)() = nullptr;
  unsigned (*signalLookup)(const char*, unsigned long) = nullptr;
  unsigned long (*addEmissionHook)(unsigned, unsigned, int (*)(void*, unsigned, const void*, void*), void*,
                                   void*) = nullptr;
  void (*removeEmissionHook)(unsigned, unsigned long) = nullptr;
  void* (*valueGetObject)(const void*) = nullptr;
  unsigned long (*connect)(void*, const char*, void (*)(), void*, void*, int) = nullptr;

  static const Gtk& get() {
    static const Gtk gtk = load();
    return gtk;
  }

 private:
  template <typename F>
  static void look(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    if (!function) childFails(std::string("no ") + name + " in the loaded toolkit");
  }
  static Gtk load() {
    Gtk gtk;
    look(gtk.listToplevels, "gtk_window_list_toplevels");
    look(gtk.listFree, "g_list_free");
    look(gtk.messageDialogType, "gtk_message_dialog_get_type");
    look(gtk.isA, "g_type_check_instance_is_a");
    look(gtk.mapped, "gtk_widget_get_mapped");
    look(gtk.respond, "gtk_dialog_response");
    look(gtk.timeoutAdd, "g_timeout_add");
    look(gtk.sourceRemove, "g_source_remove");
    look(gtk.widgetType, "gtk_widget_get_type");
    look(gtk.signalLookup, "g_signal_lookup");
    look(gtk.addEmissionHook, "g_signal_add_emission_hook");
    look(gtk.removeEmissionHook, "g_signal_remove_emission_hook");
    look(gtk.valueGetObject, "g_value_get_object");
    look(gtk.connect, "g_signal_connect_data");
    return gtk;
  }
};

// A moment on both clocks (R's end is known on the wall clock only).
struct Moment {
  long long ns = 0, wallNs = 0;
  void note() {
    ns = Bench::nowNs();
    wallNs = Bench::realtimeNs();
  }
  bool noted() const { return ns != 0; }
};

// Answers the "Results" box with OK, whatever its text, through the modal
// dialog hook, as it is about to be shown. Notes when the box came up: R
// has ended by then.
Moment g_boxShown;

class AnyBox : public wxExpectModalBase<wxMessageDialog, AnyBox> {
 protected:
  int OnInvoked(wxMessageDialog*) const override {
    g_boxShown.note();
    return wxID_OK;
  }
};

// Notes in `moment` the first time GTK draws this widget from now on.
void noteFirstDraw(void* widget, Moment* moment) {
  using Drawing = int (*)(void*, void*, Moment*);
  const Drawing drawing = [](void*, void*, Moment* m) {
    if (!m->noted()) m->note();
    return 0;  // the widget is drawn as usual
  };
  constexpr int kAfter = 1;  // G_CONNECT_AFTER: once the widget has drawn itself
  Gtk::get().connect(widget, "draw", reinterpret_cast<void (*)()>(drawing), moment, nullptr, kAfter);
}

// While it lives, notes the first time GTK draws a message box (the
// "Results" box). GTK emits a widget's draw signal only once the widget has
// a handler for it, so the box gets one as it is mapped, before its first
// draw.
class FirstBoxDraw {
 public:
  FirstBoxDraw() {
    const Gtk& gtk = Gtk::get();
    m_Signal = gtk.signalLookup("map", gtk.widgetType());
    m_Hook = gtk.addEmissionHook(m_Signal, 0, &FirstBoxDraw::mapping, this, nullptr);
  }
  ~FirstBoxDraw() { Gtk::get().removeEmissionHook(m_Signal, m_Hook); }
  FirstBoxDraw(const FirstBoxDraw&) = delete;
  FirstBoxDraw& operator=(const FirstBoxDraw&) = delete;
  const Moment& drawn() const { return m_Drawn; }

 private:
  // The widget mapped is the first of the signal's values.
  static int mapping(void*, unsigned, const void* values, void* self) {
    auto* first = static_cast<FirstBoxDraw*>(self);
    const Gtk& gtk = Gtk::get();
    void* widget = gtk.valueGetObject(values);
    if (!first->m_Watched && gtk.isA(widget, gtk.messageDialogType())) {
      first->m_Watched = true;
      noteFirstDraw(widget, &first->m_Drawn);
    }
    return 1;  // stay
  }
  unsigned m_Signal = 0;
  unsigned long m_Hook = 0;
  bool m_Watched = false;
  Moment m_Drawn;
};

// The "Results" box shown natively, as the user sees it, and answered once
// it has been drawn. The answer comes from a GLib timeout polling inside the
// box's own loop: answering from a signal of the box as it is shown, before
// that loop runs, would leave the loop waiting for ever.
class NativeBoxAnswer {
 public:
  explicit NativeBoxAnswer(const Moment& drawn) : m_Drawn(drawn) {
    m_Source = Gtk::get().timeoutAdd(1, &NativeBoxAnswer::poll, this);
  }
  ~NativeBoxAnswer() {
    if (m_Source) Gtk::get().sourceRemove(m_Source);
  }
  NativeBoxAnswer(const NativeBoxAnswer&) = delete;
  NativeBoxAnswer& operator=(const NativeBoxAnswer&) = delete;

 private:
  static void* mappedBox() {
    const Gtk& gtk = Gtk::get();
    Gtk::List* windows = gtk.listToplevels();
    void* box = nullptr;
    for (Gtk::List* w = windows; w && !box; w = w->next)
      if (gtk.isA(w->data, gtk.messageDialogType()) && gtk.mapped(w->data)) box = w->data;
    gtk.listFree(windows);
    return box;
  }
  // Keeps polling until it has answered one box.
  static int poll(void* self) {
    auto* answer = static_cast<NativeBoxAnswer*>(self);
    void* box = answer->m_Drawn.noted() ? mappedBox() : nullptr;
    if (!box) return 1;
    Gtk::get().respond(box, -5);  // GTK_RESPONSE_OK
    answer->m_Source = 0;
    return 0;
  }
  const Moment& m_Drawn;
  unsigned m_Source = 0;
};

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    SetExitOnFrameDelete(false);
    return true;
  }
};

// R's own run inside the press, as the timing R wrapper (see
// writeTimingWrapper) noted it: its start and end on the wall clock.
struct RTimes {
  long long startWallNs = 0, endWallNs = 0;
  double ms() const { return (endWallNs - startWallNs) / 1e6; }
};

RTimes rInsidePress() {
  const char* times = std::getenv("PELVOX_BENCH_RTIMES");
  std::ifstream in(times ? times : "");
  RTimes r;
  in >> r.startWallNs >> r.endWallNs;
  return r;
}

wxTopLevelWindow* waitForResultsWindow() {
  wxTopLevelWindow* results = nullptr;
  while (!(results = GuiTest::findTopLevel("Results " + std::to_string(LMMdata::getIComparison()))))
    GuiTest::flush();
  while (!results->IsShownOnScreen()) GuiTest::flush();
  return results;
}

// Results windows left open from earlier comparisons of the session
// (PELVOX_BENCH_OPEN_RESULTS of them), numbered apart from the press's own.
void openEarlierResults(ModelFrame* model) {
  const char* text = std::getenv("PELVOX_BENCH_OPEN_RESULTS");
  const int n = text ? std::atoi(text) : 0;
  for (int i = 0; i < n; ++i) {
    ResultsFrame::open(1000 + i, model, ResponseKind::Measurement);
    GuiTest::flush();
  }
}

// Handles events as the program's main loop does, not inside a yield (so
// that the press's own yields work as they do in the program), until `done`.
template <typename Done>
void runMainLoopUntil(Done done) {
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!done()) {
    if (loop.Pending())
      loop.Dispatch();
    else if (!wxTheApp->ProcessIdle())
      loop.DispatchTimeout(10);
    wxTheApp->ProcessPendingEvents();
  }
}

// The user's way (PELVOX_BENCH_PRESS=mouse): Compare Models clicked with
// the mouse, the "Results" box answered once drawn, until the new Results
// window is drawn. Returns when the box and the window were drawn.
struct Drawn {
  Moment box, window;
};

Drawn pressWithTheMouse(ModelFrame* model) {
  model->Raise();
  GuiTest::flush();
  wxUIActionSimulator mouse;
  wxWindow* compare = model->FindWindow(134);
  mouse.MouseMove(compare->GetScreenRect().GetPosition() + compare->GetSize() / 2);
  GuiTest::flush();
  const unsigned before = LMMdata::getIComparison();
  const FirstBoxDraw box;
  const NativeBoxAnswer answer(box.drawn());
  static Moment windowDrawn;  // noted by the window's draw handler, which outlives this call
  windowDrawn = {};
  bool watched = false;
  mouse.MouseClick();
  runMainLoopUntil([&] {
    const unsigned number = LMMdata::getIComparison();  // a free number, once the script is written
    if (!watched && number != before)
      if (wxTopLevelWindow* results = GuiTest::findTopLevel("Results " + std::to_string(number))) {
        noteFirstDraw(results->GetHandle(), &windowDrawn);
        watched = true;
      }
    const bool failed = number != before && LMMdata::GetLastErrorR() != LMMdata::RanToEnd;
    return windowDrawn.noted() || failed;
  });
  return {box.drawn(), windowDrawn};
}

// Presses Compare Models and answers the "Results" box; notes when the box
// and the new Results window were shown.
Drawn press(ModelFrame* model) {
  const char* way = std::getenv("PELVOX_BENCH_PRESS");
  if (way && std::string(way) == "mouse") return pressWithTheMouse(model);
  wxTEST_DIALOG(GuiTest::clickButton(model, 134), AnyBox());
  waitForResultsWindow();
  Drawn shown;
  shown.box = g_boxShown;
  shown.window.note();
  return shown;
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
  openEarlierResults(model);

  const unsigned number = LMMdata::getIComparison() + 1;
  const long long start = Bench::nowNs();
  const Drawn shown = press(model);
  const long long elapsed = shown.window.ns - start;
  if (LMMdata::GetLastErrorR() != LMMdata::RanToEnd || LMMdata::getIComparison() < number)
    childFails("the comparison failed");
  const RTimes r = rInsidePress();

  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  std::cout << elapsed << "\n"
            << LMMdata::printPath(LMMdata::Input, -1) << "\n"
            << self.ru_maxrss << "\n"
            << children.ru_maxrss << "\n"
            << shown.window.ns - shown.box.ns << "\n"
            << elapsed / 1e6 - r.ms() << "\n"
            << shown.box.wallNs - r.endWallNs << "\n"
            << shown.window.wallNs - r.endWallNs << std::endl;
  GuiTest::destroyAllWindows();
  wxEntryCleanup();
  return 0;
}

// ---------------------------------------------------------------- parent

struct PelvoxRun {
  double ms = 0;
  std::string script;
  long rssKb = 0, rRssKb = 0;
  double afterBoxMs = 0;                       // from the "Results" box to the Results window shown
  double ownMs = 0;                            // the press less R's own run inside it
  double rEndToBoxMs = 0, rEndToWindowMs = 0;  // from R's end to the box, to the window shown
};

// `openResults` Results windows are left open before the press; `way` is
// "mouse" for the user's way (see pressWithTheMouse), else the dialog hook.
PelvoxRun runPelvox(const char* self, const std::string& dataPath, const std::string& home,
                    int openResults = 0, const std::string& way = "hook") {
  const std::string out = home + "/child.out";
  // Settings of its own: an R location saved by an earlier round would have
  // the Model Creation window prepare an R as it opens, one the press (its
  // run options set after) cannot use, and whose end the timing wrapper
  // would note in place of the press's R.
  const std::string settings = home + "/settings";
  fs::remove_all(settings);
  const auto child = Bench::runChild(
      {self},
      {"PELVOX_BENCH_CHILD=compare", "PELVOX_BENCH_DATA=" + dataPath, "HOME=" + home,
       "XDG_CONFIG_HOME=" + settings, "PELVOX_BENCH_RFOLDER=" + home + "/timed-R",
       "PELVOX_BENCH_RTIMES=" + home + "/timed-R/times",
       "PELVOX_BENCH_OPEN_RESULTS=" + std::to_string(openResults), "PELVOX_BENCH_PRESS=" + way},
      out);
  if (child.status != 0) throw std::runtime_error("the Pelvox comparison failed");
  std::ifstream in(out);
  long long ns = 0, afterBoxNs = 0, toBoxNs = 0, toWindowNs = 0;
  PelvoxRun run;
  in >> ns >> run.script >> run.rssKb >> run.rRssKb >> afterBoxNs >> run.ownMs >> toBoxNs >> toWindowNs;
  run.ms = ns / 1e6;
  run.afterBoxMs = afterBoxNs / 1e6;
  run.rEndToBoxMs = toBoxNs / 1e6;
  run.rEndToWindowMs = toWindowNs / 1e6;
  return run;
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

// The press on small data with no Results window open and with ten left
// open from earlier comparisons, alternating: from R's end (the timing
// wrapper's) to the "Results" box, and to the new Results window shown.
void resultsWindowsOpenRows(const char* self, const std::string& dataPath, const std::string& home) {
  constexpr int kOpen = 10;
  const int rounds = Bench::rounds(7);
  std::vector<double> boxNone, boxTen, windowNone, windowTen;
  for (int i = 0; i < rounds; ++i)
    for (int k = 0; k < 2; ++k) {
      const bool ten = (i + k) % 2 == 1;
      const PelvoxRun run = runPelvox(self, dataPath, home, ten ? kOpen : 0, "mouse");
      (ten ? boxTen : boxNone).push_back(run.rEndToBoxMs);
      (ten ? windowTen : windowNone).push_back(run.rEndToWindowMs);
    }
  const std::string what =
      " after R's end, 10 Results windows open vs none (18 x 10, median of " + std::to_string(rounds) + ")";
  const double box = Bench::median(boxTen) / Bench::median(boxNone);
  Bench::printRow("Results box" + what, Bench::median(boxNone), Bench::median(boxTen), "ms", "<= 1.5",
                  box <= 1.5);
  const double window = Bench::median(windowTen) / Bench::median(windowNone);
  Bench::printRow("Results window shown" + what, Bench::median(windowNone), Bench::median(windowTen), "ms",
                  "<= 1.5", window <= 1.5);
}

struct Case {
  std::string name;
  int participants, trials, rounds;
};

int runParent(const char* self) {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  writeTimingWrapper(folder);
  const std::string smallData = folder + "/data-small.csv";
  std::ofstream(smallData) << CompareData::dataSet(18, 10);
  resultsWindowsOpenRows(self, smallData, folder);
  const char* only = std::getenv("PELVOX_BENCH_ONLY");
  if (only && std::string(only) == "results-windows") return 0;

  const Case cases[] = {{"18 x 10", 18, 10, Bench::rounds(7)}, {"100,000 rows", 500, 200, Bench::rounds(5)}};
  long peakKb = 0, rPeakKb = 0;
  for (const Case& c : cases) {
    const std::string dataPath = folder + "/data-" + std::to_string(c.participants) + ".csv";
    std::ofstream(dataPath) << CompareData::dataSet(c.participants, c.trials);
    std::vector<double> pelvoxMs, rMs, afterBoxMs, ownMs, rInsideMs;
    std::string lastScript;
    for (int i = 0; i < c.rounds; ++i) {
      // Alternate the order: on odd rounds R by hand runs first, on the
      // script of the round before.
      if (i % 2) rMs.push_back(Bench::runRByHand(kRFolder, lastScript, folder, folder + "/by-hand.Rout"));
      const PelvoxRun run = runPelvox(self, dataPath, folder);
      if (i % 2 == 0)
        rMs.push_back(Bench::runRByHand(kRFolder, run.script, folder, folder + "/by-hand.Rout"));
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
    // The window reads its content file and decodes every picture before it
    // is shown; the baseline is the goal itself, 300 ms.
    constexpr double kWindowGoalMs = 300;
    Bench::printRow("  of which from the Results box to the Results window shown with its pictures, " +
                        c.name + " (vs the goal)",
                    kWindowGoalMs, Bench::median(afterBoxMs), "ms", "<= 1",
                    Bench::median(afterBoxMs) <= kWindowGoalMs);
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
  return Bench::runReportingFailure("CompareBench", [&] { return runParent(argv[0]); });
}
