#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <sstream>
#include <utility>
#include <vector>

#include "PelvoxConfig.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "model/ModelFrame.h"
#include "platform/Platform.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/RunProgress.h"

std::string ModelFrame::m_GuessedRDirectory = Platform::guessedRFolder();

namespace {

int showBox(wxWindow* parent, const std::string& text, const std::string& caption, long style) {
  wxMessageDialog box(parent, narrowToWx(text), narrowToWx(caption), style);
  return box.ShowModal();
}

// The folder starts a line of its own: the message box breaks long lines,
// and a folder broken at a slash no longer reads as one.
std::string guessQuestion(const std::string& guessedFolder) {
  std::ostringstream text;
  text << "Pelvox does not know where R is installed for this user." << Txt::endl
       << "Would you like Pelvox to proceed and guess that R has been installed at" << Txt::endl
       << guessedFolder << " ? [Click YES]" << Txt::endl
       << Txt::endl
       << "Otherwise, would you like to stop and show Pelvox where you have installed R ? [Click NO]"
       << Txt::endl
       << "In the Model Creation window, you can tell Pelvox where R is installed via "
          "File->Advanced->Where is R installed?"
       << Txt::endl;
  return text.str();
}

// The script stopped in R: its own reason, that nothing was produced, and
// where R's whole transcript is.
std::string stoppedText() {
  std::ostringstream text;
  text << "R stopped before the comparison was complete:" << Txt::endl
       << Txt::endl
       << LMMdata::ReadError() << Txt::endl
       << Txt::endl
       << "No comparison result was produced. R's transcript of the run is in "
       << LMMdata::printPath(LMMdata::Output, -1) << Txt::endl;
  return text.str();
}

std::string identicalModelsText() {
  std::ostringstream text;
  text << "Model A and model B are the same model." << Txt::endl
       << "A likelihood-ratio test of a model against itself has no degrees of freedom; "
          "please change one of the two models."
       << Txt::endl;
  return text.str();
}

std::string writeErrorText() {
  std::ostringstream text;
  text << "Could not write to " << LMMdata::printPath(LMMdata::Input, -1) << Txt::endl
       << "Perhaps, Pelvox does not have permission to write in this folder" << Txt::endl
       << "For help, please see the latest TroubleshootingFAQ.pdf available at "
       << PelvoxConfig::helpPageAddress << Txt::endl;
  return text.str();
}

void setStatusText(wxFrame* frame, const wxString& text) {
  if (frame->GetStatusBar()) frame->SetStatusText(text);
}

// While it lives, no input reaches any window but the run's progress strip
// (its Cancel). The Model Creation window's controls and menus are disabled
// (its menus would tick their items by themselves), the strip's ancestors
// staying enabled; the other windows hold only buttons, menus and read-only
// text, so their input and their closing are dropped before anything handles
// them. Disabling those too cost a whole restyle and redraw of each one when
// it was enabled again, between R's end and the Results box: one more for
// every Results window left open.
class NoInput : public wxEventFilter {
 public:
  NoInput(wxFrame* frame, const RunProgress& progress) : m_Frame(frame), m_Progress(progress) {
    for (wxWindow* child : frame->GetChildren()) disableAllBut(child);
    if (wxMenuBar* bar = frame->GetMenuBar())
      for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, false);
    wxEvtHandler::AddFilter(this);
  }
  ~NoInput() override {
    wxEvtHandler::RemoveFilter(this);
    if (wxMenuBar* bar = m_Frame->GetMenuBar())
      for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) bar->EnableTop(i, true);
    for (wxWindow* window : m_Disabled) window->Enable();
  }
  NoInput(const NoInput&) = delete;
  NoInput& operator=(const NoInput&) = delete;

  int FilterEvent(wxEvent& event) override {
    const bool closing = event.GetEventType() == wxEVT_CLOSE_WINDOW;
    if (closing && event.GetEventObject() == m_Frame) m_CloseAsked = true;
    const bool input = event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT || closing;
    return input && !m_Progress.holds(event.GetEventObject()) ? Event_Ignore : Event_Skip;
  }

  // Whether the window was asked to close since the last call: the request
  // itself was dropped, and the run asks the user what to do.
  bool takeCloseRequest() { return std::exchange(m_CloseAsked, false); }

 private:
  // The controls, and the panels within which they lie, that hold no strip;
  // the strip comes later, on one of the panels kept enabled.
  void disableAllBut(wxWindow* window) {
    if (window->IsTopLevel() || !window->IsThisEnabled() || dynamic_cast<wxStatusBar*>(window) ||
        dynamic_cast<wxMenuBar*>(window))
      return;
    if (dynamic_cast<wxPanel*>(window) && !window->GetChildren().empty()) {
      for (wxWindow* child : window->GetChildren()) disableAllBut(child);
      return;
    }
    window->Disable();
    m_Disabled.push_back(window);
  }

  wxFrame* m_Frame;
  const RunProgress& m_Progress;
  std::vector<wxWindow*> m_Disabled;
  bool m_CloseAsked = false;
};

