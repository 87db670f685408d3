#include "app/SelectFrame.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <sstream>

#include "PelvoxConfig.h"
#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/MiniReview.h"
#include "app/OpenComparison.h"
#include "app/PelvoxIcon.h"
#include "app/StandardMenuBar.h"
#include "app/WindowLayout.h"
#include "app/WxText.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "model/ModelFrame.h"

namespace {
const std::string kProgramFilesPrefix = "C:\\Program Files\\";
constexpr int ContentMargin = 20;  // DIPs right of and below the button

// The Classify window's first status text; it says when the first column is
// taken as row names, since that column is then not in the window.
std::string classifyStatusText() {
  // Reads LMMdata, so it describes the current file only when called after LMMdata::read.
  std::string text = "Please classify the variables";
  if (LMMdata::getFirstColumnRowNames())
    text += " (the first column has no title: it holds row names and is not used)";
  return text;
}
}  // namespace

const char* const SelectFrame::FileWildcard =
    "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*";

wxBEGIN_EVENT_TABLE(SelectFrame, wxFrame)
  EVT_MENU(wxID_EXIT, SelectFrame::OnQuit)
  EVT_MENU(wxID_ABOUT, SelectFrame::OnAbout)
  EVT_MENU(CommandId::MiniReview, SelectFrame::OnMiniReview)
  EVT_MENU(CommandId::OpenComparison, SelectFrame::OnOpenComparison)
  EVT_BUTTON(CommandId::SelectFile, SelectFrame::OnSelectButton)
wxEND_EVENT_TABLE()

SelectFrame::SelectFrame(const wxString& title) : wxFrame(nullptr, wxID_ANY, title) {
  SetIcon(PelvoxIcon::get());
  SetMenuBar(StandardMenuBar::create("Quit this program"));
  GetMenuBar()->GetMenu(0)->Insert(
      0, CommandId::OpenComparison, "Open Co&mparison...",
      "Open the roles and models of an earlier comparison again from its .Choices file");
  GetMenuBar()->GetMenu(0)->InsertSeparator(1);
  wxPanel* panel = WindowLayout::controlsPanel(this);
  auto* select = new wxButton(panel, CommandId::SelectFile, "&Select File", WindowLayout::at(panel, 220, 80));
  select->SetSize(WindowLayout::fitting(select, wxSize(140, 30)));
  WindowLayout::growClientTo(this, WindowLayout::contentSize(panel, ContentMargin));
  // The first window a user sees, in the middle of the screen's work area.
  Centre();
  ChildFrames::setParent(this);
}

// Passing true forces the close, so a close handler cannot veto it.
void SelectFrame::OnQuit(wxCommandEvent&) { Close(true); }

void SelectFrame::OnAbout(wxCommandEvent&) {
  wxMessageBox(aboutText(wxToLocale(wxGetOsDescription())), "About Pelvox", wxOK | wxICON_INFORMATION, this);
}

void SelectFrame::OnMiniReview(wxCommandEvent&) { showMiniReview(); }

void SelectFrame::OnOpenComparison(wxCommandEvent&) {
  if (closeOpenClassifyWindow()) OpenComparison::askAndOpen(this);
}

void SelectFrame::OnSelectButton(wxCommandEvent&) {
  if (!closeOpenClassifyWindow()) return;
  const wxString chosen = askForDataFile();
  if (chosen.empty()) return;
  const std::string path = wxToLocale(chosen);
  if (path.empty()) {
    reportUnconvertiblePath(chosen);
    return;
  }
  openDataFile(path);
}

SelectFrame::~SelectFrame() {
  // Children go with this window, the open Classify window among them.
  ClassifyFrame* open = ChildFrames::getLastChild();
  // The child is still alive here, since the base class destroys children after this body. Both
  // tests compare with this window so that destroying one Select window leaves another's
  // registration alone.
  if (open && open->GetParent() == this) ChildFrames::resetLastChild();
  if (ChildFrames::m_Select == this) ChildFrames::setParent(nullptr);
}

// The current locale cannot spell this name; reading "" instead would put
// every output file in the working folder rather than beside the data.
void SelectFrame::reportUnconvertiblePath(const wxString& chosen) {
  wxString text;
  text << "The name of the chosen file cannot be converted to this computer's character set:" << Txt::endl
       << chosen << Txt::endl
       << Txt::endl
       << "Please rename the file or its folder, or move the file, and select it again.";
  wxMessageBox(text, "File name error", wxOK | wxICON_ERROR, this);
}

