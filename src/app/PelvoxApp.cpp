#include "app/PelvoxApp.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/SelectFrame.h"
#include "cli/CommandLine.h"

namespace {
std::optional<std::string> startFile;

void openStartFile(SelectFrame* select, const std::string& path) {
  const CommandLine::Problem problem = CommandLine::startFileProblem(path);
  if (!problem.title.empty()) {
    wxMessageBox(problem.text, problem.title, wxOK | wxICON_ERROR, select);
    return;
  }
  select->openDataFile(CommandLine::fullPath(path));
}
}  // namespace

PelvoxApp::PelvoxApp() {
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
}

bool PelvoxApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  SetTopWindow(openStartWindows(startFile));
  return true;
}

void PelvoxApp::setStartFile(std::optional<std::string> path) { startFile = std::move(path); }

SelectFrame* PelvoxApp::openStartWindows(const std::optional<std::string>& file) {
  SelectFrame* select = openSelectWindow();
  if (file) openStartFile(select, *file);
  return select;
}

SelectFrame* PelvoxApp::openSelectWindow() {
  auto* frame = new SelectFrame("PELVOX");
  frame->CreateStatusBar();
  frame->SetStatusText("Welcome to Pelvox");
  frame->Show(true);
  return frame;
}
