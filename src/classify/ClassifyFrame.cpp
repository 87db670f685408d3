#include "classify/ClassifyFrame.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <sstream>

#include "PelvoxConfig.h"
#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/MiniReview.h"
#include "app/PelvoxIcon.h"
#include "app/StandardMenuBar.h"
#include "app/WindowLayout.h"
#include "app/WxText.h"
#include "classify/NumericColumns.h"
#include "data/ColumnValues.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#include "data/Txt.h"
#include "model/ModelFrame.h"

namespace {

constexpr int FirstRowY = 120;
constexpr int RowHeight = 50;
constexpr int BoxTop = 97;
constexpr int ControlIndent = 35;
constexpr int TitleLeft = 50;
constexpr int TitleGap = 12;     // between the widest title and the first role column
constexpr int BoxLabelGap = 20;  // clear space after each role's label
constexpr int NextTop = 110;     // the Next button's top below the rows
constexpr int NextHeight = 50;
constexpr int LineGap = 10;        // between the roles' boxes and the response line
constexpr int LabelGap = 8;        // between a label and its choice
constexpr int OptionGap = 24;      // between the link's choice and the trials' label
constexpr int ContentMargin = 12;  // beyond the right and bottom edges of the controls
// Every length above is in DIPs.

const char* const ClassificationErrorTitle = "Classification error";
const char* const ColumnTitleErrorTitle = "Column title error";

// A column is shown by the name the formulas and R use (a title the file
// encloses in quotes is shown without them).
wxString titleToText(const std::string& rawTitle) { return narrowToWx(RName::columnName(rawTitle)); }

int dips(const wxWindow* window, int length) { return WindowLayout::dips(window, length); }

// The first role column starts right of the widest title as the toolkit
// draws it, whatever its letters: each title is measured in a label like the
// ones that show them.
int firstColumnLeft(wxWindow* panel, const std::vector<std::string>& titles) {
  auto* probe = new wxStaticText(panel, wxID_ANY, wxEmptyString);
  int widest = 0;
  for (const std::string& title : titles) {
    probe->SetLabelText(titleToText(title));
    widest = std::max(widest, probe->GetBestSize().GetWidth());
  }
  probe->Destroy();
  return dips(panel, TitleLeft) + widest + dips(panel, TitleGap);
}

void showError(wxWindow* parent, const std::string& message) {
  wxMessageDialog box(parent, message, ClassificationErrorTitle, wxOK | wxICON_ERROR);
  box.ShowModal();
}

int countHolders(const std::vector<bool>& flags) {
  return static_cast<int>(std::count(flags.begin(), flags.end(), true));
}

// Index of the single variable holding the role, or `fallback` when none or
// several do.
unsigned soleHolder(const std::vector<bool>& flags, unsigned fallback) {
  if (countHolders(flags) != 1) return fallback;
  return static_cast<unsigned>(std::find(flags.begin(), flags.end(), true) - flags.begin());
}

unsigned roleIndex(const std::string& name) {
  const auto& names = ClassifyFrame::m_BoxNames;
  return static_cast<unsigned>(std::find(names.begin(), names.end(), name) - names.begin());
}

}  // namespace

const std::vector<std::string> ClassifyFrame::m_BoxNames = {"Response", "Participant", "Other Random",
                                                            "Fixed Covariate"};
// Each role's name with its underlined letter: the first, but for the fixed
// covariate, whose F would take Alt+F from the File menu.
const std::vector<std::string> ClassifyFrame::m_BoxLabels = {"&Response", "&Participant", "&Other Random",
                                                             "Fixed &Covariate"};
const std::vector<bool> ClassifyFrame::m_IsBoxRadio = {true, true, false, false};

// --- nested types

void ClassifyFrame::MyRadioGroup::MyRadioButton::set(wxRadioButton* button, wxRadioButton* off) {
  m_Button = button;
  m_Off = off;
}
bool ClassifyFrame::MyRadioGroup::MyRadioButton::getValue() const { return m_Button && m_Button->GetValue(); }
void ClassifyFrame::MyRadioGroup::MyRadioButton::setValue(bool value) {
  if (!value && m_Off)
    m_Off->SetValue(true);
  else if (m_Button)
    m_Button->SetValue(value);
}

ClassifyFrame::MyRadioGroup::MyRadioGroup(unsigned iBox) : m_IBox(iBox) {}

