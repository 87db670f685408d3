#pragma once

// The measuring end of the start-up benchmark, shared by Pelvox's start-up
// and the bare frame program so that both stop the clock the same way: at
// the first idle event after OnInit has shown the window. In wxGTK idle
// handlers run at a lower priority than the map and expose work of a newly
// shown window, so by then the window is on the screen and painted.
#include <wx/app.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"

namespace StartupProbe {

inline void endAtFirstIdle(wxApp& app) {
  const char* t0 = std::getenv("PELVOX_BENCH_T0");
  if (!t0 || std::getenv("PELVOX_BENCH_STAY")) return;
  const long long start = std::atoll(t0);
  app.Bind(wxEVT_IDLE, [&app, start](wxIdleEvent&) {
    static bool done = false;
    if (done) return;
    done = true;
    std::printf("%lld\n", Bench::nowNs() - start);
    std::fflush(stdout);
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    app.ExitMainLoop();
  });
}

}  // namespace StartupProbe
