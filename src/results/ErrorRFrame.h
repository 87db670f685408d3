#pragma once

#include <wx/frame.h>

#include <string>

#include "data/ResponseKind.h"
#include "model/ModelFrame.h"

// The manual-run window: how to run the script by hand when R could not be
// started, then DONE (go on to the results) or CANCEL.
class ModelFrame::ErrorRFrame : public wxFrame {
 public:
  explicit ErrorRFrame(ModelFrame* parent);
  ~ErrorRFrame() override = default;

  void OnDoneErrorR(wxCommandEvent& event);
  void OnCancelErrorR(wxCommandEvent& event);

  // The texts the window shows.
  static std::string instructionsText();
  static std::string sourceCommand(const std::string& scriptPath);
  static std::string nextStepsText();
  // The box DONE shows while comparison `iComparison` has no result.
  static std::string noResultYetText(unsigned iComparison);

 private:
  ModelFrame* m_Parent;       // not owned
  unsigned m_IComparison;     // the comparison whose script this window names
  ResponseKind::Kind m_Kind;  // the kind of response that script fits
};
