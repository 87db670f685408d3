#include <wx/dirdlg.h>
#include <wx/intl.h>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "rrun/PreparedRSettings.h"

namespace {

bool isChecked(int id) { return ModelFrame::m_fileMenu && ModelFrame::m_fileMenu->IsChecked(id); }

// The folder as narrow text in the current locale; empty when it cannot be
// converted.
std::string narrowPath(const wxString& path) {
  const wxScopedCharBuffer narrow = path.mb_str(*wxConvCurrent);
  if (!path.empty() && narrow.length() == 0) return {};
  return std::string(narrow.data(), narrow.length());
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
  m_PreparedR = PreparedR::start(LMMdata::m_RDirectory, settings);
}

void ModelFrame::OnOffline(wxCommandEvent&) {
  LMMdata::setOffLine(isChecked(CommandId::WorkOffline));
  prepareR();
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
