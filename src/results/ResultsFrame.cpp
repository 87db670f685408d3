#include "results/ResultsFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/mimetype.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "app/CommandIds.h"
#include "app/Mnemonic.h"
#include "app/WindowLayout.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "results/HtmlClipboardData.h"
#include "results/ImageWindow.h"
#include "results/ReportView.h"
#include "results/TextWindow.h"
#include "rrun/ComparisonHeadlines.h"

namespace {

const wxPoint FixedPlace(100, 100);
constexpr int CascadeStep = 30;
constexpr int BesideGap = 10;

constexpr int PlotLeft = 250;
constexpr int ColumnGap = 10;
constexpr int ComparisonGap = 10;  // between the plot columns and Comparison
constexpr int RightMargin = 60;
constexpr int BottomMargin = 20;  // and right, at least
// Every length above is in DIPs.

const char* const SummaryALabel = "Model &A Summary";
const char* const SummaryBLabel = "Model &B Summary";
const char* const ComparisonLabel = "&Comparison";
const char* const CopyLabel = "Copy";
const char* const ReportLabel = "Report";

constexpr int ReportButtonsGap = 10;  // between Comparison and Copy/Report, DIPs
constexpr int ViewMargin = 10;        // around the content below the buttons
constexpr int ViewLeastHeight = 100;  // the content's least height, DIPs
// Share of the screen's free height the window takes at most for content
// beyond its first table.
constexpr double ScreenShareForMore = 0.8;

// A button at (x, y) in DIPs, at least `width` by 30 DIPs, its label marked
// with a letter of its own among the window's `taken` ones.
wxButton* addButton(wxWindow* panel, std::string& taken, int id, const std::string& label, int x, int y,
                    int width = 140) {
  auto* button =
      new wxButton(panel, id, narrowToWx(Mnemonic::mark(label, taken)), WindowLayout::at(panel, x, y));
  button->SetSize(WindowLayout::fitting(button, wxSize(width, 30)));
  return button;
}

wxRect screenOf(const wxWindow* window) {
  const int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

// Where the first Results window goes: right of the Model Creation window,
// else below it, else left of it, else above it, so that its formulas stay
// in view; the fixed place when none fits on the screen.
wxPoint cascadeOrigin(const wxWindow* parent, const wxSize& size, const wxRect& screen) {
  if (!parent) return FixedPlace;
  const wxRect beside = parent->GetRect();
  const wxPoint candidates[] = {{beside.GetRight() + 1 + BesideGap, beside.GetTop()},
                                {beside.GetLeft(), beside.GetBottom() + 1 + BesideGap},
                                {beside.GetLeft() - BesideGap - size.x, beside.GetTop()},
                                {beside.GetLeft(), beside.GetTop() - BesideGap - size.y}};
  for (const wxPoint& at : candidates)
    if (screen.Contains(wxRect(at, size))) return at;
  return FixedPlace;
}

// How many steps down and right from `origin` stay on the screen (at least one).
int slotsOnScreen(const wxPoint& origin, const wxSize& size, const wxRect& screen) {
  const int right = (screen.GetRight() + 1 - origin.x - size.x) / CascadeStep;
  const int down = (screen.GetBottom() + 1 - origin.y - size.y) / CascadeStep;
  return std::max(1, 1 + std::min(right, down));
}

std::set<int> slotsTaken(const wxWindow* except) {
  std::set<int> taken;
  for (wxWindow* window : wxTopLevelWindows) {
    const auto* results = dynamic_cast<const ResultsFrame*>(window);
    if (results && results != except && !results->IsBeingDeleted()) taken.insert(results->getCascadeSlot());
  }
  return taken;
}

// The window of this kind and title that `parent` has open (not closed and
// waiting to be destroyed), or null.
template <class Window>
Window* openChild(const wxWindow* parent, const wxString& title) {
  for (wxWindow* child : parent->GetChildren()) {
    auto* window = dynamic_cast<Window*>(child);
    if (window && !window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window) &&
        window->GetTitle() == title)
      return window;
  }
  return nullptr;
}

std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The command of the program registered for PDF files, or empty.
wxString registeredViewerCommand(const wxString& file) {
  std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension("pdf"));
  return type ? type->GetOpenCommand(file) : wxString();
}

