#pragma once

#include <wx/toplevel.h>

#include <string>
#include <vector>

// Helpers for tests that drive real windows (under Xvfb).
namespace GuiTest {
// Handles pending events, idle time (where closed windows are destroyed) and
// the display's own events, a few rounds.
void flush();
// Every top-level window that exists and is not being deleted.
std::vector<wxTopLevelWindow*> topLevelWindows();
// The first such window whose title is `title`, or null.
wxTopLevelWindow* findTopLevel(const wxString& title);
// Destroys every top-level window (between tests).
void destroyAllWindows();
// Sends a button click with this identifier to the window's handlers.
void clickButton(wxWindow* window, int id);
// Checks or unchecks a menu item the way a user does and sends its command.
void chooseMenuItem(wxWindow* window, wxMenu* menu, int id, bool checked);
// Saves a picture of the whole screen (ImageMagick's import) to `path`.
bool screenshot(const std::string& path);
// Folder for screenshots: $PELVOX_SCREENSHOT_DIR, or the temporary folder.
std::string screenshotDir();
// A control's size as the windows lay it out: `dips` (pixels of a 96-dpi
// screen) on the control's screen, each side grown to the control's best
// size where its text in the system's font needs more.
wxSize dipsOrBest(const wxWindow* control, const wxSize& dips);
// The panel a frame's controls sit on: the frame's one child panel, or null
// when it has none or several.
wxWindow* controlsPanel(const wxWindow* frame);
}  // namespace GuiTest

namespace GuiTest {
// Puts the Model Creation window's process-wide statics back to their start
// values, so that a test can build a fresh window (the program builds one
// per run).
void resetModelFrameStatics();
}  // namespace GuiTest