// The group's role index doubles as the variable that starts with the role:
// the response is variable 0, the participant variable 1.
void ClassifyFrame::MyRadioGroup::setNext(wxRadioButton* button, wxRadioButton* off) {
  MyRadioButton next;
  next.set(button, off);
  next.setValue(m_Buttons.size() == m_IBox);
  m_Buttons.push_back(next);
}

bool ClassifyFrame::MyRadioGroup::getValue(unsigned v) const {
  return v < m_Buttons.size() && m_Buttons[v].getValue();
}

void ClassifyFrame::MyRadioGroup::setValue(unsigned v, bool value) {
  if (v < m_Buttons.size()) m_Buttons[v].setValue(value);
}

void ClassifyFrame::MyCheckBox::set(wxCheckBox* checkBox, unsigned iBox, unsigned iVariable) {
  m_CheckBox = checkBox;
  m_IBox = iBox;
  m_IVariable = iVariable;
}
bool ClassifyFrame::MyCheckBox::getValue() const { return m_CheckBox && m_CheckBox->GetValue(); }
void ClassifyFrame::MyCheckBox::setValue(bool value) {
  if (m_CheckBox) m_CheckBox->SetValue(value);
}
unsigned ClassifyFrame::MyCheckBox::getIBox() const { return m_IBox; }
unsigned ClassifyFrame::MyCheckBox::getIVariable() const { return m_IVariable; }

// --- building the window

ClassifyFrame::ClassifyFrame(const wxString& title, wxFrame* parent)
    : wxFrame(parent, wxID_ANY, title, wxPoint(50, 50)) {
  SetIcon(PelvoxIcon::get());
  SetMenuBar(StandardMenuBar::create("Quit classifying variables"));
  m_Panel = WindowLayout::controlsPanel(this);
  // The rows scroll within the window when they do not fit the screen; the
  // response line and Next stay below them.
  m_Rows = new WindowLayout::InnerPanel<wxScrolledWindow>(m_Panel, wxID_ANY, wxPoint(0, 0), wxDefaultSize,
                                                          wxVSCROLL | wxTAB_TRAVERSAL);

  const std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  m_VariableCount = static_cast<unsigned>(titles.size());
  const int x0 = firstColumnLeft(m_Rows, titles);
  const int rows = static_cast<int>(m_VariableCount);
  const int boxHeight = dips(this, RowHeight * rows + 10);

  std::vector<int> boxLeft;  // left edge of each role's box
  int xEnd = x0;
  int y = dips(this, FirstRowY);
  for (unsigned v = 0; v < m_VariableCount; ++v) {
    new wxStaticText(m_Rows, wxID_ANY, wxControl::EscapeMnemonics(titleToText(titles[v])),
                     wxPoint(dips(this, TitleLeft), y), wxDefaultSize, wxALIGN_RIGHT);
    RoleSet roles{};
    for (unsigned j = 0; j < m_BoxNames.size(); ++j) {
      if (v == 0) {
        boxLeft.push_back(xEnd);
        xEnd += addRoleBox(j, xEnd, boxHeight);
      }
      const wxPoint place(boxLeft[j] + dips(this, ControlIndent), y);
      if (m_IsBoxRadio[j]) {
        addRadioButton(j, place);
        if (v == j) roles[j] = true;
      } else {
        auto* box = new wxCheckBox(m_Rows, CommandId::ClassifyCheckBox, " ", place);
        MyCheckBox entry;
        entry.set(box, j, v);
        m_CheckBoxes.push_back(entry);
      }
    }
    m_Classification.push_back(roles);
    y += dips(this, RowHeight);
  }
  m_RowsSize = wxSize(xEnd, dips(this, BoxTop) + boxHeight);
  m_Rows->SetVirtualSize(m_RowsSize);
  m_Rows->SetScrollRate(0, dips(this, RowHeight) / 5);
  m_Rows->SetSize(m_RowsSize);
  m_Rows->Show(m_VariableCount > 0);

  // Next is made last, so that Tab reaches it after what the response holds.
  const wxPoint nextAt(xEnd + dips(this, 12), dips(this, RowHeight * rows + NextTop));
  SetSize(xEnd + dips(this, 187), dips(this, RowHeight * rows + 260));
  if (m_VariableCount > 0)
    addResponseLine(x0, dips(this, BoxTop) + boxHeight + dips(this, LineGap), nextAt.x,
                    nextAt.y + dips(this, NextHeight));
  auto* next = new wxButton(m_Panel, CommandId::ClassifyNext, "&Next", nextAt);
  next->SetSize(WindowLayout::fitting(next, wxSize(75, NextHeight)));
  for (wxWindow* child : m_Panel->GetChildren())
    if (child != m_Rows) m_BelowRows.emplace_back(child, child->GetPosition());
  fitRowsToScreen();
  Bind(wxEVT_SIZE, &ClassifyFrame::OnSize, this);
  m_DistinctNumbers =
      NumericColumns::distinctNumbers(LMMdata::m_InputFilePath, LMMdata::m_Separator, m_VariableCount,
                                      LMMdata::getFirstColumnRowNames() ? 1 : 0);
  // After the status text that the window's maker sets.
  CallAfter([this] { showFactorHint(); });

  Bind(wxEVT_CLOSE_WINDOW, &ClassifyFrame::OnClose, this);
}

