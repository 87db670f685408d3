#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

#include "app/WxText.h"
#include "data/ResponseKind.h"

// Shows what one comparison produced: both summaries, both models' plots and
// the likelihood-ratio test with lme4's whole table and the notes on it. Keeps the comparison number it was
// opened for, and the kind of response that comparison fitted, whatever
// later comparisons fit.
class ResultsFrame : public wxFrame {
 public:
  // The texts of the plot buttons: what each model's two plots show.
  struct PlotLabels {
    std::string fittedA;
    std::string secondA;
    std::string fittedB;
    std::string secondB;
  };

  ResultsFrame(unsigned int iComparison, wxFrame* parent, ResponseKind::Kind kind);
  ~ResultsFrame() override = default;

  // Builds, gives a status bar and shows the Results window of comparison
  // `iComparison` as a child of `parent`: beside the parent where the screen
  // allows, and offset from the Results windows already open.
  // The status bar's text: what the window shows and which kind of model.
  static std::string statusText(ResponseKind::Kind kind, ResponseKind::Link link);
  static ResultsFrame* open(unsigned int iComparison, wxFrame* parent, ResponseKind::Kind kind);

  // A measurement's plots are fitted values against residuals and the
  // residuals' normality; the generalized kinds' are fitted values against
  // Pearson residuals (binned residuals for two outcomes) and a normal
  // quantile plot of the random effects. The files are named as ever.
  static PlotLabels plotLabels(ResponseKind::Kind kind);

  void OnSummary(wxCommandEvent& event);
  void OnFittedVsResidual(wxCommandEvent& event);
  void OnNormality(wxCommandEvent& event);
  void OnComparison(wxCommandEvent& event);

  unsigned getComparison() const { return m_IComparison; }
  ResponseKind::Kind getKind() const { return m_Kind; }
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
  // The Comparison window's text: the result line put into words, the
  // small-sample test and each model's R-squared and ICC when the script gave
  // them, then, when the run left it, the Comparison file (lme4's table and
  // the notes).
  static std::string comparisonWindowText(const std::string& resultPath, const std::string& comparisonPath);
  // "Chi-squared(" and the result line with its commas put into words.
  static std::string chiSquaredLine(const std::string& resultLine);

 private:
  void showPlot(const std::string& path);
  void showInformation(const std::string& text, const std::string& caption);
  void tellPlotNotShown(const std::string& path);
  // Takes the first free place in the cascade, beside `parent` if it fits.
  void placeInCascade(const wxWindow* parent);
  // The plot buttons of a generalized kind: each model's two plots side by
  // side in columns as wide as their texts, the Comparison button after them.
  void addGeneralizedPlotButtons(const PlotLabels& labels, std::string& taken);

  wxWindow* m_Panel = nullptr;  // not owned; holds every button
  std::uint32_t m_IComparison;
  ResponseKind::Kind m_Kind;
  int m_CascadeSlot = 0;
  wxDECLARE_EVENT_TABLE();
};
