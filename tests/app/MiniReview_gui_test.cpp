#include <gtest/gtest.h>

#include <string>

#include "AppGuiTest.h"
#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "app/MiniReview.h"
#include "app/StandardMenuBar.h"

using AppGuiTest::ExpectMessage;

namespace {

const std::string kBrowserError = "Error opening default web browser. Minireview can be found at \n" +
                                  std::string(PelvoxConfig::miniReviewAddress);

// The browser is not started in tests: the launcher records the address.
TEST(MiniReview, OpensTheMiniReviewAddress) {
  std::string opened;
  AppGuiTest::withoutDialogs([&opened] {
    MiniReview::show([&opened](const wxString& address) {
      opened = address.ToStdString();
      return true;
    });
  });
  EXPECT_EQ(opened, PelvoxConfig::miniReviewAddress);
}

TEST(MiniReview, BrowserFailureGivesTheWebBrowserErrorBox) {
  EXPECT_EQ(MiniReview::browserErrorText(), kBrowserError);
  wxTEST_DIALOG(MiniReview::show([](const wxString&) { return false; }),
                ExpectMessage("Web browser error", kBrowserError, wxID_OK, wxOK | wxICON_ERROR,
                              wxCANCEL | wxYES_NO | wxICON_INFORMATION)
                    .Describe("Web browser error"));
}

TEST(MiniReview, ErrorBoxHasNoParent) {
  GuiTest::destroyAllWindows();
  class ExpectNoParent : public wxExpectModalBase<wxMessageDialog, ExpectNoParent> {
   protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
      EXPECT_EQ(dialog->GetParent(), nullptr);
      return wxID_OK;
    }
  };
  wxTEST_DIALOG(MiniReview::show([](const wxString&) { return false; }), ExpectNoParent());
}

TEST(MiniReview, IdentifierOfTheMenuItem) { EXPECT_EQ(CommandId::MiniReview, 150); }

}  // namespace