// --- fitting the screen

namespace {

// The work area of the screen the window is on (or the first screen): the
// screen without the desktop's panels.
wxRect workAreaOf(const wxWindow* window) {
  const int display = wxDisplay::GetFromWindow(window);
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

}  // namespace

int ClassifyFrame::fewestRowsHeight() const {
  return std::min(m_RowsSize.y, dips(this, FirstRowY + 3 * RowHeight));
}

void ClassifyFrame::placeRows(int height) {
  const bool scrolls = height < m_RowsSize.y;
  const int scrollBar = scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : 0;
  m_Rows->SetSize(m_RowsSize.x + scrollBar, height);
  const int shift = m_RowsSize.y - height;
  for (const auto& [control, place] : m_BelowRows) control->Move(place.x, place.y - shift);
}

// The window's client area for rows `height` high: every control and the margin.
// The line of the link and the trials counts while hidden, so that the
// window need not grow when a kind shows it.
wxSize ClassifyFrame::clientFor(int height) {
  placeRows(height);
  wxSize content = WindowLayout::contentSize(m_Panel, ContentMargin);
  if (m_KindOptions)
    content.y = std::max(content.y, m_KindOptions->GetRect().GetBottom() + 1 + dips(this, ContentMargin));
  return content;
}

void ClassifyFrame::fitRowsToScreen() {
  const wxRect area = workAreaOf(this);
  // The title bar, menu bar and status bar (made after this), whatever the
  // toolkit knows of them before the window is shown.
  const int decorations = std::max(0, GetSize().y - GetClientSize().y) + dips(this, 70);
  const int top = dips(this, 50);
  const wxSize full = clientFor(m_RowsSize.y);
  const int below = full.y - m_RowsSize.y;
  const int height = std::clamp(area.height - top - decorations - below, fewestRowsHeight(), m_RowsSize.y);
  SetMinClientSize(clientFor(fewestRowsHeight()));
  const wxSize content = clientFor(height);
  const wxSize client = GetClientSize();
  SetClientSize(std::max(client.x, content.x),
                height < m_RowsSize.y ? content.y : std::max(client.y, content.y));
  placeRows(height);
  Move(area.x + std::min(dips(this, 50), std::max(0, area.width - GetSize().x)),
       area.y + std::min(top, std::max(0, area.height - GetSize().y - decorations)));
}

// A window the user makes taller or shorter shows more or fewer rows.
void ClassifyFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  const int below = clientFor(m_RowsSize.y).y - m_RowsSize.y;
  placeRows(std::clamp(GetClientSize().y - below, fewestRowsHeight(), m_RowsSize.y));
}

int ClassifyFrame::addRoleBox(unsigned j, int x, int height) {
  auto* box = new wxStaticBox(m_Rows, wxID_ANY, m_BoxLabels[j], wxPoint(x, dips(this, BoxTop)));
  // The toolkit's natural width is the label's own, so without a gap the
  // labels of neighbouring boxes run together.
  const int width = box->GetSize().GetWidth() + dips(this, BoxLabelGap);
  box->SetSize(width, height);
  if (m_IsBoxRadio[j]) m_RadioGroups.emplace_back(j);
  return width;
}

// Each radio button stands alone: the toolkit never groups it with the
// others, so that selecting one deselects nothing by itself (check() does).
// wxGTK before 3.2.3 cannot deselect a lone wxRB_SINGLE button at all, so
// there each button starts a group of its own with one hidden partner.
void ClassifyFrame::addRadioButton(unsigned j, const wxPoint& place) {
#if defined(__WXGTK__) && !wxCHECK_VERSION(3, 2, 3)
  auto* button =
      new wxRadioButton(m_Rows, CommandId::ClassifyRadioButton, " ", place, wxDefaultSize, wxRB_GROUP);
  auto* off = new wxRadioButton(m_Rows, wxID_ANY, wxEmptyString, place);
  off->Hide();
  radioGroup(j).setNext(button, off);
#else
  radioGroup(j).setNext(
      new wxRadioButton(m_Rows, CommandId::ClassifyRadioButton, " ", place, wxDefaultSize, wxRB_SINGLE));
#endif
}

