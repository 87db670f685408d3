#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/ComparisonChoices.h"
#include "data/ResponseKind.h"

// The Classify window: one row per column, four roles.
class ClassifyFrame : public wxFrame {
 public:
  // Flag j set: the variable holds role j (0 response, 1 participant,
  // 2 other random, 3 fixed covariate).
  using RoleSet = std::array<bool, 4>;

  class MyRadioGroup {
   public:
    class MyRadioButton {
     public:
      // `off` is the button's hidden partner where the toolkit cannot
      // deselect a lone radio button itself (wxGTK before 3.2.3).
      void set(wxRadioButton* button, wxRadioButton* off = nullptr);
      bool getValue() const;
      void setValue(bool value);

      wxRadioButton* m_Button = nullptr;  // not owned
      wxRadioButton* m_Off = nullptr;     // not owned; selected means "not selected"
    };

    MyRadioGroup() = default;
    explicit MyRadioGroup(unsigned iBox);
    void setNext(wxRadioButton* button, wxRadioButton* off = nullptr);
    bool getValue(unsigned v) const;
    void setValue(unsigned v, bool value);

    std::vector<MyRadioButton> m_Buttons;
    unsigned m_IBox = 0;
  };

  class MyCheckBox {
   public:
    void set(wxCheckBox* checkBox, unsigned iBox, unsigned iVariable);
    bool getValue() const;
    void setValue(bool value);
    unsigned getIBox() const;
    unsigned getIVariable() const;

    wxCheckBox* m_CheckBox = nullptr;  // not owned
    unsigned m_IBox = 0;
    unsigned m_IVariable = 0;
  };

  ClassifyFrame(const wxString& title, wxFrame* parent);

