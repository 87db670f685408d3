#pragma once

#include <wx/frame.h>

#include <string>

// The first window: choose the data file.
class SelectFrame : public wxFrame {
public:
  explicit SelectFrame(const wxString& title);

  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMiniReview(wxCommandEvent& event);
  void OnSelectButton(wxCommandEvent& event);

  // True when the path lies under "C:\Program Files\" (case-sensitive).
  static bool isUnderProgramFiles(const std::string& path);
  // The text of the "Space in file or folder name" warning for this path.
  static std::string programFilesWarning(const std::string& path);

private:
  wxDECLARE_EVENT_TABLE();
};
