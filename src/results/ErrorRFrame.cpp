/*
 * Builds the window that tells the user how to run a comparison's R script by hand, and afterwards
 * takes them on to its results. The constructor notes the comparison's number and response kind
 * from LMMdata, then lays out the texts, the line to paste and two buttons from top to bottom,
 * fitted to the screen. The DONE handler works from those noted values, because LMMdata may by
 * then have moved on to another comparison.
 */
#include "results/ErrorRFrame.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <sstream>

#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "app/WindowLayout.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "results/ResultsFrame.h"
#include "rrun/ComparisonScript.h"

namespace {
constexpr int ContentMargin = 20;  // DIPs beyond the right and bottom edges of the controls
constexpr int FrameEdges = 16;     // pixels the window manager's frame may add at the sides

// A window that lies on no display gives wxNOT_FOUND, which is no valid index; display 0 is taken
// instead.
wxRect workAreaOf(const wxWindow* window) {
  const int display = wxDisplay::GetFromWindow(window);
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}
}  // namespace

ModelFrame::ErrorRFrame::ErrorRFrame(ModelFrame* parent)
    : wxFrame(parent, wxID_ANY, "Error running R", wxPoint(50, 400),
              wxWindow::FromDIP(wxSize(1500, 600), parent)),
      m_Parent(parent),
      m_IComparison(LMMdata::getIComparison()),
      m_Kind(LMMdata::getResponseKind()) {
  wxPanel* panel = WindowLayout::controlsPanel(this);
  // The parent's screen counts, as this frame has not been shown yet. At 100% scaling, a work area
  // 1366 pixels wide leaves 1366 - 70 - 16 = 1280 for the controls, less than the 1400 wanted.
  const wxRect area = workAreaOf(parent ? static_cast<wxWindow*>(parent) : this);
  // As wide as 1400 DIPs where the screen's work area allows; texts wrap.
  const int width = std::min(WindowLayout::dips(panel, 1400),
                             area.width - WindowLayout::dips(panel, 50 + ContentMargin) - FrameEdges);
  int y = WindowLayout::dips(panel, 50);
  // Each at its place in DIPs, or lower where a text above it needed more room.
  const auto place = [panel, &y](wxWindow* control, int x, int dipY, int dipWidth, int dipHeight, int gap) {
    const wxSize size = WindowLayout::fitting(control, wxSize(dipWidth, dipHeight));
    // At 100% scaling, if the control above ends at 210, one planned for 190 starts at 210; if it
    // ends at 185, the planned 190 holds.
    y = std::max(y, WindowLayout::dips(panel, dipY));
    control->SetSize(wxRect(wxPoint(WindowLayout::dips(panel, x), y), size));
    // The height is returned, not added here, so that a caller can leave y alone and put the next
    // control in the same row.
    return size.y + WindowLayout::dips(panel, gap);
  };
  const auto text = [panel, width](const std::string& lines) {
    // Unescaped, an ampersand in the text would be taken as a shortcut mark and not shown.
    auto* label = new wxStaticText(panel, wxID_ANY, wxControl::EscapeMnemonics(narrowToWx(lines)));
    // Wrapping has to come before place measures the label, since it decides how many lines the
    // text takes.
    label->Wrap(width);
    return label;
  };
  // place converts its sizes from DIPs, so the pixel width has to go back to DIPs first.
  const int dipWidth = panel->ToDIP(width);
  // place raises y through its reference. C++17 evaluates the right side of += first, so the
  // height is added to the raised y.
  y += place(text(instructionsText()), 50, 50, dipWidth, 135, 0);
  y +=
      place(new wxTextCtrl(panel, wxID_ANY, narrowToWx(sourceCommand(LMMdata::printPath(LMMdata::Input, -1))),
                           wxDefaultPosition, wxDefaultSize, wxTE_READONLY),
            50, 190, dipWidth, 50, 0);
  y += place(text(nextStepsText()), 50, 250, dipWidth, 220, 0);
  // The returned heights are dropped here: y stays as it is and both buttons share a row.
  place(new wxButton(panel, CommandId::ManualRunDone, "&DONE"), 50, 480, 140, 30, 0);
  place(new wxButton(panel, CommandId::ManualRunCancel, "&CANCEL"), 350, 480, 140, 30, 0);
  const wxSize content = WindowLayout::contentSize(panel, ContentMargin);
  // The size has to be settled before Move, whose limits are worked out from it.
  SetSize(std::min(GetSize().x, area.width), GetSize().y);
  WindowLayout::growClientTo(this, content);
  // The position is taken as an offset from the work area's corner: with an area 1000 pixels high
  // and a window 700 high, 400 becomes 300. The inner max keeps clamp's upper limit from falling
  // below 0, which would be undefined; a window larger than the area starts at its corner.
  Move(area.x + std::clamp(GetPosition().x, 0, std::max(0, area.width - GetSize().x)),
       area.y + std::clamp(GetPosition().y, 0, std::max(0, area.height - GetSize().y)));
  // Button events travel up from the panel to this frame, so they can be bound here by id.
  Bind(wxEVT_BUTTON, &ErrorRFrame::OnDoneErrorR, this, CommandId::ManualRunDone);
  Bind(wxEVT_BUTTON, &ErrorRFrame::OnCancelErrorR, this, CommandId::ManualRunCancel);
}

