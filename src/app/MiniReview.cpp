/*
 * Tries the configured address with a launcher supplied by the caller and, only when that returns
 * false, shows the address in an error box so the user can open it by hand.
 */
#include "app/MiniReview.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <sstream>

#include "PelvoxConfig.h"
#include "data/Txt.h"

void showMiniReview() {
  MiniReview::show([](const wxString& address) { return wxLaunchDefaultBrowser(address); });
}

namespace MiniReview {

void show(const Launcher& launch) {
  if (launch(PelvoxConfig::miniReviewAddress)) return;
  wxMessageBox(browserErrorText(), "Web browser error", wxOK | wxICON_ERROR, nullptr);
}

std::string browserErrorText() {
  std::ostringstream text;
  text << "Error opening default web browser. Minireview can be found at " << Txt::endl
       << PelvoxConfig::miniReviewAddress;
  return text.str();
}

}  // namespace MiniReview