// The desktop's own opener, which knows the desktop's choice of PDF program.
long startDesktopOpener(const wxString& file, wxProcess* watcher) {
  const wxString opener = "xdg-open";
  const wchar_t* const argv[] = {opener.wc_str(), file.wc_str(), nullptr};
  return wxExecute(argv, wxEXEC_ASYNC, watcher);
}

}  // namespace

wxBEGIN_EVENT_TABLE(ResultsFrame, wxFrame)
  EVT_BUTTON(CommandId::SummaryA, ResultsFrame::OnSummary)
  EVT_BUTTON(CommandId::SummaryB, ResultsFrame::OnSummary)
  EVT_BUTTON(CommandId::FittedVsResidualA, ResultsFrame::OnFittedVsResidual)
  EVT_BUTTON(CommandId::NormalityA, ResultsFrame::OnNormality)
  EVT_BUTTON(CommandId::FittedVsResidualB, ResultsFrame::OnFittedVsResidual)
  EVT_BUTTON(CommandId::NormalityB, ResultsFrame::OnNormality)
  EVT_BUTTON(CommandId::Comparison, ResultsFrame::OnComparison)
  EVT_BUTTON(CommandId::CopyResults, ResultsFrame::OnCopy)
  EVT_BUTTON(CommandId::ReportPage, ResultsFrame::OnReport)
wxEND_EVENT_TABLE()

ResultsFrame::ResultsFrame(unsigned int iComparison, wxFrame* parent, ResponseKind::Kind kind)
    : wxFrame(parent, wxID_ANY, "Results " + std::to_string(iComparison), wxPoint(100, 100),
              wxWindow::FromDIP(wxSize(850, 250), parent)),
      m_IComparison(iComparison),
      m_Kind(kind) {
  m_Panel = WindowLayout::controlsPanel(this);
  // Made in the order Tab visits them: model A's row, model B's row, then
  // Comparison. The summaries and Comparison have the letters A, B and C;
  // the plots take letters of their own.
  std::string taken = "abc";
  const PlotLabels labels = plotLabels(kind);
  if (kind != ResponseKind::Measurement) {
    addGeneralizedPlotButtons(labels, taken);
  } else {
    addButton(m_Panel, taken, CommandId::SummaryA, SummaryALabel, 50, 50);
    wxButton* fittedA = addButton(m_Panel, taken, CommandId::FittedVsResidualA, labels.fittedA, PlotLeft, 50);
    wxButton* secondA = addButton(m_Panel, taken, CommandId::NormalityA, labels.secondA, 450, 50);
    addButton(m_Panel, taken, CommandId::SummaryB, SummaryBLabel, 50, 100);
    // Model B's plots below model A's; their longer labels need more width.
    wxButton* fittedB =
        addButton(m_Panel, taken, CommandId::FittedVsResidualB, labels.fittedB, PlotLeft, 100, 190);
    wxButton* secondB = addButton(m_Panel, taken, CommandId::NormalityB, labels.secondB, 450, 100, 190);
    wxButton* comparison = addButton(m_Panel, taken, CommandId::Comparison, ComparisonLabel, 650, 75);
    // A column moves right only where the one before it needs the room.
    const auto rightOf = [](wxButton* top, wxButton* bottom) {
      return std::max(top->GetRect().GetRight(), bottom->GetRect().GetRight()) + 1;
    };
    const auto moveRight = [](wxButton* button, int left) {
      button->Move(std::max(button->GetPosition().x, left), button->GetPosition().y);
    };
    moveRight(secondA, rightOf(fittedA, fittedB) + WindowLayout::dips(this, ColumnGap));
    moveRight(secondB, rightOf(fittedA, fittedB) + WindowLayout::dips(this, ColumnGap));
    moveRight(comparison, rightOf(secondA, secondB) + WindowLayout::dips(this, ComparisonGap));
  }
  addReportButtons(taken);
  WindowLayout::growClientTo(this, WindowLayout::contentSize(m_Panel, BottomMargin));
  m_ButtonsHeight = WindowLayout::contentSize(m_Panel, BottomMargin).y;
  m_Content = contentOf(iComparison);
  addReportView();
  fitContent();
}

