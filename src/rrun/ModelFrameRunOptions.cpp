#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "platform/Platform.h"
#include "rrun/PreparedRSettings.h"
#include "rrun/PreparedRWarmUp.h"

namespace {

bool isChecked(int id) { return ModelFrame::m_fileMenu && ModelFrame::m_fileMenu->IsChecked(id); }

// The folder as narrow text in the current locale; empty when it cannot be
// converted.
std::string narrowPath(const wxString& path) {
  const wxScopedCharBuffer narrow = path.mb_str(*wxConvCurrent);
  if (!path.empty() && narrow.length() == 0) return {};
  return std::string(narrow.data(), narrow.length());
}

// A whole number within the range the bootstrap takes, or nothing.
std::optional<unsigned> simulationsIn(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const unsigned value = static_cast<unsigned>(std::stoul(text));
  if (value < LMMdata::kFewestSimulations || value > LMMdata::kMostSimulations) return {};
  return value;
}

}  // namespace

namespace {

// The size of the data file, for the prepared R's initial heap; 0 when it
// cannot be told.
std::uintmax_t dataFileBytes() {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(Platform::filePath(LMMdata::m_VirgulePath), error);
  return error ? 0 : bytes;
}

}  // namespace

void ModelFrame::prepareR() {
  if (!LMMdata::getRDirectory()) {
    m_PreparedR.reset();
    return;
  }
  const std::string settings = PreparedRSettings::fromStore();
  if (m_PreparedR && m_PreparedR->fits(LMMdata::m_RDirectory, settings) && m_PreparedR->alive()) return;
  m_PreparedR.reset();  // before the next one starts: never two at once
  m_PreparedR = PreparedR::start(LMMdata::m_RDirectory, settings, KeptRLimits(), PreparedRWarmUp::code(),
                                 dataFileBytes());
}

void ModelFrame::OnOffline(wxCommandEvent&) {
  LMMdata::setOffLine(isChecked(CommandId::WorkOffline));
  prepareR();
}

void ModelFrame::OnSmallSample(wxCommandEvent&) {
  LMMdata::setSmallSampleTest(isChecked(CommandId::SmallSampleTest));
  prepareR();
}

void ModelFrame::OnBootstrapSimulations(wxCommandEvent&) {
  const std::string range =
      std::to_string(LMMdata::kFewestSimulations) + " to " + std::to_string(LMMdata::kMostSimulations);
  wxTextEntryDialog entry(this,
                          "How many times should the parametric bootstrap simulate the data (" + range +
                              ")? The smallest p value it can show is 1/(simulations + 1).",
                          "Bootstrap simulations", std::to_string(LMMdata::m_BootstrapSimulations));
  if (entry.ShowModal() != wxID_OK) return;
  const std::optional<unsigned> simulations = simulationsIn(entry.GetValue().utf8_string());
  if (!simulations) {
    wxMessageBox("The number of simulations must be a whole number from " + range + ".",
                 "Bootstrap simulations", wxOK | wxICON_ERROR, this);
    return;
  }
  LMMdata::setBootstrapSimulations(*simulations);
}

void ModelFrame::OnAdvanced(wxCommandEvent& event) {
  switch (event.GetId()) {
    case CommandId::RDirectory: {
      wxDirDialog chooser(
          this, _("Select location where R is installed. For example, C:\\Program Files\\R\\R-3.1.2"), "",
          wxDD_DIR_MUST_EXIST);
      if (chooser.ShowModal() != wxID_CANCEL) LMMdata::setRDirectory(narrowPath(chooser.GetPath()));
      prepareR();
      break;
    }
    case CommandId::CreateUserLibrary:
      LMMdata::setCreateUserLibrary(isChecked(CommandId::CreateUserLibrary));
      prepareR();
      break;
    default:
      break;
  }
}
