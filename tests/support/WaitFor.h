#pragma once
// Waiting in GUI tests for something to happen, as wxWidgets' own tests do
// (their tests/waitfor.h): events are handled until a condition holds, not
// for a fixed number of rounds.

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>

// Handles pending events, idle time and the display's events until `holds`
// returns true, for `timeoutMs` at most, and returns whether it holds. The
// timeout is generous: reaching it means the condition did not come about,
// not that it came slowly, so it is noted (naming `what`) and the caller
// says whether that fails the test.
inline bool WaitFor(const std::string& what, const std::function<bool()>& holds, long timeoutMs = 10000) {
  wxStopWatch watch;
  while (!holds()) {
    if (watch.Time() > timeoutMs) {
      std::fprintf(stderr, "Timed out waiting for %s\n", what.c_str());
      return false;
    }
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(10);
  }
  return true;
}