std::string ModelFrame::ErrorRFrame::instructionsText() {
  std::ostringstream text;
  text << "Error trying to automatically run R" << Txt::endl
       << Txt::endl
       << "Please try to Run R manually:" << Txt::endl
       << "Once you have installed R (see " << PelvoxConfig::rProjectAddress << ")," << Txt::endl
       << "1) run R, for example,  by double clicking on the R icon on the desktop" << Txt::endl
       << "2) Copy and paste the line below into the " << Txt::sdQuote << "R console" << Txt::sdQuote
       << ", then press enter." << Txt::endl
       << Txt::endl;
  return text.str();
}

// No line end: a single-line field would show it as a stray symbol, and the
// user presses enter after pasting anyway.
std::string ModelFrame::ErrorRFrame::sourceCommand(const std::string& scriptPath) {
  return ComparisonScript::sourceLine(scriptPath);
}

std::string ModelFrame::ErrorRFrame::nextStepsText() {
  std::ostringstream text;
  text
      << "Next, look at the output of the R Console; this may reveal the source of the error." << Txt::endl
      << "There may have been an incomplete model specified. For example, each model requires a "
         "random-effects part"
      << Txt::endl
      << "If there are NO errors during the " << Txt::sdQuote << "manual" << Txt::sdQuote
      << " run of R, this means that Pelvox was not able to find and/or was denied access to your "
         "installation of R."
      << Txt::endl
      << "In the Model Creation window, you can tell Pelvox where R installed via File->Advanced->Where is R "
         "installed?"
      << Txt::endl
      << Txt::endl
      << "If the manual run was successful,press " << Txt::sdQuote << "DONE" << Txt::sdQuote
      << " to continue and see the results." << Txt::endl
      << "Otherwise, press " << Txt::sdQuote << "CANCEL" << Txt::sdQuote << ", and refer to the "
      << "latest TroubleshootingFAQ.pdf available at " << PelvoxConfig::helpPageAddress << Txt::endl;
  return text.str();
}

// The number is handed to both the path and the error lookup, so that the box speaks of this
// comparison even if it is not the latest.
std::string ModelFrame::ErrorRFrame::noResultYetText(unsigned iComparison) {
  std::ostringstream text;
  text << "There is no result of comparison " << iComparison
       << " yet: its R script has not been run to its end." << Txt::endl
       << Txt::endl
       << "Please copy and paste this line into the " << Txt::sdQuote << "R console" << Txt::sdQuote
       << ", press enter, and press " << Txt::sdQuote << "DONE" << Txt::sdQuote
       << " again once R has finished:" << Txt::endl
       << sourceCommand(LMMdata::printPath(LMMdata::Input, -1, iComparison)) << Txt::endl;
  const std::string reason = LMMdata::ReadError(iComparison);
  if (!reason.empty())
    text << Txt::endl
         << "When it was last run, R stopped before the comparison was complete:" << Txt::endl
         << reason << Txt::endl;
  return text.str();
}

// Goes on to the results of the comparison this window was made for (even
// when further comparisons have been run since) once its script has been run
// to its end; until then the window stays and says how to run it.
void ModelFrame::ErrorRFrame::OnDoneErrorR(wxCommandEvent&) {
  // Asked anew at each press, so the user can run the script and press DONE as often as it takes.
  if (!LMMdata::RanToItsEnd(m_IComparison)) {
    wxMessageDialog box(this, narrowToWx(noResultYetText(m_IComparison)), "No result yet",
                        wxOK | wxICON_INFORMATION);
    box.ShowModal();
    return;
  }
  wxMessageDialog box(this, narrowToWx(LMMdata::ResultsReport(m_IComparison)), "Results",
                      wxOK | wxICON_INFORMATION);
  box.ShowModal();
  // The results go to m_Parent, since this frame closes on the next line.
  ResultsFrame::open(m_IComparison, m_Parent, m_Kind);
  Close();
}

// Leaves the script and any results as they are. A wxFrame's default close handler destroys it,
// which frees the frame made with new.
void ModelFrame::ErrorRFrame::OnCancelErrorR(wxCommandEvent&) { Close(); }