bool SelectFrame::closeOpenClassifyWindow() {
  ClassifyFrame* open = ChildFrames::getLastChild();
  if (!open) return true;
  const int answer =
      wxMessageBox("Selecting a new file will close all other open Classify windows. Do you want to proceed?",
                   "Select new file?", wxYES_NO | wxCANCEL, this);
  // No and Cancel count alike: either one stops the selection.
  if (answer != wxYES) return false;
  // The window's close handler clears the registration; clearing it here as
  // well keeps a closed window from being asked again.
  if (open->Close()) ChildFrames::resetLastChild();
  return true;
}

wxString SelectFrame::askForDataFile() {
  wxFileDialog dialog(this, _("Open data file"), "", "", FileWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // An empty string stands for "no file chosen", and OnSelectButton then returns without a
  // message.
  if (dialog.ShowModal() == wxID_CANCEL) return wxString();
  const wxString path = dialog.GetPath();
  if (!path.empty()) return path;
  // wxGTK's GetPath asks the native chooser, which knows nothing of a path
  // given through SetPath before it was ever shown; folder and name are kept.
  if (dialog.GetFilename().empty()) return wxString();
  return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

bool SelectFrame::openDataFile(const std::string& path) {
  if (isUnderProgramFiles(path)) {
    const int answer =
        wxMessageBox(programFilesWarning(path), "Space in file or folder name", wxOK | wxCANCEL, this);
    if (answer != wxOK) {
      Close();
      return false;
    }
  }
  // The Model Creation window of the file read before would show its
  // columns over this file's store.
  ModelFrame::closeAllBut(nullptr);
  LMMdata::read(path);
  LMMdata::m_ChosenModels = {};
  openClassifyWindow();
  return true;
}

void SelectFrame::openClassifyWindow() {
  auto* classify = new ClassifyFrame("Classify Variables", this);
  classify->CreateStatusBar();
  classify->SetStatusText(narrowToWx(classifyStatusText()));
  classify->Show(true);
  ChildFrames::setLastChild(classify);
}

bool SelectFrame::isUnderProgramFiles(const std::string& path) {
  // The prefix ends in a backslash, so a sibling folder such as "C:\Program Files2\" does not
  // match. The size test asks for at least one character after the prefix: "C:\Program
  // Files\a.csv" matches, the bare folder does not.
  return path.size() > kProgramFilesPrefix.size() &&
         path.compare(0, kProgramFilesPrefix.size(), kProgramFilesPrefix) == 0;
}

// Only builds the text; openDataFile shows it and acts on the answer.
std::string SelectFrame::programFilesWarning(const std::string& path) {
  std::ostringstream text;
  text << "The data file you have chosen may be in Program Files." << Txt::endl
       << "The full path is " << path << Txt::endl
       << Txt::endl
       << "If you are not an administarotr, you may not have permission to write to in this folder"
       << Txt::endl
       << "Lack of permssion would mean that Pelvox cannot write the necessary files " << Txt::endl
       << "For more information, please see the latest TroubleshootingFAQ.pdf available at "
       << PelvoxConfig::helpPageAddress << Txt::endl
       << "Press " << Txt::sdQuote << "OK" << Txt::sdQuote << " to continue anyway." << Txt::endl
       << "Otherwise, press " << Txt::sdQuote << "CANCEL" << Txt::sdQuote
       << " and please try to move the data file to a location where you have permission to write."
       << Txt::endl;
  return text.str();
}

// Takes the system's description as an argument instead of asking for it, so the result depends on
// its input alone. The version is part of the literal text and has to be changed here by hand.
std::string SelectFrame::aboutText(const std::string& osDescription) {
  std::ostringstream text;
  text << "Welcome to Pelvox!" << Txt::endl
       << Txt::endl
       << "Version 1.1.0" << Txt::endl
       << "Copyright (c) 2026 the Pelvox developers" << Txt::endl
       << "A graphical user interface to run" << Txt::endl
       << "linear mixed-effects models with R" << Txt::endl
       << "For more information see Velmore (2015)" << Txt::endl
       << "Help->See Minireview" << Txt::endl
       << Txt::endl
       << "running under " << osDescription << ".";
  return text.str();
}
