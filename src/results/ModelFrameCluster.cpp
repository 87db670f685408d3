// File > Bootstrap on a Cluster... and File > Open Cluster Result... of the
// Model Creation window: the bootstrap written as Slurm jobs in a folder
// beside the data file (rrun/ClusterFolder), and their merged result shown
// in a Results window like any other comparison's.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>

#include "app/WxText.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "model/ModelFrame.h"
#include "platform/Platform.h"
#include "results/ResultsFrame.h"
#include "rrun/ClusterFolder.h"
#include "rrun/SmallSampleChoice.h"

namespace {

const char* const kClusterCaption = "Bootstrap on a cluster";
const char* const kClusterResultCaption = "Cluster result";

void tell(wxWindow* parent, const std::string& text, const std::string& caption, long icon) {
  wxMessageDialog box(parent, narrowToWx(text), narrowToWx(caption), wxOK | icon);
  box.ShowModal();
}

// Why these models' small-sample test is not the bootstrap; empty when it is.
std::string notTheBootstrap(const ModelPair& models) {
  if (!LMMdata::m_SmallSampleTest)
    return "The bootstrap on a cluster is the small-sample test's parametric bootstrap: tick File > "
           "Small-sample test first.";
  const ScriptValues::SmallSample test = SmallSampleChoice::forStore(models);
  if (test.test == "PB") return {};
  return "The small-sample test of these two models is not the parametric bootstrap but " +
         (test.test.empty() ? std::string("none: ") + test.reason : test.name + ", which needs no cluster.");
}

}  // namespace

void ModelFrame::OnClusterBootstrap(wxCommandEvent&) {
  const std::optional<ModelPair> models = comparableModels();
  if (!models) return;
  const std::string why = notTheBootstrap(*models);
  if (!why.empty()) {
    tell(this, why, kClusterCaption, wxICON_INFORMATION);
    return;
  }
  LMMdata::setImageResolution(static_cast<unsigned>(GetDPI().y));
  const wxString before = GetStatusBar() ? GetStatusBar()->GetStatusText() : wxString();
  if (GetStatusBar()) SetStatusText("Writing the bootstrap for a cluster...");
  const ClusterFolder::Written written = [&] {
    wxBusyCursor measuring;
    // The short run takes the R a press would, without settling where R is.
    return ClusterFolder::write(*models, ClusterFolder::defaultShares(LMMdata::m_BootstrapSimulations),
                                LMMdata::getRDirectory() ? LMMdata::m_RDirectory : m_GuessedRDirectory);
  }();
  if (!written.problem.empty()) {
    if (GetStatusBar()) SetStatusText(before);
    tell(this, written.problem, kClusterCaption, wxICON_ERROR);
    return;
  }
  if (GetStatusBar())
    SetStatusText("Comparison " + std::to_string(LMMdata::getIComparison()) + " written for a cluster");
  tell(this, written.instructions, kClusterCaption, wxICON_INFORMATION);
}

bool ModelFrame::writeClusterFolderOfRun() {
  const ClusterFolder::Written written = ClusterFolder::writeForRunning(
      chosenModels(), ClusterFolder::defaultShares(LMMdata::m_BootstrapSimulations));
  if (!written.problem.empty()) {
    tell(this, written.problem, kClusterCaption, wxICON_ERROR);
    return false;
  }
  tell(this, written.instructions + ClusterFolder::runningNote(LMMdata::getIComparison()), kClusterCaption,
       wxICON_INFORMATION);
  return true;
}

// The result file of the folder is asked for (any file in it will do), so
// that the folder is chosen in the usual file dialog.
void ModelFrame::OnOpenClusterResult(wxCommandEvent&) {
  const std::string dataFolder =
      Platform::narrowPath(Platform::filePath(LMMdata::m_InputFilePath).parent_path());
  wxFileDialog dialog(this, "Open the result of a bootstrap on a cluster", narrowToWx(dataFolder), "",
                      "Cluster results (*.Result)|*.Result|All files (*.*)|*.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_CANCEL) return;
  const std::string chosen = dialog.GetPath().utf8_string();
  if (!chosen.empty()) openClusterResult(Platform::narrowPath(Platform::filePath(chosen).parent_path()));
}

void ModelFrame::openClusterResult(const std::string& folder) {
  const ClusterFolder::BroughtBack back = ClusterFolder::bringBack(folder);
  if (back.comparison == 0) {
    tell(this, back.problem, kClusterResultCaption, wxICON_ERROR);
    return;
  }
  if (GetStatusBar())
    SetStatusText("The cluster's result of comparison " + std::to_string(back.comparison) +
                  " copied beside the data file");
  ResultsFrame::open(back.comparison, this, back.kind);
}
