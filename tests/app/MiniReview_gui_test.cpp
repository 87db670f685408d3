/*
 * Checks how the mini-review is opened through a launcher passed in as a function: one that
 * returns true records the address and no box may appear, one that returns false has to lead to
 * the error box.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppGuiTest.h"
#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "app/MiniReview.h"
#include "app/StandardMenuBar.h"
#include "support/ModalExpect.h"

using ModalExpect::ExpectBox;
using ModalExpect::StyleBits;

namespace {

// Built from the configured address, so a change of address needs no change here.
const std::string kBrowserError = "Error opening default web browser. Minireview can be found at \n" +
                                  std::string(PelvoxConfig::miniReviewAddress);

// The browser is not started in tests: the launcher records the address.
TEST(MiniReview, OpensTheMiniReviewAddress) {
  std::string opened;
  ModalExpect::withoutDialogs([&opened] {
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
                ExpectBox("Web browser error", kBrowserError,
                          StyleBits{wxOK | wxICON_ERROR, wxCANCEL | wxYES_NO | wxICON_INFORMATION}, wxID_OK)
                    .Describe("Web browser error"));
}

TEST(MiniReview, ErrorBoxHasNoParent) {
  // Windows left over from earlier tests could otherwise serve as the box's parent.
  GuiTest::destroyAllWindows();
  wxTEST_DIALOG(MiniReview::show([](const wxString&) { return false; }),
                ExpectBox::any(wxID_OK).withoutParent());
}

// Repeats the number from the identifier table, next to the feature that uses it.
TEST(MiniReview, IdentifierOfTheMenuItem) { EXPECT_EQ(CommandId::MiniReview, 150); }

}  // namespace