// Copy and Report in a column right of Comparison, in line with the models' rows.
void ResultsFrame::addReportButtons(std::string& taken) {
  const wxWindow* comparison = FindWindow(CommandId::Comparison);
  const int left = comparison->GetRect().GetRight() + 1 + WindowLayout::dips(this, ReportButtonsGap);
  wxButton* copy = addButton(m_Panel, taken, CommandId::CopyResults, CopyLabel, 0, 50, 100);
  wxButton* report = addButton(m_Panel, taken, CommandId::ReportPage, ReportLabel, 0, 100, 100);
  const int width = std::max(copy->GetSize().x, report->GetSize().x);
  copy->SetSize(left, copy->GetPosition().y, width, copy->GetSize().y);
  report->SetSize(left, report->GetPosition().y, width, report->GetSize().y);
  const int right = left + width + WindowLayout::dips(this, RightMargin);
  if (right > GetClientSize().x) SetClientSize(right, GetClientSize().y);
}

// Below the buttons, as wide as the window and taking the rest of its height.
void ResultsFrame::addReportView() {
  m_View = new ReportView(m_Panel, [this](std::size_t index) { showPicture(index); });
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(m_ButtonsHeight);
  column->Add(m_View, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(ViewMargin)));
  m_Panel->SetSizer(column);
  const int width = GetClientSize().x - 2 * FromDIP(ViewMargin);
  m_View->SetSize(width, FromDIP(ViewLeastHeight));
  m_View->show(m_Content);
}

void ResultsFrame::fitContent() {
  const wxRect screen = screenOf(GetParent() ? GetParent() : this);
  const wxSize decorations = GetSize() - GetClientSize();
  const int frameOfView = m_View->GetSize().y - m_View->GetClientSize().y;
  const int around = m_ButtonsHeight + frameOfView + FromDIP(ViewMargin);
  const int room = screen.height - decorations.y;
  // All of the content where it takes less than most of the screen, but
  // always the headline and first table, as far as the screen goes.
  const int all = std::min(around + m_View->pageHeight(), static_cast<int>(room * ScreenShareForMore));
  const int first = around + m_View->heightThroughFirstTable();
  const int height = std::min(room, std::max({all, first, m_ButtonsHeight + FromDIP(ViewLeastHeight)}));
  SetMinClientSize(wxSize(GetMinClientSize().x, m_ButtonsHeight + FromDIP(ViewLeastHeight) / 2));
  SetClientSize(GetClientSize().x, std::max(height, GetMinClientSize().y));
  m_Panel->Layout();
}

ResultsFrame::PlotLabels ResultsFrame::plotLabels(ResponseKind::Kind kind) {
  switch (kind) {
    case ResponseKind::Measurement:
      return {"Fitted vs Residual", "Normality", "Model B Fitted vs Residual", "Model B Normality"};
    case ResponseKind::TwoOutcomes:
      return {"Binned Residuals", "Random Effects Quantiles", "Model B Binned Residuals",
              "Model B Random Effects Quantiles"};
    case ResponseKind::SuccessesOfTrials:
    case ResponseKind::Count:
    case ResponseKind::NegativeBinomialCount:
    case ResponseKind::CountWithObservationEffect:
      break;
  }
  return {"Fitted vs Pearson Residual", "Random Effects Quantiles", "Model B Fitted vs Pearson Residual",
          "Model B Random Effects Quantiles"};
}

// In the same order for Tab; the places of the plots and of Comparison
// follow from the columns' widths.
void ResultsFrame::addGeneralizedPlotButtons(const PlotLabels& labels, std::string& taken) {
  addButton(m_Panel, taken, CommandId::SummaryA, SummaryALabel, 50, 50);
  wxButton* fittedA = addButton(m_Panel, taken, CommandId::FittedVsResidualA, labels.fittedA, PlotLeft, 50);
  wxButton* secondA = addButton(m_Panel, taken, CommandId::NormalityA, labels.secondA, PlotLeft, 50);
  addButton(m_Panel, taken, CommandId::SummaryB, SummaryBLabel, 50, 100);
  wxButton* fittedB = addButton(m_Panel, taken, CommandId::FittedVsResidualB, labels.fittedB, PlotLeft, 100);
  wxButton* secondB = addButton(m_Panel, taken, CommandId::NormalityB, labels.secondB, PlotLeft, 100);
  wxButton* comparison = addButton(m_Panel, taken, CommandId::Comparison, ComparisonLabel, PlotLeft, 75);
  const int height =
      std::max({fittedA->GetSize().y, fittedB->GetSize().y, secondA->GetSize().y, secondB->GetSize().y});
  const auto fitColumn = [this, height](wxButton* top, wxButton* bottom, int left) {
    const int width =
        std::max({WindowLayout::dips(this, 190), top->GetBestSize().x, bottom->GetBestSize().x});
    top->SetSize(left, top->GetPosition().y, width, height);
    bottom->SetSize(left, bottom->GetPosition().y, width, height);
    return left + width;
  };
  const int secondLeft =
      fitColumn(fittedA, fittedB, WindowLayout::dips(this, PlotLeft)) + WindowLayout::dips(this, ColumnGap);
  const int comparisonLeft =
      fitColumn(secondA, secondB, secondLeft) + WindowLayout::dips(this, ComparisonGap);
  comparison->Move(comparisonLeft, comparison->GetPosition().y);
  SetSize(std::max(GetSize().x, comparison->GetRect().GetRight() + 1 + WindowLayout::dips(this, RightMargin)),
          GetSize().y);
}

