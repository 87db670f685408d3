#pragma once

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ComparisonChoices.h"
#include "model/Create.h"
#include "model/ModelPair.h"
#include "model/TermInfo.h"
#include "platform/PreparedR.h"

// The Model Creation window: builds model A and model B from popup menus and
// shows their formulas. From the moment it opens it is the main window.
//
// Sources: model/ModelFrame.cpp (window, fixed-effects menus), model/
// ModelFrameRandom.cpp (random-effects menus and formulas), rrun/
// ModelFrameRunOptions.cpp (run options), results/ModelFrameCompare.cpp
// (Compare Models and Results windows).
class ModelFrame : public wxFrame {
 public:
  enum CompareModel { ModelAFixed = 1, ModelARandom = 2, ModelBFixed = 3, ModelBRandom = 4 };

  // One check item of a term menu.
  class TermInfoForMenu {
   public:
    TermInfoForMenu(wxMenu* menu, int id, unsigned level, std::string termName, bool isRandom,
                    std::string factor);
    int getID() const;
    bool set();
    bool isChecked() const;

    TermInfo m_Info;
    std::int32_t m_ID;
    bool m_Checked;
    wxMenu* m_Menu;  // not owned
  };

  // Predicate: the item with this identifier.
  class isEvent {
   public:
    explicit isEvent(int id) : m_ID(id) {}
    bool operator()(const TermInfoForMenu& item) const { return item.m_ID == m_ID; }
    std::int32_t m_ID;
  };

  // The random-effects state of one model.
  class randomStyle {
   public:
    // One random factor in one model.
    struct termInfo {
      std::string m_Name;
      unsigned m_Column;
      std::int32_t m_InterceptID;
      std::int32_t m_CorrelatedID;
      wxMenu* m_SlopesMenu;  // not owned
      wxMenu* m_FactorMenu;  // not owned
      // Intercept or slopes, as its two check items say (never None).
      ModelPair::Random m_Structure;
    };

    randomStyle();
    void addTerms(ModelFrame* window, bool isModelB);
    static void update(wxCommandEvent& event);
    // Whether the model has a random-effects term as the menus show it.
    bool any() const;

    static ModelFrame* m_Parent;  // not owned

    bool m_IsModelB;
    std::vector<termInfo> m_Factors;
  };

  class ErrorRFrame;  // results/ErrorRFrame.h

  ModelFrame();
  ~ModelFrame() override;

  // A new Model Creation window for the roles in the data store, shown, with
  // every term of `models` whose columns still have a role that allows it;
  // the status bar and, when terms were dropped, a box say which were.
  static ModelFrame* openWithModels(const std::array<ComparisonChoices::Model, 2>& models,
                                    const std::string& statusText);
  // Closes every Model Creation window but `keep` (they show another file
  // or other roles).
  static void closeAllBut(const ModelFrame* keep);

  // Model A (0) or B (1) as the menus show it, by column title.
  ComparisonChoices::Model chosenModel(std::size_t model) const;
  // Ticks the terms of both models that this window offers; returns, for
  // the user, each term it could not tick ("model A: fixed term cov").
  std::vector<std::string> applyModels(const std::array<ComparisonChoices::Model, 2>& models);

  // Makes an R ready in the background for the next comparison, when the R
  // location is known, unless one that fits the current run options is
  // ready already; a prepared R that no longer fits is ended.
  void prepareR();
  PreparedR* preparedR() const { return m_PreparedR.get(); }

  // The panel that holds every control, and its sizer: at its top the room
  // of the controls the window places itself (buttons and formulas); what
  // is added below them goes into this sizer, followed by fitToContent().
  wxPanel* controlsPanel() const { return m_Panel; }
  wxBoxSizer* mainSizer() const { return m_MainSizer; }
  // Grows the window, up to its screen's right edge, until the controls and
  // the formulas fit; never shrinks it.
  void fitToContent();

  void addFixed(wxMenu* menu, CompareModel model, std::string factor);
  static int CompareModelToInt(CompareModel model);
  void UpdateTermInfo(CompareModel model, int id);
  // Both models as the menus show them: what the window's lines, the
  // script and the choices are made of.
  ModelPair chosenModels() const;
  // Both models' right-hand sides as the window shows them.
  std::vector<std::string> printModels() const;
  void updateModelStaticText();
  void newResultsFrame();

