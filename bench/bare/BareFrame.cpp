// The baseline of the start-up and memory benchmarks: a bare wxWidgets
// program that shows one empty frame. With PELVOX_BENCH_T0 set (the
// parent's Bench::nowNs() just before it started this process) it prints the
// nanoseconds from then to its first idle time after the frame was shown, and
// ends there. With PELVOX_BENCH_STAY set it stays until closed.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "StartupProbe.h"

namespace {

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare frame");
    frame->Show(true);
    SetTopWindow(frame);
    StartupProbe::endAtFirstIdle(*this);
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(BareApp);
