#include "model/ModelFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "app/CommandIds.h"
#include "app/MiniReview.h"
#include "app/Mnemonic.h"
#include "app/PelvoxIcon.h"
#include "app/StandardMenuBar.h"
#include "app/WindowLayout.h"
#include "app/WxText.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "model/MenuText.h"
#include "rrun/ClusterFolder.h"

namespace {

// Run-time menu identifiers run from CommandId::FirstRunTimeMenu to
// kLastMenuId, the highest the toolkit accepts for a menu item.
constexpr int kLastMenuId = SHRT_MAX - 1;

}  // namespace

// Holds the identifier handed out last, hence one below the first.
std::int32_t ModelFrame::m_NextID = CommandId::FirstRunTimeMenu - 1;
wxMenu* ModelFrame::m_fileMenu = nullptr;
// Index 0 is model A and index 1 model B, as in m_TermInfo and m_FixedMenus.
std::vector<ModelFrame::randomStyle> ModelFrame::m_RandomStyles(2);
ModelFrame* ModelFrame::randomStyle::m_Parent = nullptr;

namespace {

constexpr int ContentMargin = 20;  // DIPs beyond the right and bottom edges of the controls

// A refused popup is tried again at most ten times, 50 ms apart, which is about half a second.
constexpr int kPopupRetries = 10;
constexpr int kPopupRetryMs = 50;

// The widest client area the frame can have without passing the right edge
// of its screen.
int widestClientOnScreen(const wxWindow* frame) {
  const int display = wxDisplay::GetFromWindow(frame);
  const wxRect screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const int decorations = frame->GetSize().x - frame->GetClientSize().x;
  // GetRight is the last column inside the screen, hence the + 1. With a right edge of 1919, a
  // frame at 50 and decorations of 16, the result is 1854. The present width is the lower bound,
  // so a frame already past the edge is not asked to shrink.
  return std::max(frame->GetClientSize().x, screen.GetRight() + 1 - frame->GetPosition().x - decorations);
}

// The line closing a term menu whose highest interactions are left out.
wxString omittedInteractionsNote(int topLevel) {
  // Level 0 has main effects only and needs its own wording; level 2 gives "more than 3
  // variables".
  if (topLevel == 0) return "Interactions not offered: too many combinations of fixed variables";
  return wxString::Format("Interactions of more than %d variables not offered: too many combinations",
                          topLevel + 1);
}

}  // namespace

ModelFrame::~ModelFrame() {
  // The pointer is shared, and a window opened later may have put its own menu there; only this
  // window's menu is forgotten.
  if (GetMenuBar() && GetMenuBar()->GetMenu(0) == m_fileMenu) m_fileMenu = nullptr;
  // When another window has become the parent, the factor entries are left alone.
  if (randomStyle::m_Parent != this) return;
  // The factor entries point into this window's menus, which go with it.
  randomStyle::m_Parent = nullptr;
  for (randomStyle& style : m_RandomStyles) style.m_Factors.clear();
}

wxBEGIN_EVENT_TABLE(ModelFrame, wxFrame)
  EVT_MENU(wxID_EXIT, ModelFrame::OnQuit)
  EVT_MENU(wxID_ABOUT, ModelFrame::OnAbout)
  EVT_MENU(CommandId::MiniReview, ModelFrame::OnMiniReview)
  EVT_MENU(CommandId::WorkOffline, ModelFrame::OnOffline)
  EVT_MENU(CommandId::RDirectory, ModelFrame::OnAdvanced)
  EVT_MENU(CommandId::CreateUserLibrary, ModelFrame::OnAdvanced)
  EVT_MENU(CommandId::SmallSampleTest, ModelFrame::OnSmallSample)
  EVT_MENU(CommandId::BootstrapSimulations, ModelFrame::OnBootstrapSimulations)
  EVT_MENU(CommandId::ChangeRoles, ModelFrame::OnChangeRoles)
  EVT_MENU(CommandId::OpenDataFile, ModelFrame::OnOpenDataFile)
  EVT_MENU(CommandId::OpenComparison, ModelFrame::OnOpenComparison)
  EVT_MENU(CommandId::ClusterBootstrap, ModelFrame::OnClusterBootstrap)
  EVT_MENU(CommandId::OpenClusterResult, ModelFrame::OnOpenClusterResult)
  EVT_BUTTON(CommandId::CompareModels, ModelFrame::OnGoButton)
  EVT_BUTTON(CommandId::ModelAFixed, ModelFrame::OnModelButton)
  EVT_BUTTON(CommandId::ModelARandom, ModelFrame::OnModelButton)
  EVT_BUTTON(CommandId::ModelBFixed, ModelFrame::OnModelButton)
  EVT_BUTTON(CommandId::ModelBRandom, ModelFrame::OnModelButton)
