#pragma once

#include <wx/menu.h>

#include <string>

// The File and Help menus shared by the Select, Classify and Model Creation
// windows.
class StandardMenuBar {
 public:
  // A File menu holding Exit with the given help text.
  static wxMenu* createFileMenu(const wxString& exitHelp);
  // The Help menu: About, then See Minireview.
  static wxMenu* createHelpMenu();
  // A menu bar with "&File" (Exit only) and "&Help".
  static wxMenuBar* create(const wxString& exitHelp);
};
