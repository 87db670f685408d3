#include "results/ResultsFrame.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "data/LMMdata.h"
#include "data/Txt.h"

namespace {

enum ButtonId {
  SummaryA = 144,
  SummaryB = 145,
  FittedVsResidual = 146,
  NormalityPlot = 147,
  Comparison = 148
};

void addButton(wxFrame* frame, int id, const char* label, int x, int y) {
  new wxButton(frame, id, label, wxPoint(x, y), wxSize(140, 30));
}

}  // namespace

wxBEGIN_EVENT_TABLE(ResultsFrame, wxFrame) EVT_BUTTON(SummaryA, ResultsFrame::OnSummary)
    EVT_BUTTON(SummaryB, ResultsFrame::OnSummary)
        EVT_BUTTON(FittedVsResidual, ResultsFrame::OnFittedVsResidual)
            EVT_BUTTON(NormalityPlot, ResultsFrame::OnNormality)
                EVT_BUTTON(Comparison, ResultsFrame::OnComparison) wxEND_EVENT_TABLE()

                    ResultsFrame::ResultsFrame(unsigned int iComparison, wxFrame* parent)
    : wxFrame(parent, wxID_ANY, "Results " + std::to_string(iComparison), wxPoint(100, 100),
              wxSize(850, 250)),
      m_IComparison(iComparison) {
  addButton(this, SummaryA, "Model A Summary", 50, 50);
  addButton(this, SummaryB, "Model B Summary", 50, 100);
  addButton(this, FittedVsResidual, "Fitted vs Residual", 250, 50);
  addButton(this, NormalityPlot, "Normality", 450, 50);
  addButton(this, Comparison, "Comparison", 650, 75);
}

ResultsFrame* ResultsFrame::open(unsigned int iComparison, wxFrame* parent) {
  auto* frame = new ResultsFrame(iComparison, parent);
  frame->CreateStatusBar(1);
  frame->SetStatusText("View Results");
  frame->Show(true);
  return frame;
}

std::string ResultsFrame::summaryText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "ERROR: Could not open " + path + Txt::endl;
  std::ostringstream text;
  std::string line;
  while (std::getline(in, line)) text << line << Txt::endl;
  return text.str();
}

std::string ResultsFrame::chiSquaredLine(const std::string& resultLine) {
  std::string text = "Chi-squared(";
  bool firstComma = true;
  for (char c : resultLine) {
    if (c != ',') {
      text += c;
    } else {
      text += firstComma ? ") = " : ", p = ";
      firstComma = false;
    }
  }
  return text + Txt::endl;
}

std::string ResultsFrame::comparisonText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "ERROR: Could not open results file:" + path + Txt::endl;
  std::string line;
  std::getline(in, line);
  return chiSquaredLine(line);
}

void ResultsFrame::OnSummary(wxCommandEvent& event) {
  const int model = event.GetId() == SummaryA ? 1 : 2;
  showInformation(summaryText(LMMdata::printPath(LMMdata::Summary, model, m_IComparison)), "Summary");
}

void ResultsFrame::OnComparison(wxCommandEvent&) {
  showInformation(comparisonText(LMMdata::printPath(LMMdata::Result, -1, m_IComparison)), "Comparison");
}

void ResultsFrame::OnFittedVsResidual(wxCommandEvent&) {
  showPlot(LMMdata::printPath(LMMdata::Linearity, 1, m_IComparison));
}

void ResultsFrame::OnNormality(wxCommandEvent&) {
  showPlot(LMMdata::printPath(LMMdata::Normality, 1, m_IComparison));
}

// The viewer registered for PDF files; else the desktop's default opener; and
// when neither can be started, the user is told where the file is.
void ResultsFrame::showPlot(const std::string& path) {
  const wxString file = narrowToWx(path);
  wxLogNull quiet;  // failures are reported below, not through the log window
  std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension("pdf"));
  const wxString command = type ? type->GetOpenCommand(file) : wxString();
  if (!command.empty() && wxExecute(command, wxEXEC_ASYNC) != 0) return;
  if (wxLaunchDefaultApplication(file)) return;
  showInformation(
      "No program to show PDF files was found. The plot is saved as" + Txt::endl + path + Txt::endl, "Plot");
}

void ResultsFrame::showInformation(const std::string& text, const std::string& caption) {
  wxMessageDialog box(this, narrowToWx(text), narrowToWx(caption), wxOK | wxICON_INFORMATION);
  box.ShowModal();
}