  // The Classify window of the file in the data store, its roles, kind, link
  // and trials as recorded; its Next opens a Model Creation window that keeps
  // every term of `models` that still fits the roles. A window of its own:
  // closing the Model Creation window leaves it open.
  static ClassifyFrame* openForChangingRoles(const std::array<ComparisonChoices::Model, 2>& models);

  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMiniReview(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnBox(wxCommandEvent& event);
  void OnNextButton(wxCommandEvent& event);
  void check(bool radioClicked);
  bool convert();

  static const std::vector<std::string> m_BoxNames;
  // The roles' box labels: each name with the letter Alt reaches it by.
  static const std::vector<std::string> m_BoxLabels;
  static const std::vector<bool> m_IsBoxRadio;

  wxPanel* m_Panel = nullptr;  // not owned; holds every control
  // Not owned: the role table, one row per column, scrolling within the
  // window when it is taller than the screen allows.
  wxScrolledWindow* m_Rows = nullptr;
  unsigned m_VariableCount = 0;
  std::vector<RoleSet> m_Classification;
  std::vector<MyRadioGroup> m_RadioGroups;
  std::vector<MyCheckBox> m_CheckBoxes;

  // Below the roles: what the response holds ("Response:"), and for the two
  // binomial kinds the link and (successes out of trials) the trials column.
  // Not owned; null in a window without columns.
  wxChoice* m_KindChoice = nullptr;
  wxChoice* m_LinkChoice = nullptr;
  wxChoice* m_TrialsChoice = nullptr;
  wxStaticText* m_TrialsLabel = nullptr;
  wxWindow* m_KindOptions = nullptr;  // the line of the link and the trials
  // The column of each item of m_TrialsChoice: every column but the response.
  std::vector<unsigned> m_TrialsColumns;
  // For two outcomes, on the same line: the response's two values, read
  // from the file, to choose the one counted as 1 (the event). Not owned.
  wxChoice* m_EventChoice = nullptr;
  wxStaticText* m_EventLabel = nullptr;
  // The values m_EventChoice lists (UTF-8), and the column they were read from.
  std::vector<std::string> m_EventValues;
  std::optional<unsigned> m_EventColumn;

  // The choices below the roles as the controls show them.
  ResponseKind::Kind chosenKind() const;
  ResponseKind::Link chosenLink() const;
  std::optional<unsigned> chosenTrials() const;
  // The value counted as 1; empty when the response's values could not be
  // offered (the script then takes its own rule).
  std::string chosenEvent() const;

 private:
  // One cell of the role table: variable v, role j.
  struct Cell {
    unsigned variable = 0;
    unsigned role = 0;
  };

  // The role table's whole size, and the controls below it with their
  // places when it is shown whole.
  wxSize m_RowsSize;
  std::vector<std::pair<wxWindow*, wxPoint>> m_BelowRows;
  // Shows as many rows as the screen's work area leaves room for, at least
  // three, and places the window within that area.
  void fitRowsToScreen();
  int fewestRowsHeight() const;
  // Shows the role table `height` high, the controls below it moved up.
  void placeRows(int height);
  wxSize clientFor(int height);
  void OnSize(wxSizeEvent& event);

  // Adds role j's box at (x, top of boxes), as wide as its label and a gap,
  // with the given height; returns that width.
  int addRoleBox(unsigned j, int x, int height);
  MyRadioGroup& radioGroup(unsigned j);
  // Adds a radio button of role j for the row at `place` to its group.
  void addRadioButton(unsigned j, const wxPoint& place);
  // The roles as the controls show them now.
  std::vector<RoleSet> readControls() const;
  // After a radio click on `clicked`, whose role was taken from
  // `previousHolder`: a radio role the clicked row held goes to that row.
  void swapRadioRoles(std::vector<RoleSet>& current, const Cell& clicked, unsigned previousHolder);
  // Puts the controls back to the last accepted classification.
  void undo(bool radioClicked, const std::optional<Cell>& radioCell, const std::optional<Cell>& checkCell,
            const std::optional<unsigned>& previousHolder);

  // The response line below the roles: line one at `top` (left of Next, up
  // to `nextLeft`), the kind's options at `optionsTop`; the choices line up
  // with the roles' boxes at `gridLeft`.
  void addResponseLine(int gridLeft, int top, int nextLeft, int optionsTop);
  void OnResponseKind(wxCommandEvent& event);
  // Shows the link and the trials column where the chosen kind takes them.
  void showKindOptions();
  // Lists every column but the accepted response as trials, keeping the
  // chosen column where it is still listed.
  void listTrialsColumns();
  void OnTrialsUpdateUI(wxUpdateUIEvent& event);
  // The kinds' labels follow the chosen link ("Two outcomes (probit)").
  void OnLink(wxCommandEvent& event);
  void labelKinds();
  // Lists the accepted response's values for the event, the default chosen
  // (ColumnValues::defaultEvent); the list stays empty unless the file
  // holds exactly two.
  void listEventValues();
  // The list follows the response while the kind is two outcomes.
  void OnEventUpdateUI(wxUpdateUIEvent& event);
  unsigned acceptedResponse() const;
  // Why the chosen trials column cannot be taken, for the user; empty when it can.
  std::string trialsProblem() const;
  // Records the chosen kind, link and trials into the store after convert().
  bool recordResponseKind();
  // Sets the controls to the roles, kind, link and trials in the store.
  void showRecordedChoices();
  void setRoles(const std::vector<RoleSet>& roles);

  // The status line with, for a column of numbers that has no role (a
  // discrete factor) and more than kFactorHintValues values, a hint to tick
  // it as a covariate; the status text as first set otherwise.
  void showFactorHint();
  static constexpr std::size_t kFactorHintValues = 5;
  std::vector<std::optional<std::size_t>> m_DistinctNumbers;  // per column, read once
  wxString m_PlainStatus;
  bool m_PlainStatusTaken = false;

  // The models the Model Creation window had when this window was opened
  // to change the roles; none for a newly read file.
  std::optional<std::array<ComparisonChoices::Model, 2>> m_ModelsToKeep;

  wxDECLARE_EVENT_TABLE();
};