  void OnQuit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMiniReview(wxCommandEvent& event);
  void OnModelButton(wxCommandEvent& event);
  void OnMenuFixed(wxCommandEvent& event);
  void OnOffline(wxCommandEvent& event);
  void OnAdvanced(wxCommandEvent& event);
  void OnSmallSample(wxCommandEvent& event);
  void OnBootstrapSimulations(wxCommandEvent& event);
  void OnGoButton(wxCommandEvent& event);
  void OnChangeRoles(wxCommandEvent& event);
  void OnOpenDataFile(wxCommandEvent& event);
  void OnOpenComparison(wxCommandEvent& event);
  void OnClusterBootstrap(wxCommandEvent& event);
  void OnOpenClusterResult(wxCommandEvent& event);
  // Shows the merged result of the cluster folder `folder` in a Results
  // window, its files copied beside the data file; a box says why when it
  // cannot.
  void openClusterResult(const std::string& folder);
  // The running comparison's bootstrap written as a cluster folder, as the
  // progress strip offers it; says how to go on. True when written.
  bool writeClusterFolderOfRun();

  // The next identifier for a run-time menu item: m_NextID + 1, skipping the
  // toolkit's reserved range; stores and returns it. wxID_NONE once the
  // identifiers the toolkit accepts are used up.
  static int nextMenuId();
  // The highest interaction level the term menus offer (-1: none).
  int offeredTopLevel() const;
  // Whether the term menus offer every level of the fixed variables; when
  // not, each term menu ends with a line that says so.
  bool allTermsOffered() const;

  static std::int32_t m_NextID;
  static wxMenu* m_fileMenu;  // not owned
  static std::vector<randomStyle> m_RandomStyles;
  // Folder offered when no R location is known ("C:\Program Files\R\R-3.1.2"
  // on Windows, Debian's R home elsewhere); tests point it elsewhere.
  static std::string m_GuessedRDirectory;

  wxStaticText* m_ModelAText = nullptr;  // not owned
  wxStaticText* m_ModelBText = nullptr;  // not owned
  std::vector<wxMenu*> m_FixedMenus;     // popups, owned through m_PopupOwners
  std::vector<wxMenu*> m_RandomMenus;
  TermTable m_Terms;
  std::map<std::int32_t, CompareModel> m_IdToModel;
  std::vector<std::vector<TermInfoForMenu>> m_TermInfo;
  // The term of every term item (fixed or slope), by identifier.
  std::map<std::int32_t, ModelTerm> m_IdToTerm;

 private:
  void buildMenuBar();
  // Both models when they can be compared; otherwise a box says why, and
  // none.
  std::optional<ModelPair> comparableModels();
  // One model's terms as its menus show them: the ticked fixed terms, and
  // each random factor that enters it.
  ModelPair::Model chosenTerms(std::size_t model) const;
  // Records both models in the data store for the choices file.
  void recordModels() const;
  bool applyFixed(std::size_t model, const ComparisonChoices::Term& term);
  bool applySlope(std::size_t model, const std::string& factor, const ComparisonChoices::Term& term);
  bool applyRandomPart(std::size_t model, const ComparisonChoices::RandomPart& part,
                       std::vector<std::string>& dropped);
  void buildControls();
  // Pops up the menu of a CompareModel value at its button's position, and
  // again after every choice that asks for it (m_ReopenModel).
  void popUpMenu(int model);
  bool showPopup(int model);
  void reopenWhenIdle(wxIdleEvent& event);
  int m_ReopenModel = 0;       // the CompareModel whose menu opens again, or 0
  int m_MenuAwaitingIdle = 0;  // the CompareModel whose menu opens when idle, or 0
  int m_RetryModel = 0;        // the CompareModel whose popup is tried again
  int m_PopupRetries = 0;
  wxTimer m_RetryTimer;
  std::vector<std::unique_ptr<wxMenu>> m_PopupOwners;
  wxPanel* m_Panel = nullptr;               // not owned
  wxBoxSizer* m_MainSizer = nullptr;        // owned by m_Panel
  wxSizerItem* m_PlacedControls = nullptr;  // the spacer the placed controls take up
  // The R the next Compare Models hands its script to; ended with the window.
  std::unique_ptr<PreparedR> m_PreparedR;
  wxDECLARE_EVENT_TABLE();
};