ClassifyFrame::MyRadioGroup& ClassifyFrame::radioGroup(unsigned j) {
  return *std::find_if(m_RadioGroups.begin(), m_RadioGroups.end(),
                       [j](const MyRadioGroup& group) { return group.m_IBox == j; });
}

// --- what the response holds

// Two lines in panels of their own below the roles: "Response:" and the
// kind left of Next, then the link and the trials column below Next, where
// the line may be as wide as the window.
void ClassifyFrame::addResponseLine(int gridLeft, int top, int nextLeft, int optionsTop) {
  const int titleLeft = dips(this, TitleLeft);
  const int labelGap = dips(this, LabelGap);
  auto* kindLine = new WindowLayout::InnerPanel<wxPanel>(m_Panel, wxID_ANY, wxPoint(titleLeft, top));
  auto* kindLabel = new wxStaticText(kindLine, wxID_ANY, "R&esponse:");
  m_KindChoice = new wxChoice(kindLine, CommandId::ClassifyResponseKind);
  for (ResponseKind::Kind kind : ResponseKind::kinds()) m_KindChoice->Append(ResponseKind::label(kind));
  m_KindChoice->SetSelection(0);

  m_KindOptions = new WindowLayout::InnerPanel<wxPanel>(m_Panel, wxID_ANY, wxPoint(titleLeft, optionsTop));
  auto* linkLabel = new wxStaticText(m_KindOptions, wxID_ANY, "&Link:");
  m_LinkChoice = new wxChoice(m_KindOptions, CommandId::ClassifyLink);
  for (ResponseKind::Link link : ResponseKind::links()) m_LinkChoice->Append(ResponseKind::linkName(link));
  m_LinkChoice->SetSelection(0);
  m_TrialsLabel = new wxStaticText(m_KindOptions, wxID_ANY, "&Trials column:");
  m_TrialsChoice = new wxChoice(m_KindOptions, CommandId::ClassifyTrials);
  listTrialsColumns();
  m_EventLabel = new wxStaticText(m_KindOptions, wxID_ANY, "E&vent (counted as 1):");
  m_EventChoice = new wxChoice(m_KindOptions, CommandId::ClassifyEvent);

  // The choices of both lines start at one edge, under the roles' boxes
  // unless the labels need more room.
  const int choiceLeft = std::max(std::max(kindLabel->GetBestSize().x, linkLabel->GetBestSize().x) + labelGap,
                                  gridLeft - titleLeft);
  const int height = m_KindChoice->GetBestSize().y;
  const auto centred = [height](wxWindow* label) { return (height - label->GetBestSize().y) / 2; };
  kindLabel->Move(0, centred(kindLabel));
  m_KindChoice->SetSize(choiceLeft, 0, m_KindChoice->GetBestSize().x, height);
  kindLine->SetSize(std::max(nextLeft - labelGap - titleLeft, m_KindChoice->GetRect().GetRight() + 1),
                    height);

  linkLabel->Move(0, centred(linkLabel));
  m_LinkChoice->SetSize(choiceLeft, 0, m_LinkChoice->GetBestSize().x, height);
  const int trialsLeft = m_LinkChoice->GetRect().GetRight() + 1 + dips(this, OptionGap);
  m_TrialsLabel->Move(trialsLeft, centred(m_TrialsLabel));
  m_TrialsChoice->Move(trialsLeft + m_TrialsLabel->GetBestSize().x + labelGap, 0);
  // The event takes the trials' place: no kind takes both.
  m_EventLabel->Move(trialsLeft, centred(m_EventLabel));
  m_EventChoice->Move(trialsLeft + m_EventLabel->GetBestSize().x + labelGap, 0);
  m_KindOptions->SetSize(GetClientSize().x - titleLeft, height);

  showKindOptions();
}

void ClassifyFrame::OnResponseKind(wxCommandEvent&) { showKindOptions(); }