// The kind of model fitted, for every kind but the linear one, whose window
// is as it always was.
std::string ResultsFrame::statusText(ResponseKind::Kind kind, ResponseKind::Link link) {
  if (kind == ResponseKind::Measurement) return "View Results";
  return "View Results: " + ResponseKind::label(kind, link) + ", fitted with lme4's " +
         ResponseKind::function(kind);
}

ResultsFrame* ResultsFrame::open(unsigned int iComparison, wxFrame* parent, ResponseKind::Kind kind) {
  auto* frame = new ResultsFrame(iComparison, parent, kind);
  frame->CreateStatusBar(1);
  frame->SetStatusText(statusText(kind, LMMdata::getLink()));
  frame->fitContent();  // the status bar took some of its height
  frame->placeInCascade(parent);
  frame->Show(true);
  return frame;
}

void ResultsFrame::placeInCascade(const wxWindow* parent) {
  const std::set<int> taken = slotsTaken(this);
  m_CascadeSlot = 0;
  while (taken.count(m_CascadeSlot) != 0) ++m_CascadeSlot;

  const wxRect screen = screenOf(parent);
  const wxPoint origin = cascadeOrigin(parent, GetSize(), screen);
  const int step = CascadeStep * (m_CascadeSlot % slotsOnScreen(origin, GetSize(), screen));
  Move(origin + wxPoint(step, step));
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
  return chiSquaredLine(firstLineOf(path));
}

void ResultsFrame::OnSummary(wxCommandEvent& event) {
  const int model = event.GetId() == CommandId::SummaryA ? 1 : 2;
  openTextWindow(event.GetId(), summaryText(LMMdata::printPath(LMMdata::Summary, model, m_IComparison)));
}

std::string ResultsFrame::windowTitle(int buttonId, unsigned iComparison) {
  const std::string number = std::to_string(iComparison);
  if (buttonId == CommandId::SummaryA) return "Model A summary, comparison " + number;
  if (buttonId == CommandId::SummaryB) return "Model B summary, comparison " + number;
  return "Comparison " + number;
}

// Beside this window, which stays usable: model A's summary in the left half
// of the screen and model B's in the right, so that both can be read at once;
// the Comparison over this window. A second press shows the window already
// open, its text read afresh.
void ResultsFrame::openTextWindow(int buttonId, const std::string& text) {
  const wxString title = narrowToWx(windowTitle(buttonId, m_IComparison));
  if (auto* open = openChild<TextWindow>(this, title)) {
    open->setText(narrowToWx(text));
    open->Raise();
    return;
  }
  const TextWindow::Place place = buttonId == CommandId::SummaryA   ? TextWindow::Place::LeftHalf
                                  : buttonId == CommandId::SummaryB ? TextWindow::Place::RightHalf
                                                                    : TextWindow::Place::OverParent;
  TextWindow::open(this, narrowToWx(text), title, place);
}

std::string ResultsFrame::comparisonWindowText(const std::string& resultPath,
                                               const std::string& comparisonPath) {
  std::string text = comparisonText(resultPath);
  for (const std::string& headline : ComparisonHeadlines::read(comparisonPath)) text += headline + Txt::endl;
  std::ifstream table(comparisonPath);
  if (table) text += Txt::endl + summaryText(comparisonPath);
  return text;
}

void ResultsFrame::OnComparison(wxCommandEvent&) {
  const std::string text = comparisonWindowText(LMMdata::printPath(LMMdata::Result, -1, m_IComparison),
                                                LMMdata::printPath(LMMdata::Comparison, -1, m_IComparison));
  openTextWindow(CommandId::Comparison, text);
}

