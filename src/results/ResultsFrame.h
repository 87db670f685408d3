#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

#include "app/WxText.h"

// Shows what one comparison produced: both summaries, both models' plots and
// the likelihood-ratio test with lme4's whole table and the notes on it. Keeps the comparison number it was
// opened for.
class ResultsFrame : public wxFrame {
 public:
  ResultsFrame(unsigned int iComparison, wxFrame* parent);
  ~ResultsFrame() override = default;

  // Builds, gives a status bar and shows the Results window of comparison
  // `iComparison` as a child of `parent`: beside the parent where the screen
  // allows, and offset from the Results windows already open.
  static ResultsFrame* open(unsigned int iComparison, wxFrame* parent);

  void OnSummary(wxCommandEvent& event);
  void OnFittedVsResidual(wxCommandEvent& event);
  void OnNormality(wxCommandEvent& event);
  void OnComparison(wxCommandEvent& event);

  unsigned getComparison() const { return m_IComparison; }
  // Place in the cascade of open Results windows, 0 for the first.
  int getCascadeSlot() const { return m_CascadeSlot; }

  // The box text when a plot cannot be shown.
  static std::string noViewerText(const std::string& path);
  // The box text when there is no plot file: R's reason when it stopped,
  // else where its transcript is.
  static std::string plotNotMadeText(const std::string& path, const std::string& reason,
                                     const std::string& transcript);

  // The message texts of the Summary and Comparison boxes for these files.
  static std::string summaryText(const std::string& path);
  static std::string comparisonText(const std::string& path);
  // The Comparison window's text: the result line put into words, then, when
  // the run left it, the Comparison file (lme4's table and the notes).
  static std::string comparisonWindowText(const std::string& resultPath, const std::string& comparisonPath);
  // "Chi-squared(" and the result line with its commas put into words.
  static std::string chiSquaredLine(const std::string& resultLine);

 private:
  void showPlot(const std::string& path);
  void showInformation(const std::string& text, const std::string& caption);
  void tellPlotNotShown(const std::string& path);
  // Takes the first free place in the cascade, beside `parent` if it fits.
  void placeInCascade(const wxWindow* parent);

  std::uint32_t m_IComparison;
  int m_CascadeSlot = 0;
  wxDECLARE_EVENT_TABLE();
};