void ClassifyFrame::showKindOptions() {
  const ResponseKind::Kind kind = chosenKind();
  m_KindOptions->Show(ResponseKind::takesLink(kind) || ResponseKind::takesTrials(kind));
  m_TrialsLabel->Show(ResponseKind::takesTrials(kind));
  m_TrialsChoice->Show(ResponseKind::takesTrials(kind));
  m_EventLabel->Show(kind == ResponseKind::TwoOutcomes);
  m_EventChoice->Show(kind == ResponseKind::TwoOutcomes);
  if (kind == ResponseKind::TwoOutcomes && m_EventColumn != acceptedResponse()) listEventValues();
}

void ClassifyFrame::OnLink(wxCommandEvent&) { labelKinds(); }

void ClassifyFrame::labelKinds() {
  const auto& kinds = ResponseKind::kinds();
  for (unsigned i = 0; i < kinds.size() && i < m_KindChoice->GetCount(); ++i)
    m_KindChoice->SetString(i, ResponseKind::label(kinds[i], chosenLink()));
}

void ClassifyFrame::listEventValues() {
  const unsigned response = acceptedResponse();
  m_EventColumn = response;
  m_EventValues = LMMdata::columnValues(response);
  if (m_EventValues.size() != 2) m_EventValues.clear();
  m_EventChoice->Clear();
  for (const std::string& value : m_EventValues) m_EventChoice->Append(narrowToWx(value));
  const auto chosen = std::find(m_EventValues.begin(), m_EventValues.end(),
                                ColumnValues::defaultEvent(m_EventValues, LMMdata::hasDecimalComma()));
  if (chosen != m_EventValues.end())
    m_EventChoice->SetSelection(static_cast<int>(chosen - m_EventValues.begin()));
  m_EventChoice->Enable(!m_EventValues.empty());
  m_EventChoice->SetSize(m_EventChoice->GetBestSize());
  // Long values widen the line, and the window with it.
  const int right = m_EventChoice->GetRect().GetRight() + 1;
  if (right > m_KindOptions->GetSize().x) {
    m_KindOptions->SetSize(right, m_KindOptions->GetSize().y);
    WindowLayout::growClientTo(this, WindowLayout::contentSize(m_Panel, ContentMargin));
  }
}

void ClassifyFrame::OnEventUpdateUI(wxUpdateUIEvent&) {
  if (chosenKind() == ResponseKind::TwoOutcomes && m_EventColumn != acceptedResponse()) listEventValues();
}

std::string ClassifyFrame::chosenEvent() const {
  const int at = m_EventChoice ? m_EventChoice->GetSelection() : wxNOT_FOUND;
  if (at < 0 || static_cast<std::size_t>(at) >= m_EventValues.size()) return {};
  return m_EventValues[at];
}

unsigned ClassifyFrame::acceptedResponse() const {
  std::vector<bool> holders;
  for (const RoleSet& roles : m_Classification) holders.push_back(roles[roleIndex("Response")]);
  return soleHolder(holders, 0);
}

void ClassifyFrame::listTrialsColumns() {
  const std::optional<unsigned> chosen = chosenTrials();
  const std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  m_TrialsColumns.clear();
  m_TrialsChoice->Clear();
  for (unsigned v = 0; v < m_VariableCount && v < titles.size(); ++v) {
    if (v == acceptedResponse()) continue;
    m_TrialsColumns.push_back(v);
    m_TrialsChoice->Append(titleToText(titles[v]));
    if (chosen == v) m_TrialsChoice->SetSelection(static_cast<int>(m_TrialsColumns.size()) - 1);
  }
  m_TrialsChoice->SetSize(m_TrialsChoice->GetBestSize());
}

// The list follows the response: a column that becomes the response leaves
// it, the former response joins it.
void ClassifyFrame::OnTrialsUpdateUI(wxUpdateUIEvent&) {
  const unsigned response = acceptedResponse();
  const bool listed =
      std::find(m_TrialsColumns.begin(), m_TrialsColumns.end(), response) != m_TrialsColumns.end();
  if (listed || m_TrialsColumns.size() + 1 != m_VariableCount) listTrialsColumns();
}

ResponseKind::Kind ClassifyFrame::chosenKind() const {
  const int at = m_KindChoice ? m_KindChoice->GetSelection() : 0;
  const auto& kinds = ResponseKind::kinds();
  return at >= 0 && static_cast<std::size_t>(at) < kinds.size() ? kinds[at] : ResponseKind::Measurement;
}

ResponseKind::Link ClassifyFrame::chosenLink() const {
  const int at = m_LinkChoice ? m_LinkChoice->GetSelection() : 0;
  const auto& links = ResponseKind::links();
  return at >= 0 && static_cast<std::size_t>(at) < links.size() ? links[at] : ResponseKind::Logit;
}