ReportContent ResultsFrame::contentOf(unsigned iComparison) {
  const std::string path = LMMdata::printPath(LMMdata::Report, -1, iComparison);
  ReportContent content = ReportContent::read(path);
  if (content.status == ReportContent::Status::Read && !content.empty()) return content;
  const std::string result = LMMdata::printPath(LMMdata::Result, -1, iComparison);
  const bool resultThere = static_cast<bool>(std::ifstream(result));
  if (resultThere) {
    content.headline = chiSquaredLine(firstLineOf(result));
    content.headline.resize(content.headline.size() - Txt::endl.size());
    for (const std::string& line :
         ComparisonHeadlines::read(LMMdata::printPath(LMMdata::Comparison, -1, iComparison)))
      content.blocks.push_back(ReportContent::Block{ReportContent::Block::Kind::Note, line, {}, {}, {}});
  }
  const std::string why =
      reportMissingText(path, content.status, LMMdata::ReadError(iComparison), resultThere,
                        LMMdata::printPath(LMMdata::Output, -1, iComparison));
  content.blocks.push_back(ReportContent::Block{ReportContent::Block::Kind::Note, why, {}, {}, {}});
  return content;
}

std::string ResultsFrame::reportMissingText(const std::string& path, ReportContent::Status status,
                                            const std::string& reason, bool resultThere,
                                            const std::string& transcript) {
  switch (status) {
    case ReportContent::Status::Damaged:
      return "The report of this comparison cannot be read: " + path + " is not a report that Pelvox writes.";
    case ReportContent::Status::Read:
      return "The report of this comparison is empty: " + path + " holds nothing to show.";
    case ReportContent::Status::Missing:
      break;
  }
  const std::string start = "There is no report of this comparison (no file " + path + "). ";
  if (!reason.empty()) return start + "R stopped before the comparison was complete: " + reason;
  if (resultThere)
    return start +
           "Its script wrote none: it was written by an earlier Pelvox or changed by hand. R's transcript "
           "of the run is in " +
           transcript;
  return start +
         "R has not written it: the script of this comparison was not run, or not to its end. R's "
         "transcript of a run is in " +
         transcript;
}

std::string ResultsFrame::clipboardHtml(const ReportContent& content, const std::string& pagePath) {
  std::ifstream in(pagePath, std::ios::binary);
  if (in) {
    std::ostringstream page;
    page << in.rdbuf();
    const std::string fragment = ReportContent::copyFragment(page.str());
    if (!fragment.empty()) return fragment;
  }
  return content.html();
}

// The answer as plain text, for a text editor or an e-mail, and as HTML,
// whose tables a word processor or a spreadsheet keeps as tables.
void ResultsFrame::OnCopy(wxCommandEvent&) {
  wxClipboardLocker locked;
  if (!locked) {
    showInformation("The clipboard could not be opened; nothing was copied.", "Copy");
    return;
  }
  auto both = std::make_unique<wxDataObjectComposite>();
  both->Add(std::make_unique<wxTextDataObject>(narrowToWx(m_Content.plainText())).release(), true);
  const std::string html =
      clipboardHtml(m_Content, LMMdata::printPath(LMMdata::ReportPage, -1, m_IComparison));
  both->Add(std::make_unique<HtmlClipboardData>(narrowToWx(html)).release());
  wxTheClipboard->SetData(both.release());  // the clipboard owns it
}

std::string ResultsFrame::reportPageMissingText(const std::string& path, const std::string& reason,
                                                const std::string& transcript) {
  std::ostringstream text;
  text << "There is no report page of this comparison: there is no file" << Txt::endl
       << path << Txt::endl
       << Txt::endl;
  if (!reason.empty())
    text << "R stopped before the comparison was complete:" << Txt::endl << reason << Txt::endl;
  else
    text << "R has not written it: the script of this comparison was not run, or not to its end, or was "
         << "written by an earlier Pelvox. R's transcript of a run is in " << transcript << Txt::endl;
  return text.str();
}

std::string ResultsFrame::noBrowserText(const std::string& path) {
  return "No web browser could be started to show the report page. It is saved as" + Txt::endl + path +
         Txt::endl;
}

