// The Model Creation window's models as choices by column title: read from
// the menus, ticked again in a new window, and the File menu's way back to
// the roles, to another file and to an earlier comparison.
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <algorithm>

#include "app/ChildFrames.h"
#include "app/OpenComparison.h"
#include "app/PelvoxApp.h"
#include "app/SelectFrame.h"
#include "app/WxText.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#include "data/Txt.h"
#include "model/ModelFrame.h"

namespace {

using Structure = ComparisonChoices::RandomStructure;

ComparisonChoices::Term titlesOf(const ModelTerm& term) {
  // An index past the last title becomes an empty title instead of being skipped, so the named
  // term keeps as many parts as the original.
  const std::vector<std::string>& titles = LMMdata::m_ColumnTitleVec;
  ComparisonChoices::Term named;
  for (unsigned column : term.m_Variables) named.push_back(column < titles.size() ? titles[column] : "");
  return named;
}

// The columns of a term named by its titles; empty when a title is not a column.
std::vector<unsigned> columnsOf(const ComparisonChoices::Term& term) {
  const std::vector<std::string>& titles = LMMdata::m_ColumnTitleVec;
  std::vector<unsigned> columns;
  for (const std::string& title : term) {
    const auto found = std::find(titles.begin(), titles.end(), title);
    // One unknown title empties the whole result, and applyFixed and applySlope take empty as "no
    // match". Matching the remaining columns would tick a different, smaller term.
    if (found == titles.end()) return {};
    columns.push_back(static_cast<unsigned>(found - titles.begin()));
  }
  // Sorting makes the order of the titles irrelevant: with titles {subj, cond, time}, the term
  // {time, cond} gives {2, 1} and then {1, 2}. The callers compare this directly with m_Variables,
  // so a menu term matches only if its columns are in ascending order.
  std::sort(columns.begin(), columns.end());
  return columns;
}

std::string termText(const ComparisonChoices::Term& term) {
  std::string text;
  for (std::size_t i = 0; i < term.size(); ++i) text += (i ? ":" : "") + RName::columnName(term[i]);
  return text;
}

std::string modelLetter(std::size_t model) { return model == 0 ? "A" : "B"; }

// Whether the part puts a term into the formula (see ModelFrame::chosenTerms).
bool addsTerm(const ComparisonChoices::RandomPart& part) {
  // A factor with correlated slopes but none ticked, the state addTerms starts with, adds nothing,
  // so applyModels does not report its loss.
  return part.structure == Structure::Intercept || !part.slopes.empty();
}

std::string droppedText(const std::vector<std::string>& dropped) {
  std::string text = "Not every term of the models fits the roles now, so these were left out:";
  for (const std::string& term : dropped) text += Txt::endl + "  " + term;
  return text;
}

}  // namespace

// Unlike chosenTerms, this keeps every random factor and its ticked slopes, even those that
// Intercept only hides or that add no term, so a new window can show the same ticks again.
ComparisonChoices::Model ModelFrame::chosenModel(std::size_t model) const {
  ComparisonChoices::Model chosen;
  const auto termOf = [this](std::int32_t id) {
    const auto found = m_IdToTerm.find(id);
    return found == m_IdToTerm.end() ? ComparisonChoices::Term{} : titlesOf(found->second);
  };
  // Fixed terms are read from m_Checked, but slopes further down from the menu itself; applyFixed
  // and applySlope differ for the same reason.
  for (const TermInfoForMenu& item : m_TermInfo[model])
    if (!item.m_Info.m_IsRandom && item.m_Checked) chosen.fixed.push_back(termOf(item.m_ID));
  for (const randomStyle::termInfo& factor : m_RandomStyles[model].m_Factors) {
    ComparisonChoices::RandomPart part{factor.m_Name, factor.m_Structure, {}};
    for (const TermInfoForMenu& item : m_TermInfo[model])
      if (item.m_Info.m_IsRandom && item.m_Info.m_Factor == factor.m_Name &&
          item.m_Menu->IsChecked(item.m_ID))
        part.slopes.push_back(termOf(item.m_ID));
    chosen.random.push_back(part);
  }
  return chosen;
}

void ModelFrame::recordModels() const {
  // m_RandomStyles is static and belongs to the window that last ran addTerms. An older window
  // would mix its own fixed terms with the newer one's factors, so it records nothing.
  if (m_TermInfo.size() < 2 || randomStyle::m_Parent != this) return;
  LMMdata::m_ChosenModels = {chosenModel(0), chosenModel(1)};
}

bool ModelFrame::applyFixed(std::size_t model, const ComparisonChoices::Term& term) {
  const std::vector<unsigned> columns = columnsOf(term);
  for (TermInfoForMenu& item : m_TermInfo[model]) {
    // The empty test comes before the lookup, so a term with an unknown title never matches, not
    // even an item without columns.
    if (item.m_Info.m_IsRandom || columns.empty() || m_IdToTerm[item.m_ID].m_Variables != columns) continue;
    item.m_Menu->Check(item.m_ID, true);
    // wxMenu::Check sends no menu event, so the item has to be brought up to date here: the
    // formulas read m_Checked for fixed terms, not the menu.
    item.set();
    return true;
  }
  return false;
}