std::optional<unsigned> ClassifyFrame::chosenTrials() const {
  const int at = m_TrialsChoice ? m_TrialsChoice->GetSelection() : wxNOT_FOUND;
  if (at < 0 || static_cast<std::size_t>(at) >= m_TrialsColumns.size()) return std::nullopt;
  return m_TrialsColumns[at];
}

std::string ClassifyFrame::trialsProblem() const {
  if (!ResponseKind::takesTrials(chosenKind())) return {};
  const std::optional<unsigned> trials = chosenTrials();
  if (!trials || *trials >= m_Classification.size())
    return "Please choose the column that holds the number of trials.";
  const RoleSet& roles = m_Classification[*trials];
  for (unsigned j = 0; j < roles.size(); ++j) {
    if (!roles[j]) continue;
    return "The trials column \"" + RName::columnName(LMMdata::getColumnTitleVec()[*trials]) +
           "\" is also classified as " + m_BoxNames[j] +
           ". Please choose another trials column, or another role for this one.";
  }
  return {};
}

bool ClassifyFrame::recordResponseKind() {
  if (!LMMdata::setResponseKind(chosenKind(), chosenLink(), chosenTrials())) return false;
  LMMdata::setEvent(chosenKind() == ResponseKind::TwoOutcomes ? chosenEvent() : std::string());
  return true;
}

// --- menu commands and closing

void ClassifyFrame::OnQuit(wxCommandEvent&) { Close(false); }

void ClassifyFrame::OnMiniReview(wxCommandEvent&) { showMiniReview(); }

void ClassifyFrame::OnAbout(wxCommandEvent&) {
  std::ostringstream text;
  text << "This window is to Classify the variables" << Txt::endl
       << Txt::endl
       << "The chosen data file needs to have : " << Txt::endl
       << "one response variable ('Response')" << Txt::endl
       << "one variable for participant" << Txt::endl
       << "Other variables may be random ('other random') or fixed covariates" << Txt::endl
       << "All other variables will be treated as discrete fixed factors" << Txt::endl
       << "For more information see Velmore (2015)" << Txt::endl
       << "Help->See Minireview" << Txt::endl;
  wxMessageDialog box(this, text.str(), "About Classify Variables", wxOK | wxICON_INFORMATION);
  box.ShowModal();
}

void ClassifyFrame::OnClose(wxCloseEvent&) {
  ChildFrames::resetLastChild();
  Destroy();
}

// --- validating clicks

void ClassifyFrame::OnBox(wxCommandEvent& event) {
  if (event.GetId() == CommandId::ClassifyRadioButton)
    check(true);
  else if (event.GetId() == CommandId::ClassifyCheckBox)
    check(false);
}

std::vector<ClassifyFrame::RoleSet> ClassifyFrame::readControls() const {
  std::vector<RoleSet> current(m_VariableCount, RoleSet{});
  for (const MyRadioGroup& group : m_RadioGroups)
    for (unsigned v = 0; v < m_VariableCount; ++v)
      if (group.getValue(v)) current[v][group.m_IBox] = true;
  for (const MyCheckBox& box : m_CheckBoxes)
    if (box.getValue() && box.getIVariable() < m_VariableCount)
      current[box.getIVariable()][box.getIBox()] = true;
  return current;
}

void ClassifyFrame::check(bool radioClicked) {
  std::vector<RoleSet> current = readControls();

  // The cells the click changed; the last differing one of each kind counts.
  std::optional<Cell> radioCell;
  std::optional<Cell> checkCell;
  for (unsigned v = 0; v < m_VariableCount && v < m_Classification.size(); ++v)
    for (unsigned j = 0; j < m_BoxNames.size(); ++j)
      if (current[v][j] != m_Classification[v][j]) (m_IsBoxRadio[j] ? radioCell : checkCell) = Cell{v, j};

  // A radio role has one holder: the click takes it from the former one.
  std::optional<unsigned> previousHolder;
  if (radioClicked && radioCell) {
    for (unsigned v = 0; v < m_VariableCount; ++v) {
      if (v == radioCell->variable || !current[v][radioCell->role]) continue;
      current[v][radioCell->role] = false;
      radioGroup(radioCell->role).setValue(v, false);
      previousHolder = v;
    }
    if (previousHolder) swapRadioRoles(current, *radioCell, *previousHolder);
  }

  bool refused = false;
  for (const RoleSet& roles : current) {
    if (std::count(roles.begin(), roles.end(), true) <= 1) continue;
    showError(this, "Error: variable cannot be classified in more than one way");
    refused = true;
  }

  if (!refused) {
    m_Classification = current;
    showFactorHint();
    return;
  }
  undo(radioClicked, radioCell, checkCell, previousHolder);
}

