#include <wx/dirdlg.h>
#include <wx/intl.h>

#include "data/LMMdata.h"
#include "model/ModelFrame.h"

namespace {

constexpr int kOfflineId = 141;
constexpr int kRDirectoryId = 142;
constexpr int kUserLibraryId = 143;

bool isChecked(int id) { return ModelFrame::m_fileMenu && ModelFrame::m_fileMenu->IsChecked(id); }

// The folder as narrow text in the current locale; empty when it cannot be
// converted.
std::string narrowPath(const wxString& path) {
  const wxScopedCharBuffer narrow = path.mb_str(*wxConvCurrent);
  if (!path.empty() && narrow.length() == 0) return {};
  return std::string(narrow.data(), narrow.length());
}

}  // namespace

void ModelFrame::OnOffline(wxCommandEvent&) { LMMdata::setOffLine(isChecked(kOfflineId)); }

void ModelFrame::OnAdvanced(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kRDirectoryId: {
      wxDirDialog chooser(
          this, _("Select location where R is installed. For example, C:\\Program Files\\R\\R-3.1.2"), "",
          wxDD_DIR_MUST_EXIST);
      if (chooser.ShowModal() != wxID_CANCEL) LMMdata::setRDirectory(narrowPath(chooser.GetPath()));
      break;
    }
    case kUserLibraryId:
      LMMdata::setCreateUserLibrary(isChecked(kUserLibraryId));
      break;
    default:
      break;
  }
}