wxEND_EVENT_TABLE()

ModelFrame::ModelFrame()
    : wxFrame(nullptr, wxID_ANY, "Model Creation", wxPoint(50, 50),
              wxWindow::FromDIP(wxSize(700, 330), nullptr), wxDEFAULT_FRAME_STYLE, "frame"),
      m_TermInfo(2) {
  // The timer is a member and stops when destroyed, so the captured window outlives each call.
  m_RetryTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { popUpMenu(m_RetryModel); });
  Bind(wxEVT_IDLE, &ModelFrame::reopenWhenIdle, this);
  SetIcon(PelvoxIcon::get());
  // Has to come before the menus are filled, as they draw their identifiers from this counter.
  m_NextID = CommandId::FirstRunTimeMenu - 1;  // identifiers are told apart within one window only
  m_Terms = Create::BuildTermTable();
  buildMenuBar();
  for (const bool isModelB : {false, true}) {
    // A popup belongs to no menu bar, so the window must own it itself; m_FixedMenus keeps plain
    // pointers in the order model A, model B, which showPopup relies on.
    m_PopupOwners.push_back(std::make_unique<wxMenu>("Fixed-effects"));
    wxMenu* fixed = m_PopupOwners.back().get();
    m_FixedMenus.push_back(fixed);
    addFixed(fixed, isModelB ? ModelBFixed : ModelAFixed, std::string());
    m_RandomStyles[isModelB ? 1 : 0].addTerms(this, isModelB);
  }
  buildControls();
  // R starts and loads lme4 while the user builds the models.
  CallAfter([this] { prepareR(); });
}

void ModelFrame::buildMenuBar() {
  m_fileMenu = StandardMenuBar::createFileMenu("Quit this program");
  wxMenu* helpMenu = StandardMenuBar::createHelpMenu();

  m_fileMenu->AppendCheckItem(CommandId::WorkOffline, "Work &Offline", "");
  m_fileMenu->Check(CommandId::WorkOffline, LMMdata::m_WorkOffline);
  auto* advanced = new wxMenu;
  advanced->Append(CommandId::RDirectory, "&Where is R installed? (e.g. C:\\Program Files\\R\\R-3.1.2",
                   "Select folder where R was installed, for example C:\\Program Files\\R\\R-3.1.2");
  advanced->AppendCheckItem(
      CommandId::CreateUserLibrary,
      "&Create folder for R packages in user " + Txt::sdQuote + "Documents" + Txt::sdQuote, "");
  advanced->Check(CommandId::CreateUserLibrary, true);
  LMMdata::setCreateUserLibrary(true);
  m_fileMenu->AppendSubMenu(advanced, "&Advanced", "");
  m_fileMenu->AppendCheckItem(
      CommandId::SmallSampleTest, "&Small-sample test",
      "After the chi-squared test, the test that holds for few participants or items, "
      "and each model's R-squared and ICC");
  m_fileMenu->Check(CommandId::SmallSampleTest, LMMdata::m_SmallSampleTest);
  m_fileMenu->Append(CommandId::BootstrapSimulations, "&Bootstrap simulations...",
                     "How many times the parametric bootstrap simulates the data");
  // Back to the roles, another file, an earlier comparison.
  m_fileMenu->AppendSeparator();
  m_fileMenu->Append(CommandId::ChangeRoles, "Change &Roles...\tCtrl-R",
                     "Back to the Classify window of this file, keeping both models");
  m_fileMenu->Append(CommandId::OpenDataFile, "Open &Data File...\tCtrl-O",
                     "Choose another data file in the Select window");
  m_fileMenu->Append(CommandId::OpenComparison, "Open Co&mparison...",
                     "Open the roles and models of an earlier comparison again from its .Choices file");
  // The bootstrap as jobs on a Slurm cluster, and their result back.
  m_fileMenu->AppendSeparator();
  m_fileMenu->Append(CommandId::ClusterBootstrap, ClusterFolder::kCommandLabel, ClusterFolder::kCommandHelp);
  m_fileMenu->Append(CommandId::OpenClusterResult, "Open Cluster Res&ult...",
                     "Show the merged result of a bootstrap on a cluster in a Results window");

  auto* menuBar = new wxMenuBar;
  menuBar->Append(m_fileMenu, "&File");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);
}