// Response or participant clicked on the row holding the other of the two:
// that other role moves to the row the clicked one left.
void ClassifyFrame::swapRadioRoles(std::vector<RoleSet>& current, const Cell& clicked,
                                   unsigned previousHolder) {
  for (unsigned k = 0; k < m_BoxNames.size(); ++k) {
    if (k == clicked.role || !m_IsBoxRadio[k] || !m_Classification[clicked.variable][k]) continue;
    current[clicked.variable][k] = false;
    radioGroup(k).setValue(clicked.variable, false);
    current[previousHolder][k] = true;
    radioGroup(k).setValue(previousHolder, true);
  }
}

void ClassifyFrame::undo(bool radioClicked, const std::optional<Cell>& radioCell,
                         const std::optional<Cell>& checkCell,
                         const std::optional<unsigned>& previousHolder) {
  if (radioClicked) {
    if (!radioCell) return;
    MyRadioGroup& group = radioGroup(radioCell->role);
    group.setValue(radioCell->variable, false);
    if (previousHolder) group.setValue(*previousHolder, true);
    return;
  }
  if (!checkCell) return;
  for (MyCheckBox& box : m_CheckBoxes)
    if (box.getIVariable() == checkCell->variable && box.getIBox() == checkCell->role) box.setValue(false);
}

// --- the hint for a numeric column left as a factor

void ClassifyFrame::showFactorHint() {
  if (!GetStatusBar()) return;
  if (!m_PlainStatusTaken) {
    m_PlainStatus = GetStatusBar()->GetStatusText();
    m_PlainStatusTaken = true;
  }
  const std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  const std::optional<unsigned> trials = chosenTrials();
  std::vector<std::string> hinted;
  std::size_t values = 0;
  for (unsigned v = 0; v < m_VariableCount && v < m_DistinctNumbers.size() && v < titles.size(); ++v) {
    const RoleSet& roles = m_Classification[v];
    const bool factor = std::none_of(roles.begin(), roles.end(), [](bool held) { return held; });
    if (!factor || (trials == v && ResponseKind::takesTrials(chosenKind()))) continue;
    if (!m_DistinctNumbers[v] || *m_DistinctNumbers[v] <= kFactorHintValues) continue;
    if (hinted.empty()) values = *m_DistinctNumbers[v];
    hinted.push_back(RName::columnName(titles[v]));
  }
  if (hinted.empty()) {
    SetStatusText(m_PlainStatus);
    return;
  }
  std::string text = hinted.front() + " holds only numbers (" + std::to_string(values) +
                     " values) and is a discrete factor: tick Fixed Covariate to fit it as a number";
  if (hinted.size() > 1) text += " (so do " + std::to_string(hinted.size() - 1) + " more columns)";
  SetStatusText(narrowToWx(text));
}

// --- handing over

bool ClassifyFrame::convert() {
  std::vector<std::vector<bool>> flags(m_BoxNames.size(), std::vector<bool>(m_Classification.size(), false));
  for (std::size_t v = 0; v < m_Classification.size(); ++v)
    for (std::size_t j = 0; j < m_BoxNames.size(); ++j) flags[j][v] = m_Classification[v][j];

  const unsigned iDependent = soleHolder(flags[roleIndex("Response")], 0);
  const unsigned iParticipant = soleHolder(flags[roleIndex("Participant")], 1);
  return LMMdata::Classified(iParticipant, iDependent, flags[roleIndex("Other Random")],
                             flags[roleIndex("Fixed Covariate")]);
}

