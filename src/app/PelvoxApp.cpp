#include "app/PelvoxApp.h"

#include "app/SelectFrame.h"

bool PelvoxApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  auto* frame = new SelectFrame("PELVOX");
  frame->CreateStatusBar();
  frame->SetStatusText("Welcome to Pelvox");
  frame->Show(true);
  SetTopWindow(frame);
  return true;
}
