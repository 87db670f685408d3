#pragma once

#include <wx/frame.h>

#include "model/ModelFrame.h"

// The manual-run window: how to run the script by hand when R could not be
// started, then DONE (go on to the results) or CANCEL.
class ModelFrame::ErrorRFrame : public wxFrame {
public:
  explicit ErrorRFrame(ModelFrame* parent);
  ~ErrorRFrame() override = default;

  void OnDoneErrorR(wxCommandEvent& event);
  void OnCancelErrorR(wxCommandEvent& event);

private:
  ModelFrame* m_Parent;  // not owned
};