// Made in the order Tab visits them: model A's buttons, model B's, then
// Compare Models.
void ModelFrame::buildControls() {
  m_Panel = WindowLayout::controlsPanel(this);
  m_MainSizer = new wxBoxSizer(wxVERTICAL);
  m_Panel->SetSizer(m_MainSizer);
  struct PlacedButton {
    int id;
    const char* label;
    int x;
    int y;
  };
  const PlacedButton buttons[] = {
      {CommandId::ModelAFixed, "Model &A Fixed", 50, 15},
      {CommandId::ModelARandom, "Model A &Random", 250, 15},
      {CommandId::ModelBFixed, "Model &B Fixed", 50, 140},
      {CommandId::ModelBRandom, "&Model B Random", 250, 140},
      {CommandId::CompareModels, "&Compare Models", 400, 83},
  };
  for (const PlacedButton& place : buttons) {
    auto* button = new wxButton(m_Panel, place.id, place.label, WindowLayout::at(m_Panel, place.x, place.y),
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    button->SetSize(WindowLayout::fitting(button, wxSize(140, 30)));
  }
  m_ModelAText = new wxStaticText(m_Panel, CommandId::ModelAText, "Model A is ",
                                  WindowLayout::at(m_Panel, 50, 65), wxDefaultSize, 0, "staticText");
  m_ModelBText = new wxStaticText(m_Panel, CommandId::ModelBText, "Model B is ",
                                  WindowLayout::at(m_Panel, 50, 190), wxDefaultSize, 0, "staticText");
  const wxSize placed = WindowLayout::contentSize(m_Panel, ContentMargin);
  // The buttons and texts sit at fixed positions the sizer knows nothing of. This spacer stands in
  // for their area, so that whatever is added to the sizer later lands below them.
  m_PlacedControls = m_MainSizer->Add(placed.x, placed.y);
  fitToContent();
}

void ModelFrame::fitToContent() {
  // The formula texts may have grown since the last call, so the spacer is measured anew before
  // the sizer is asked for its minimum.
  m_PlacedControls->SetMinSize(WindowLayout::contentSize(m_Panel, ContentMargin));
  const wxSize wanted = m_MainSizer->GetMinSize();
  // Only the width is capped by the screen; the height is passed on as wanted.
  WindowLayout::growClientTo(this, wxSize(std::min(wanted.x, widestClientOnScreen(this)), wanted.y));
  m_Panel->Layout();
}

int ModelFrame::nextMenuId() {
  // The counter does not move here, so later calls fail as well until a new window resets it.
  if (m_NextID >= kLastMenuId) return wxID_NONE;
  ++m_NextID;
  // The toolkit reserves 4999 to 5999 for its stock identifiers: after 4998 comes 6000.
  if (m_NextID >= wxID_LOWEST && m_NextID <= wxID_HIGHEST) m_NextID = wxID_HIGHEST + 1;
  return m_NextID;
}

void ModelFrame::addFixed(wxMenu* menu, CompareModel model, std::string factor) {
  const bool isSlopes = model == ModelARandom || model == ModelBRandom;
  std::vector<TermInfoForMenu>& items = m_TermInfo[CompareModelToInt(model)];
  // Every kind's name begins with "Fixed": Alt reaches it by the next word.
  std::string taken = "f";
  for (const auto& [kind, terms] : m_Terms) {
    if (kind.getInteractionLevel() < 0) continue;
    const wxString kindName = kind.getName();
    auto* submenu = new wxMenu(kindName);
    const auto level = static_cast<unsigned>(kind.getInteractionLevel());
    for (const ModelTerm& term : terms) {
      const int id = nextMenuId();
      if (id == wxID_NONE) break;
      const std::string name = term.getString();
      submenu->AppendCheckItem(id, MenuText::label(name), "");
      if (isSlopes)
        Bind(wxEVT_MENU, &randomStyle::update, id);
      else
        Bind(wxEVT_MENU, &ModelFrame::OnMenuFixed, this, id);
      m_IdToModel[id] = model;
      m_IdToTerm[id] = term;
      items.emplace_back(submenu, id, level, name, isSlopes, factor);
    }
    menu->Append(wxID_ANY, narrowToWx(Mnemonic::mark(kind.getName(), taken)), submenu, "");
  }
  if (!allTermsOffered()) {
    menu->AppendSeparator();
    const int noteId = menu->Append(wxID_ANY, omittedInteractionsNote(offeredTopLevel()), "")->GetId();
    menu->Enable(noteId, false);
  }
}

int ModelFrame::offeredTopLevel() const {
  int top = -1;
  for (const auto& entry : m_Terms) top = std::max(top, entry.first.getInteractionLevel());
  return top;
}

bool ModelFrame::allTermsOffered() const {
  // Levels count from 0: four fixed variables are fully offered when the top level is 3. Without
  // fixed variables both sides are 0, and no note appears.
  return offeredTopLevel() + 1 == static_cast<int>(Create::FixedVariableCount());
}

int ModelFrame::CompareModelToInt(CompareModel model) {
  return model == ModelBFixed || model == ModelBRandom ? 1 : 0;
}

void ModelFrame::UpdateTermInfo(CompareModel model, int id) {
  std::vector<TermInfoForMenu>& items = m_TermInfo[CompareModelToInt(model)];
  const auto item = std::find_if(items.begin(), items.end(), isEvent(id));
  // An identifier that is not in this model's list changes nothing.
  if (item != items.end()) item->set();
}

void ModelFrame::OnModelButton(wxCommandEvent& event) {
  if (m_FixedMenus.size() < 2 || m_RandomMenus.size() < 2) return;
  switch (event.GetId()) {
    case CommandId::ModelAFixed:
      popUpMenu(ModelAFixed);
      break;
    case CommandId::ModelARandom:
      popUpMenu(ModelARandom);
      break;
    case CommandId::ModelBFixed:
      popUpMenu(ModelBFixed);
      break;
    case CommandId::ModelBRandom:
      popUpMenu(ModelBRandom);
      break;
    default:
      break;
  }
}

void ModelFrame::OnMenuFixed(wxCommandEvent& event) {
  const int id = event.GetId();
  // Only items bound in addFixed arrive here, so the identifier is in the map; operator[] would
  // add an entry for an unknown one.
  const CompareModel model = m_IdToModel[id];
  UpdateTermInfo(model, id);
  updateModelStaticText();
  // Only noted here: popUpMenu reads it once the popup has returned.
  if (m_FixedMenus.size() >= 2 && m_RandomMenus.size() >= 2) m_ReopenModel = model;
}

void ModelFrame::popUpMenu(int model) {
  // The timer or an idle event may call while the window is closing, when no popup may open.
  if (model == 0 || IsBeingDeleted()) return;
  // Cleared before the popup opens, because the item's command sets it while the popup runs. What
  // stands here afterwards therefore comes from this showing: a tick in model A's fixed menu
  // leaves 1, and closing the menu without a choice leaves 0, which ends the cycle.
  m_ReopenModel = 0;
  const bool shown = showPopup(model);
  // A popup opened from inside a menu's own command, or while events of the
  // menu that just closed still wait, does not show under a window manager
  // or closes at once: a fixed-effects choice only asks for its menu again,
  // and the menu opens when the toolkit is idle with no event waiting
  // (reopenWhenIdle). Not from a CallAfter: when this menu was itself opened
  // from one, the next would run in the same pass over queued calls, before
  // those events. A popup the display refused (its grab failed) is tried
  // again a little later, a few times.
  if (m_ReopenModel != 0) {
    // Each choice renews the retries for the menu it asks for.
    m_PopupRetries = kPopupRetries;
    m_MenuAwaitingIdle = m_ReopenModel;
  } else if (!shown && m_PopupRetries-- > 0) {
    m_RetryModel = model;
    m_RetryTimer.StartOnce(kPopupRetryMs);
  }
}

void ModelFrame::reopenWhenIdle(wxIdleEvent& event) {
  // Lets the toolkit's own idle work go on.
  event.Skip();
  if (m_MenuAwaitingIdle == 0) return;
  if (wxTheApp->Pending()) {
    // Without this request no further idle event might come until the user moves or types, and the
    // menu would stay closed.
    event.RequestMore();
    return;
  }
  const int model = m_MenuAwaitingIdle;
  // Cleared first, since popUpMenu may store the next request here, and idle events during the
  // popup must not open it again.
  m_MenuAwaitingIdle = 0;
  popUpMenu(model);
}

// Each menu opens at its button's top left corner.
bool ModelFrame::showPopup(int model) {
  const auto at = [this](int buttonId) { return m_Panel->FindWindow(buttonId)->GetPosition(); };
  switch (model) {
    case ModelAFixed:
      return PopupMenu(m_FixedMenus[0], at(CommandId::ModelAFixed));
    case ModelARandom:
      return PopupMenu(m_RandomMenus[0], at(CommandId::ModelARandom));
    case ModelBFixed:
      return PopupMenu(m_FixedMenus[1], at(CommandId::ModelBFixed));
    case ModelBRandom:
      return PopupMenu(m_RandomMenus[1], at(CommandId::ModelBRandom));
    default:
      // Counts as shown, so that an unknown value is not retried.
      return true;
  }
}

// Exit quits the program: this window and every other one of the session
// (a Classify or Select window opened from File), each with its children.
void ModelFrame::OnQuit(wxCommandEvent&) {
  std::vector<wxWindow*> windows;
  for (wxWindow* window : wxTopLevelWindows)
    if (!window->GetParent() && window != this) windows.push_back(window);
  Close(true);
  for (wxWindow* window : windows)
    if (!window->IsBeingDeleted()) window->Close(true);
}

void ModelFrame::OnAbout(wxCommandEvent&) {
  std::ostringstream text;
  text << "Please create your own models to compare" << Txt::endl
       << Txt::endl
       << "For more information see Velmore (2015)" << Txt::endl
       << "Help->See Minireview" << Txt::endl;
  wxMessageDialog box(this, text.str(), "About Model Creation", wxOK | wxICON_INFORMATION);
  box.ShowModal();
}

void ModelFrame::OnMiniReview(wxCommandEvent&) { showMiniReview(); }

ModelFrame::TermInfoForMenu::TermInfoForMenu(wxMenu* menu, int id, unsigned level, std::string termName,
                                             bool isRandom, std::string factor)
    : m_Info(level, std::move(termName), isRandom, std::move(factor)),
      m_ID(id),
      m_Checked(false),
      m_Menu(menu) {}

int ModelFrame::TermInfoForMenu::getID() const { return m_ID; }

// Copies the tick from the menu and does not flip it: the toolkit has already changed it when the
// command arrives.
bool ModelFrame::TermInfoForMenu::set() {
  m_Checked = m_Menu->IsChecked(m_ID);
  return m_Checked;
}

// Answers from the copy, so a tick changed in the menu counts only after set().
bool ModelFrame::TermInfoForMenu::isChecked() const { return m_Checked; }
