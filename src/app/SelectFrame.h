#pragma once

#include <wx/frame.h>

#include <string>

// The first window: choose the data file.
class SelectFrame : public wxFrame {
 public:
  explicit SelectFrame(const wxString& title);
  ~SelectFrame() override;

  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMiniReview(wxCommandEvent& event);
  void OnOpenComparison(wxCommandEvent& event);
  void OnSelectButton(wxCommandEvent& event);

  // What follows the file dialog: the Program Files check, reading the
  // header and opening the Classify window. False when nothing was opened.
  bool openDataFile(const std::string& path);

  // True when the path lies under "C:\Program Files\" (case-sensitive).
  static bool isUnderProgramFiles(const std::string& path);
  // The text of the "Space in file or folder name" warning for this path.
  static std::string programFilesWarning(const std::string& path);
  // The About box's text, naming the given operating system.
  static std::string aboutText(const std::string& osDescription);
  // The file dialog's filters: CSV, text, all files.
  static const char* const FileWildcard;

 private:
  // Asks before replacing an open Classify window; false keeps it.
  bool closeOpenClassifyWindow();
  // The chosen file's path, or empty after Cancel.
  wxString askForDataFile();
  void openClassifyWindow();
  void reportUnconvertiblePath(const wxString& chosen);

  wxDECLARE_EVENT_TABLE();
};