bool ModelFrame::applySlope(std::size_t model, const std::string& factor,
                            const ComparisonChoices::Term& term) {
  const std::vector<unsigned> columns = columnsOf(term);
  for (TermInfoForMenu& item : m_TermInfo[model]) {
    if (!item.m_Info.m_IsRandom || item.m_Info.m_Factor != factor || columns.empty() ||
        m_IdToTerm[item.m_ID].m_Variables != columns)
      continue;
    // The tick alone is enough for a slope, since chosenModel and chosenTerms ask the menu for it.
    item.m_Menu->Check(item.m_ID, true);
    return true;
  }
  return false;
}

// Returns false only when the factor is no longer offered, and then leaves its slopes unreported;
// applyModels adds one line for the whole factor. Slopes missing from a factor that is offered go
// into `dropped` here.
bool ModelFrame::applyRandomPart(std::size_t model, const ComparisonChoices::RandomPart& part,
                                 std::vector<std::string>& dropped) {
  std::vector<randomStyle::termInfo>& factors = m_RandomStyles[model].m_Factors;
  const auto factor = std::find_if(factors.begin(), factors.end(), [&part](const randomStyle::termInfo& f) {
    return f.m_Name == part.factor;
  });
  if (factor == factors.end()) return false;
  // Uncorrelated slopes leave both items unticked, the same state that randomStyle::update reads
  // as uncorrelated. m_Structure is set by hand because Check does not trigger that handler.
  factor->m_FactorMenu->Check(factor->m_InterceptID, part.structure == Structure::Intercept);
  factor->m_FactorMenu->Check(factor->m_CorrelatedID, part.structure == Structure::CorrelatedSlopes);
  factor->m_Structure = part.structure;
  for (const ComparisonChoices::Term& slope : part.slopes)
    if (!applySlope(model, part.factor, slope))
      dropped.push_back("model " + modelLetter(model) + ": slope of " + termText(slope) + " by " +
                        RName::columnName(part.factor));
  return true;
}

// Fixed terms and slopes are only ticked, never unticked, so they add to what the window already
// shows; a random factor's structure is replaced.
std::vector<std::string> ModelFrame::applyModels(const std::array<ComparisonChoices::Model, 2>& models) {
  std::vector<std::string> dropped;
  for (std::size_t model = 0; model < models.size() && model < m_TermInfo.size(); ++model) {
    for (const ComparisonChoices::Term& term : models[model].fixed)
      if (!applyFixed(model, term))
        dropped.push_back("model " + modelLetter(model) + ": fixed term " + termText(term));
    for (const ComparisonChoices::RandomPart& part : models[model].random)
      if (!applyRandomPart(model, part, dropped) && addsTerm(part))
        dropped.push_back("model " + modelLetter(model) + ": random effects by " +
                          RName::columnName(part.factor) + " (no longer a random factor)");
  }
  // Refreshed once after both models are ticked, which also records the result in the data store
  // through recordModels.
  updateModelStaticText();
  return dropped;
}

ModelFrame* ModelFrame::openWithModels(const std::array<ComparisonChoices::Model, 2>& models,
                                       const std::string& statusText) {
  // The constructor has to come first, because applyModels can tick only items that already exist
  // in the menus.
  auto* frame = new ModelFrame();
  frame->CreateStatusBar();
  const std::vector<std::string> dropped = frame->applyModels(models);
  // With two terms dropped the status text ends in " (2 term(s) left out)"; the box further down
  // names them.
  frame->SetStatusText(narrowToWx(dropped.empty() ? statusText
                                                  : statusText + " (" + std::to_string(dropped.size()) +
                                                        " term(s) left out)"));
  frame->Show();
  // The new window is shown before the others close, so the application is not left without a
  // window in between.
  closeAllBut(frame);
  // ShowModal blocks until the box is dismissed, so it waits until the window is visible and the
  // outdated ones have been told to close.
  if (!dropped.empty()) {
    wxMessageDialog box(frame, narrowToWx(droppedText(dropped)), "Terms left out", wxOK | wxICON_INFORMATION);
    box.ShowModal();
  }
  return frame;
}

// A null `keep` closes every Model Creation window. Windows of other types fail the cast and stay
// open.
void ModelFrame::closeAllBut(const ModelFrame* keep) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* other = dynamic_cast<ModelFrame*>(window);
    // The forced close cannot be vetoed; a window already on its way out is not closed twice.
    if (other && other != keep && !other->IsBeingDeleted()) other->Close(true);
  }
}

void ModelFrame::OnChangeRoles(wxCommandEvent&) {
  // An open roles window is brought to the front, so that no second one competes with it.
  if (ClassifyFrame* open = ChildFrames::getLastChild()) {
    open->Raise();
    return;
  }
  // m_ChosenModels is current here because every formula update of the active window records both
  // models.
  ClassifyFrame::openForChangingRoles(LMMdata::m_ChosenModels);
}

void ModelFrame::OnOpenDataFile(wxCommandEvent&) {
  // As with the roles, an existing file window is raised and no second one is opened.
  if (SelectFrame* select = ChildFrames::m_Select) {
    select->Raise();
    return;
  }
  PelvoxApp::openSelectWindow();
}

void ModelFrame::OnOpenComparison(wxCommandEvent&) { OpenComparison::askAndOpen(this); }
