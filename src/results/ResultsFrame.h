#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

#include "app/WxText.h"
#include "data/ResponseKind.h"
#include "rrun/ReportContent.h"

class ReportView;

// Shows what one comparison produced: below its buttons, at once, the answer
// R gave (the headline, notes, tables and the pictures as thumbnails, a click
// on one showing it large); the buttons open both summaries, both models'
// plots and the likelihood-ratio test with lme4's whole table and the notes
// on it, put the answer on the clipboard and open the report page. Keeps the
// comparison number it was opened for, and the kind of response that
// comparison fitted, whatever later comparisons fit.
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
  void OnCopy(wxCommandEvent& event);
  void OnReport(wxCommandEvent& event);

  unsigned getComparison() const { return m_IComparison; }
  ResponseKind::Kind getKind() const { return m_Kind; }
  // Place in the cascade of open Results windows, 0 for the first.
  int getCascadeSlot() const { return m_CascadeSlot; }
  // What the window shows below its buttons.
  const ReportContent& getContent() const { return m_Content; }
  ReportView* reportView() const { return m_View; }

  // What the window shows of comparison `iComparison`: R's content file;
  // when it is missing or cannot be read, the result line put into words
  // and the Comparison file's first paragraphs when they are there, and a
  // note saying why the report is not (R's reason when it stopped).
  static ReportContent contentOf(unsigned iComparison);
  // That note: the file cannot be read, is empty, or is not there (and why).
  static std::string reportMissingText(const std::string& path, ReportContent::Status status,
                                       const std::string& reason, bool resultThere,
                                       const std::string& transcript);
  // The HTML put on the clipboard: the report page's part between its copy
  // comments when the page has one, else made from the content.
  static std::string clipboardHtml(const ReportContent& content, const std::string& pagePath);
  // The box texts when the report page is not there, or no browser opens it.
  static std::string reportPageMissingText(const std::string& path, const std::string& reason,
                                           const std::string& transcript);
  static std::string noBrowserText(const std::string& path);
  // The title of the window the Summary or Comparison button `buttonId`
  // opens: "Model A summary, comparison 3", "Comparison 3".
  static std::string windowTitle(int buttonId, unsigned iComparison);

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
  void showPicture(std::size_t index);
  void openTextWindow(int buttonId, const std::string& text);
  // Sizes the window so that its buttons, the headline and the first table
  // show without scrolling, where the screen allows.
  void fitContent();
  void addReportView();
  void addReportButtons(std::string& taken);
  void showInformation(const std::string& text, const std::string& caption);
  void tellPlotNotShown(const std::string& path);
  // Takes the first free place in the cascade, beside `parent` if it fits.
  void placeInCascade(const wxWindow* parent);
  // The plot buttons of a generalized kind: each model's two plots side by
  // side in columns as wide as their texts, the Comparison button after them.
  void addGeneralizedPlotButtons(const PlotLabels& labels, std::string& taken);

  wxWindow* m_Panel = nullptr;   // not owned; holds every button
  ReportView* m_View = nullptr;  // not owned
  ReportContent m_Content;
  int m_ButtonsHeight = 0;  // the buttons' part of the panel, margin included
  std::uint32_t m_IComparison;
  ResponseKind::Kind m_Kind;
  int m_CascadeSlot = 0;
  wxDECLARE_EVENT_TABLE();
};