void ClassifyFrame::OnNextButton(wxCommandEvent&) {
  const std::string titleProblem =
      RName::titleProblem(LMMdata::getColumnTitleVec(), LMMdata::getFirstColumnRowNames() ? 1 : 0);
  if (!titleProblem.empty()) {
    wxMessageDialog box(this, narrowToWx(titleProblem), ColumnTitleErrorTitle, wxOK | wxICON_ERROR);
    box.ShowModal();
    return;
  }
  const std::string trials = trialsProblem();
  if (!trials.empty()) {
    wxMessageDialog box(this, narrowToWx(trials), ClassificationErrorTitle, wxOK | wxICON_ERROR);
    box.ShowModal();
    return;
  }
  if (!convert() || !recordResponseKind()) {
    std::ostringstream text;
    text << "Error interpreting classifications - For help, please see the latest "
            "TroubleshootingFAQ.pdf available at "
         << PelvoxConfig::helpPageAddress;
    showError(this, text.str());
    return;
  }
  const bool keeping = m_ModelsToKeep.has_value();
  const auto models = m_ModelsToKeep.value_or(std::array<ComparisonChoices::Model, 2>{});
  Close();
  ModelFrame::openWithModels(
      models, keeping ? "The models keep every term that fits the roles" : "Please create your models");
  ChildFrames::closeParent();
}

ClassifyFrame* ClassifyFrame::openForChangingRoles(const std::array<ComparisonChoices::Model, 2>& models) {
  auto* classify = new ClassifyFrame("Classify Variables", nullptr);
  classify->m_ModelsToKeep = models;
  classify->showRecordedChoices();
  classify->CreateStatusBar();
  classify->SetStatusText("Change the roles or the response, then press Next: both models are kept");
  classify->Show(true);
  ChildFrames::setLastChild(classify);
  return classify;
}

void ClassifyFrame::setRoles(const std::vector<RoleSet>& roles) {
  for (unsigned v = 0; v < m_VariableCount && v < roles.size(); ++v) {
    for (MyRadioGroup& group : m_RadioGroups) group.setValue(v, roles[v][group.m_IBox]);
    for (MyCheckBox& box : m_CheckBoxes)
      if (box.getIVariable() == v) box.setValue(roles[v][box.getIBox()]);
  }
  m_Classification = readControls();
}

void ClassifyFrame::showRecordedChoices() {
  std::vector<RoleSet> roles(m_VariableCount, RoleSet{});
  const std::vector<bool> random = LMMdata::getRandom();
  for (unsigned v = 0; v < m_VariableCount; ++v) {
    roles[v][roleIndex("Response")] = v == LMMdata::getDependent();
    roles[v][roleIndex("Participant")] = v == LMMdata::getParticipant();
    roles[v][roleIndex("Other Random")] = v < random.size() && random[v] && v != LMMdata::getParticipant();
    roles[v][roleIndex("Fixed Covariate")] = v < LMMdata::m_iContinuous.size() && LMMdata::m_iContinuous[v];
  }
  setRoles(roles);
  if (!m_KindChoice) return;
  const auto& kinds = ResponseKind::kinds();
  const auto& links = ResponseKind::links();
  m_KindChoice->SetSelection(
      static_cast<int>(std::find(kinds.begin(), kinds.end(), LMMdata::getResponseKind()) - kinds.begin()));
  m_LinkChoice->SetSelection(
      static_cast<int>(std::find(links.begin(), links.end(), LMMdata::getLink()) - links.begin()));
  listTrialsColumns();
  const std::optional<unsigned> trials = LMMdata::getTrials();
  const auto listed =
      std::find(m_TrialsColumns.begin(), m_TrialsColumns.end(), trials.value_or(m_VariableCount));
  if (listed != m_TrialsColumns.end())
    m_TrialsChoice->SetSelection(static_cast<int>(listed - m_TrialsColumns.begin()));
  showKindOptions();
}

wxBEGIN_EVENT_TABLE(ClassifyFrame, wxFrame)
  EVT_MENU(wxID_EXIT, ClassifyFrame::OnQuit)
  EVT_MENU(wxID_ABOUT, ClassifyFrame::OnAbout)
  EVT_MENU(CommandId::MiniReview, ClassifyFrame::OnMiniReview)
  EVT_RADIOBUTTON(CommandId::ClassifyRadioButton, ClassifyFrame::OnBox)
  EVT_CHECKBOX(CommandId::ClassifyCheckBox, ClassifyFrame::OnBox)
  EVT_BUTTON(CommandId::ClassifyNext, ClassifyFrame::OnNextButton)
  EVT_CHOICE(CommandId::ClassifyResponseKind, ClassifyFrame::OnResponseKind)
  EVT_UPDATE_UI(CommandId::ClassifyTrials, ClassifyFrame::OnTrialsUpdateUI)
  EVT_CHOICE(CommandId::ClassifyLink, ClassifyFrame::OnLink)
  EVT_UPDATE_UI(CommandId::ClassifyEvent, ClassifyFrame::OnEventUpdateUI)
wxEND_EVENT_TABLE()
