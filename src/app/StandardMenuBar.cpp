/*
 * Builds the menus and joins them into a bar, leaving the item ids to the event table of the
 * window that shows it.
 */
#include "app/StandardMenuBar.h"

#include "app/CommandIds.h"

wxMenu* StandardMenuBar::createFileMenu(const wxString& exitHelp) {
  auto* fileMenu = new wxMenu;
  // Text after the tab is the shortcut, so Alt-X sends wxID_EXIT with the menu closed.
  fileMenu->Append(wxID_EXIT, "E&xit\tAlt-X", exitHelp);
  return fileMenu;
}

wxMenu* StandardMenuBar::createHelpMenu() {
  auto* helpMenu = new wxMenu;
  helpMenu->Append(wxID_ABOUT, "&About\tF1", "Show about dialog");
  helpMenu->Append(CommandId::MiniReview, "See &Minireview", "Show mini-review in Quillon");
  return helpMenu;
}

wxMenuBar* StandardMenuBar::create(const wxString& exitHelp) {
  auto* menuBar = new wxMenuBar;
  // The bar owns its appended menus and deletes them with itself.
  menuBar->Append(createFileMenu(exitHelp), "&File");
  menuBar->Append(createHelpMenu(), "&Help");
  return menuBar;
}
