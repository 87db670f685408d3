#pragma once

#include <wx/frame.h>

#include <cstdint>

// Shows what one comparison produced: both summaries, model A's plots and the
// likelihood-ratio test. Keeps the comparison number it was opened for.
class ResultsFrame : public wxFrame {
public:
  ResultsFrame(unsigned int iComparison, wxFrame* parent);
  ~ResultsFrame() override = default;

  void OnSummary(wxCommandEvent& event);
  void OnFittedVsResidual(wxCommandEvent& event);
  void OnNormality(wxCommandEvent& event);
  void OnComparison(wxCommandEvent& event);

  unsigned getComparison() const { return m_IComparison; }

private:
  std::uint32_t m_IComparison;
  wxDECLARE_EVENT_TABLE();
};
