// Runs the GUI tests inside a real application object, without its main loop:
// tests create windows, send them events and answer modal boxes with
// wx/testing.h. A toolkit assertion fails the test that raised it, or the
// whole run when no test is running.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

#include "app/PngImageHandler.h"

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override {
    SetExitOnFrameDelete(false);
    PngImageHandler::install();
    return true;
  }
  int m_AssertionsOutsideTests = 0;
};

void failOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
  const std::string where = file.utf8_string() + ":" + std::to_string(line) + " in " + function.utf8_string();
  if (testing::UnitTest::GetInstance()->current_test_info()) {
    ADD_FAILURE() << "toolkit assertion " << condition.utf8_string() << " " << message.utf8_string() << " at "
                  << where;
    return;
  }
  std::fprintf(stderr, "toolkit assertion outside a test: %s %s at %s\n", condition.utf8_string().c_str(),
               message.utf8_string().c_str(), where.c_str());
  if (auto* app = dynamic_cast<GuiTestApp*>(wxTheApp)) ++app->m_AssertionsOutsideTests;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest does so at build time) needs no display, so it
  // happens before the toolkit starts.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  wxSetAssertHandler(failOnAssertion);
  if (!wxEntryStart(argc, argv)) return 2;
  if (!wxTheApp->CallOnInit()) return 2;
  int result = RUN_ALL_TESTS();
  auto& app = dynamic_cast<GuiTestApp&>(*wxTheApp);
  wxTheApp->OnExit();
  if (app.m_AssertionsOutsideTests > 0) result = 1;
  wxEntryCleanup();
  return result;
}
