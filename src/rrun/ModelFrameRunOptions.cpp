/*
 * Handles the menu commands that decide how R is run, and keeps the prepared R in step with them.
 * The handlers for the folder, offline, library and small-sample choices store the new value in
 * LMMdata first and then call prepareR, which reads it back from there. prepareR keeps the running
 * R if it still matches, and otherwise replaces it. The bootstrap numbers are not part of the
 * PreparedRSettings text, so changing them needs no new R.
 */
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/CommandIds.h"
#include "app/WxText.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "platform/Platform.h"
#include "rrun/PreparedRSettings.h"
#include "rrun/PreparedRWarmUp.h"

namespace {

// Without a file menu, every option reads as unticked.
bool isChecked(int id) { return ModelFrame::m_fileMenu && ModelFrame::m_fileMenu->IsChecked(id); }

// A whole number from `fewest` to `most`, or nothing.
std::optional<unsigned> wholeNumberIn(const std::string& text, unsigned fewest, unsigned most) {
  // Six digits at most keep std::stoul from throwing on a huge number, and the digits-only test
  // refuses what it would accept, such as "-5" or "12abc". Leading zeros count towards the length:
  // "000012" gives 12, but "0000012" is refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const unsigned value = static_cast<unsigned>(std::stoul(text));
  if (value < fewest || value > most) return {};
  return value;
}

const char* const kBootstrapCaption = "Bootstrap simulations";

// The question and the error message both take their range from here, so they agree with the
// limits that are checked.
std::string simulationsRange() {
  return std::to_string(LMMdata::kFewestSimulations) + " to " + std::to_string(LMMdata::kMostSimulations);
}

std::string workersRange() { return "0 to " + std::to_string(LMMdata::kMostWorkers); }

// A question and its field, one below the other.
void addField(wxDialog& dialog, wxSizer* column, const std::string& question, int id, unsigned value) {
  const int gap = dialog.FromDIP(10);
  auto* text = new wxStaticText(&dialog, wxID_ANY, question);
  text->Wrap(dialog.FromDIP(520));
  column->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  // The id is how fieldText finds this field again once the dialog closes. The dialog, as parent,
  // owns both controls.
  column->Add(new wxTextCtrl(&dialog, id, std::to_string(value)), 0, wxEXPAND | wxALL, gap);
}

std::string fieldText(const wxDialog& dialog, int id) {
  // A missing field gives an empty text, which wholeNumberIn refuses like any other bad entry.
  const auto* field = dynamic_cast<const wxTextCtrl*>(dialog.FindWindow(id));
  return field ? wxToUtf8(field->GetValue()) : std::string();
}

// The size of the data file, for the prepared R's initial heap; 0 when it
// cannot be told.
std::uintmax_t dataFileBytes() {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(Platform::filePath(LMMdata::m_VirgulePath), error);
  // On failure file_size returns the largest uintmax_t, which must not pass for a real size.
  return error ? 0 : bytes;
}

}  // namespace

// The number of simulations and of the workers that share them, each kept
// while Pelvox runs; a number out of its range is refused and changes
// nothing.
void ModelFrame::OnBootstrapSimulations(wxCommandEvent&) {
  wxDialog dialog(this, wxID_ANY, kBootstrapCaption);
  auto* column = new wxBoxSizer(wxVERTICAL);
  addField(dialog, column,
           "How many times should the parametric bootstrap simulate the data (" + simulationsRange() +
               ")? The smallest p value it can show is 1/(simulations + 1).",
           CommandId::BootstrapSimulationsField, LMMdata::m_BootstrapSimulations);
  addField(dialog, column,
           "How many workers should share the simulations (" + workersRange() +
               ")? 0 takes one for each core R may use. The same seed gives the same p value on any number.",
           CommandId::BootstrapWorkersField, LMMdata::m_BootstrapWorkers);
  column->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, dialog.FromDIP(10));
  dialog.SetSizerAndFit(column);
  if (dialog.ShowModal() != wxID_OK) return;
  // Both fields are read and checked before either is stored, so a bad number of workers also
  // leaves the simulations as they were.
  const std::optional<unsigned> simulations =
      wholeNumberIn(fieldText(dialog, CommandId::BootstrapSimulationsField), LMMdata::kFewestSimulations,
                    LMMdata::kMostSimulations);
  const std::optional<unsigned> workers =
      wholeNumberIn(fieldText(dialog, CommandId::BootstrapWorkersField), 0, LMMdata::kMostWorkers);
  // With both numbers wrong, only this message appears. The dialog is already closed, so the user
  // has to open it again.
  if (!simulations) {
    wxMessageBox("The number of simulations must be a whole number from " + simulationsRange() + ".",
                 kBootstrapCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  if (!workers) {
    wxMessageBox("The number of workers must be a whole number from " + workersRange() +
                     " (0 takes one for each core R may use).",
                 kBootstrapCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  // Both values are within range by now, so the limits in the setters change nothing here.
  LMMdata::setBootstrapSimulations(*simulations);
  LMMdata::setBootstrapWorkers(*workers);
}

// Call this after any change to a value in the settings text. LMMdata::RunR compares the same text
// before using the prepared R and falls back to a cold start on a mismatch, so a missed call costs
// the head start.
void ModelFrame::prepareR() {
  if (!LMMdata::getRDirectory()) {
    // With no R folder known there is nothing to start, and an R from an earlier folder is let go.
    m_PreparedR.reset();
    return;
  }
  const std::string settings = PreparedRSettings::fromStore();
  // The process can end on its own while its settings still match, hence the test of alive() as
  // well.
  if (m_PreparedR && m_PreparedR->fits(LMMdata::m_RDirectory, settings) && m_PreparedR->alive()) return;
  m_PreparedR.reset();  // before the next one starts: never two at once
  m_PreparedR = PreparedR::start(LMMdata::m_RDirectory, settings, KeptRLimits(), PreparedRWarmUp::code(),
                                 dataFileBytes());
}

void ModelFrame::OnOffline(wxCommandEvent&) {
  // wxWidgets toggles a check item before it sends the event, so this reads the new state.
  LMMdata::setOffLine(isChecked(CommandId::WorkOffline));
  prepareR();
}

void ModelFrame::OnSmallSample(wxCommandEvent&) {
  LMMdata::setSmallSampleTest(isChecked(CommandId::SmallSampleTest));
  prepareR();
}

void ModelFrame::OnAdvanced(wxCommandEvent& event) {
  switch (event.GetId()) {
    case CommandId::RDirectory: {
      wxDirDialog chooser(
          this, _("Select location where R is installed. For example, C:\\Program Files\\R\\R-3.1.2"), "",
          wxDD_DIR_MUST_EXIST);
      // Cancelling keeps the folder as it was. prepareR still runs, and leaves a matching, living
      // R alone or starts one if there is none.
      if (chooser.ShowModal() != wxID_CANCEL)
        LMMdata::setRDirectory(wxToCurrentConversion(chooser.GetPath()));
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