struct RunReport {
  std::string text;
  bool closeWindow = false;  // the user chose to cancel and close
};

// R may run for many seconds. Meanwhile the pointer and the status bar say
// why nothing responds, the windows keep being drawn, and no input reaches
// them but Cancel, so that the press still ends before the next input is
// handled. A run longer than a moment shows its progress and Cancel. Closing
// the window asks whether to cancel the comparison and close.
RunReport runRShowingItRuns(ModelFrame* frame) {
  const wxString before = frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText() : wxString();
  wxBusyCursor busy;
  Platform::WhileWaiting* waiting = nullptr;
  RunProgress progress(
      frame->controlsPanel(), frame->mainSizer(), LMMdata::printPath(LMMdata::Progress, -1),
      LMMdata::getIComparison(), [&waiting] { waiting->cancel(); },
      [frame] { return frame->writeClusterFolderOfRun(); });
  NoInput noInput(frame, progress);
  setStatusText(frame,
                "R is running comparison " + std::to_string(LMMdata::getIComparison()) + ", please wait...");
  RunReport report;
  Platform::WhileWaiting redraw([&] {
    wxTheApp->Yield(true);
    progress.update();
    if (noInput.takeCloseRequest() && !report.closeWindow &&
        showBox(frame, RunProgress::closeQuestion(LMMdata::getIComparison()), RunProgress::kCloseCaption,
                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES) {
      report.closeWindow = true;
      waiting->cancel();
    }
  });
  waiting = &redraw;
  report.text = LMMdata::RunR(frame->preparedR());
  setStatusText(frame, before);
  return report;
}

}  // namespace

std::optional<ModelPair> ModelFrame::comparableModels() {
  const ModelPair models = chosenModels();
  for (const ModelPair::Model& model : models.models) {
    if (!model.hasRandomEffects()) {
      showBox(this, "At least one model does not contain any random-effects terms", "Missing random effects",
              wxOK | wxICON_ERROR);
      return std::nullopt;
    }
  }
  if (models.models[0] == models.models[1]) {
    showBox(this, identicalModelsText(), "Identical models", wxOK | wxICON_ERROR);
    return std::nullopt;
  }
  return models;
}

void ModelFrame::OnGoButton(wxCommandEvent&) {
  const std::optional<ModelPair> models = comparableModels();
  if (!models) return;

  // The script's pictures are made for the screen this window is on.
  LMMdata::setImageResolution(static_cast<unsigned>(GetDPI().y));
  LMMdata::write(*models);
  // A script that was not written is reported at once: R must not be asked
  // about, nor run on, a file that is not there.
  if (LMMdata::GetLastErrorR() == LMMdata::ScriptNotWritten) {
    showBox(this, writeErrorText(), "ERROR", wxOK | wxICON_ERROR);
    return;
  }

  if (!LMMdata::getRDirectory()) {
    const int answer = showBox(this, guessQuestion(m_GuessedRDirectory),
                               "Proceed and guess where R is installed?", wxYES_NO | wxCANCEL);
    if (answer != wxID_YES) return;
    LMMdata::setRDirectory(m_GuessedRDirectory);
  }

  const RunReport run = runRShowingItRuns(this);
  if (run.closeWindow) {
    Close(true);
    return;
  }
  const std::string& report = run.text;
  prepareR();  // the next comparison's R loads while the user reads this one
  switch (LMMdata::GetLastErrorR()) {
    case LMMdata::RanToEnd:
      showBox(this, report, "Results", wxOK | wxICON_INFORMATION);
      newResultsFrame();
      break;
    case LMMdata::RNotStarted: {
      auto* manualRun = new ErrorRFrame(this);
      manualRun->CreateStatusBar(1);
      manualRun->SetStatusText("Instructions on how to run R manually");
      manualRun->Show(true);
      break;
    }
    case LMMdata::ScriptStopped:
      showBox(this, stoppedText(), "R stopped", wxOK | wxICON_ERROR);
      break;
    case LMMdata::EndedUnexpectedly:
      showBox(this, LMMdata::UnexpectedEndText(), "R ended unexpectedly", wxOK | wxICON_ERROR);
      break;
    case LMMdata::Cancelled:
      showBox(this, RunProgress::cancelledText(LMMdata::getIComparison()), RunProgress::kCancelledCaption,
              wxOK | wxICON_INFORMATION);
      break;
    default:
      showBox(this, writeErrorText(), "ERROR", wxOK | wxICON_ERROR);
      break;
  }
}

void ModelFrame::newResultsFrame() {
  ResultsFrame::open(LMMdata::getIComparison(), this, LMMdata::getResponseKind());
}
