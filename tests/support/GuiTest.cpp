/*
 * Drives wx windows from tests that run without a main loop, so nothing is handled until flush()
 * is called. Windows are looked up in the toolkit's own global list, and clicks and menu choices
 * are built as command events and handed straight to a window's handlers, with no pointer
 * involved. The code needs a running wxTheApp.
 */
#include "support/GuiTest.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace GuiTest {

void flush() {
  // Handling an event can queue more events or idle work, so one pass may not be enough; the fixed
  // count ends the loop even if new work keeps arriving.
  for (int round = 0; round < 5; ++round) {
    wxTheApp->ProcessPendingEvents();
    // ProcessIdle returns true while a handler wants more idle time.
    while (wxTheApp->ProcessIdle()) {
    }
    wxYield();
  }
}

std::vector<wxTopLevelWindow*> topLevelWindows() {
  std::vector<wxTopLevelWindow*> windows;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    // Destroy() on a frame only queues it in wxPendingDelete, so it stays in the toolkit's list
    // until idle time; without this test a closed window would still be found.
    if (top && !top->IsBeingDeleted() && !wxPendingDelete.Member(top)) windows.push_back(top);
  }
  return windows;
}

wxTopLevelWindow* findTopLevel(const wxString& title) {
  for (wxTopLevelWindow* window : topLevelWindows())
    if (window->GetTitle() == title) return window;
  return nullptr;
}

void destroyAllWindows() {
  flush();
  // The loop walks a copy, as destroying windows changes the toolkit's list.
  for (wxTopLevelWindow* window : topLevelWindows()) window->Destroy();
  flush();
}

void clickButton(wxWindow* window, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  if (wxWindow* button = window->FindWindow(id)) click.SetEventObject(button);
  window->ProcessWindowEvent(click);
}

void chooseMenuItem(wxWindow* window, wxMenu* menu, int id, bool checked) {
  // Check() sends no event, so the command is sent by hand below; a null `menu` skips only the
  // tick.
  if (menu) menu->Check(id, checked);
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetInt(checked ? 1 : 0);
  window->ProcessWindowEvent(command);
}

std::string screenshotDir() {
  const char* dir = std::getenv("PELVOX_SCREENSHOT_DIR");
  std::string folder = dir ? dir : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(folder);
  return folder;
}

bool screenshot(const std::string& path) {
  flush();
  wxMilliSleep(300);
  flush();
  const std::string command = "import -window root '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

wxSize dipsOrBest(const wxWindow* control, const wxSize& dips) {
  const wxSize wanted = control->FromDIP(dips);
  const wxSize best = control->GetBestSize();
  // Each side is chosen alone: wanted 120x30 and best 100x34 give 120x34.
  return wxSize(std::max(wanted.x, best.x), std::max(wanted.y, best.y));
}

wxWindow* controlsPanel(const wxWindow* frame) {
  wxWindow* found = nullptr;
  for (wxWindow* child : frame->GetChildren()) {
    if (!dynamic_cast<wxPanel*>(child)) continue;
    if (found) return nullptr;
    found = child;
  }
  return found;
}

}  // namespace GuiTest

#include "app/CommandIds.h"
#include "model/ModelFrame.h"

namespace GuiTest {
void resetModelFrameStatics() {
  ModelFrame::m_NextID = CommandId::FirstRunTimeMenu - 1;
  ModelFrame::m_fileMenu = nullptr;
  ModelFrame::m_RandomStyles.assign(2, ModelFrame::randomStyle());
  ModelFrame::randomStyle::m_Parent = nullptr;
}
}  // namespace GuiTest
