#include "app/PelvoxApp.h"

#include <wx/log.h>

#include "app/SelectFrame.h"

PelvoxApp::PelvoxApp() {
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
}

bool PelvoxApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  SetTopWindow(openSelectWindow());
  return true;
}

SelectFrame* PelvoxApp::openSelectWindow() {
  auto* frame = new SelectFrame("PELVOX");
  frame->CreateStatusBar();
  frame->SetStatusText("Welcome to Pelvox");
  frame->Show(true);
  return frame;
}
