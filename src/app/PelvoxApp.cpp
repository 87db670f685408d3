/*
 * Starts the program: the constructor sets up assertion and log handling, then OnInit installs the
 * PNG handler, opens the Select window and hands it any start file. That file waits in a
 * file-level variable, so setStartFile has to run before OnInit.
 */
#include "app/PelvoxApp.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cstdio>

#include "app/OpenComparison.h"
#include "app/PngImageHandler.h"
#include "app/SelectFrame.h"
#include "app/WxText.h"
#include "cli/CommandLine.h"
#include "data/ComparisonChoices.h"

namespace {
std::optional<std::string> startFile;

void openStartFile(SelectFrame* select, const std::string& path) {
  const CommandLine::Problem problem = CommandLine::startFileProblem(path);
  if (!problem.title.empty()) {
    wxMessageBox(problem.text, problem.title, wxOK | wxICON_ERROR, select);
    return;
  }
  const std::string full = CommandLine::fullPath(path);
  // Both branches report their own refusals, so the result is not needed here.
  if (ComparisonChoices::isChoicesPath(full))
    OpenComparison::open(select, full);
  else
    select->openDataFile(full);
}
}  // namespace

namespace {

// A toolkit assertion is a fault of the program that the user can do nothing
// about, so a release build names it on standard error instead of stopping
// the user with the toolkit's modal box.
void reportAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
  // The converted strings are temporaries that live until the call ends, so their c_str() pointers
  // stay valid while it prints.
  std::fprintf(stderr, "pelvox: toolkit assertion \"%s\" failed in %s at %s:%d: %s\n",
               wxToUtf8(condition).c_str(), wxToUtf8(function).c_str(), wxToUtf8(file).c_str(), line,
               wxToUtf8(message).c_str());
}

}  // namespace

PelvoxApp::PelvoxApp() {
#ifdef NDEBUG
  wxSetAssertHandler(reportAssertion);
#endif
  // Drops messages less severe than Info, such as debug and trace output.
  wxLog::SetLogLevel(wxLOG_Info);
}

bool PelvoxApp::OnInit() {
  // False from here ends the program before any window is made.
  if (!wxApp::OnInit()) return false;
  PngImageHandler::install();
  SetTopWindow(openStartWindows(startFile));
  return true;
}

void PelvoxApp::setStartFile(std::optional<std::string> path) { startFile = std::move(path); }

SelectFrame* PelvoxApp::openStartWindows(const std::optional<std::string>& file) {
  SelectFrame* select = openSelectWindow();
  if (file) openStartFile(select, *file);
  return select;
}

// The frame has no parent and is not deleted here: the toolkit destroys it after it is closed.
SelectFrame* PelvoxApp::openSelectWindow() {
  auto* frame = new SelectFrame("PELVOX");
  frame->CreateStatusBar();
  frame->SetStatusText("Welcome to Pelvox");
  frame->Show(true);
  return frame;
}