void ResultsFrame::OnReport(wxCommandEvent&) {
  const std::string page = LMMdata::printPath(LMMdata::ReportPage, -1, m_IComparison);
  if (!std::ifstream(page)) {
    showInformation(reportPageMissingText(page, LMMdata::ReadError(m_IComparison),
                                          LMMdata::printPath(LMMdata::Output, -1, m_IComparison)),
                    "Report");
    return;
  }
  bool opened = false;
  {
    wxLogNull quiet;  // a failure is said in the box below, not in the log window
    opened = wxLaunchDefaultBrowser(narrowToWx(page));
  }
  if (!opened) showInformation(noBrowserText(page), "Report");
}

// Large, in a window of its own; a second click shows the one already open.
void ResultsFrame::showPicture(std::size_t index) {
  const std::vector<const ReportContent::Block*> pictures = m_Content.images();
  if (index >= pictures.size()) return;
  const ReportContent::Block& picture = *pictures[index];
  const wxString title = narrowToWx(ImageWindow::titleFor(picture.text, m_IComparison));
  if (auto* open = openChild<ImageWindow>(this, title)) {
    open->Raise();
    return;
  }
  wxImage image;
  {
    wxLogNull quiet;
    image.LoadFile(narrowToWx(picture.file), wxBITMAP_TYPE_PNG);
  }
  if (!image.IsOk()) {
    showInformation("The picture could not be read:" + Txt::endl + picture.file + Txt::endl, "Picture");
    return;
  }
  (new ImageWindow(this, image, picture.text, m_IComparison))->Show();  // a child of this window
}

void ResultsFrame::OnFittedVsResidual(wxCommandEvent& event) {
  showPlot(LMMdata::printPath(LMMdata::Linearity, event.GetId() == CommandId::FittedVsResidualB ? 2 : 1,
                              m_IComparison));
}

void ResultsFrame::OnNormality(wxCommandEvent& event) {
  showPlot(
      LMMdata::printPath(LMMdata::Normality, event.GetId() == CommandId::NormalityB ? 2 : 1, m_IComparison));
}

std::string ResultsFrame::noViewerText(const std::string& path) {
  return "No program to show PDF files was found. The plot is saved as" + Txt::endl + path + Txt::endl;
}

std::string ResultsFrame::plotNotMadeText(const std::string& path, const std::string& reason,
                                          const std::string& transcript) {
  std::ostringstream text;
  text << "The plot was not made: there is no file" << Txt::endl << path << Txt::endl << Txt::endl;
  if (!reason.empty())
    text << "R stopped before the comparison was complete:" << Txt::endl << reason << Txt::endl;
  else
    text << "R has not written it: the script of this comparison was not run, or not to its end. "
         << "R's transcript of a run is in " << transcript << Txt::endl;
  return text.str();
}

// The viewer registered for PDF files, else the desktop's opener. The viewer
// is not waited for; when it cannot be started, or ends with a failure (an
// opener that finds no PDF program does), the user is told where the file is.
// A plot R did not make is said to be missing, with R's reason when it gave
// one, rather than handed to a viewer.
void ResultsFrame::showPlot(const std::string& path) {
  if (!std::ifstream(path)) {
    showInformation(plotNotMadeText(path, LMMdata::ReadError(m_IComparison),
                                    LMMdata::printPath(LMMdata::Output, -1, m_IComparison)),
                    "Plot");
    return;
  }
  const wxString file = narrowToWx(path);
  wxLogNull quiet;  // failures are reported below, not through the log window
  auto watcher = std::make_unique<wxProcess>();
  watcher->Bind(wxEVT_END_PROCESS, [window = wxWeakRef<ResultsFrame>(this), path](wxProcessEvent& ended) {
    ended.Skip();  // left unhandled, the toolkit deletes the process object
    if (ended.GetExitCode() != 0 && window)
      window->CallAfter([frame = window.get(), path] { frame->tellPlotNotShown(path); });
  });
  const wxString command = registeredViewerCommand(file);
  const long started = command.empty() ? startDesktopOpener(file, watcher.get())
                                       : wxExecute(command, wxEXEC_ASYNC, watcher.get());
  if (started == 0) {
    tellPlotNotShown(path);
    return;
  }
  watcher.release();  // now the toolkit's, deleted when the viewer ends
}

void ResultsFrame::tellPlotNotShown(const std::string& path) { showInformation(noViewerText(path), "Plot"); }

void ResultsFrame::showInformation(const std::string& text, const std::string& caption) {
  wxMessageDialog box(this, narrowToWx(text), narrowToWx(caption), wxOK | wxICON_INFORMATION);
  box.ShowModal();
}
