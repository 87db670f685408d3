/*
 * Builds the random-effects popup of each model and turns the ticks of all term menus into the
 * formulas the window shows. Every random factor gets a submenu with two structure items and its
 * slopes. A click on a structure item updates the stored structure, then the ticks are gathered
 * into a pair of models, written out as right-hand sides and put into the two labels. The factor
 * list and the parent pointer are static, so they describe the window whose menus were built last.
 */
#include <wx/menu.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "data/ResponseKind.h"
#include "model/MenuText.h"
#include "model/ModelFrame.h"

namespace {

// A column as the window's formulas name it.
std::string columnCode(unsigned column) {
  const std::vector<std::string>& titles = LMMdata::m_ColumnTitleVec;
  return column < titles.size() ? RName::code(titles[column]) : std::string();
}

// A model's line as the window shows it: the formula's right-hand side for a
// measurement, else the glmer call with the response (and trials) and family.
std::string shownModel(const std::string& rightHandSide) {
  const std::optional<unsigned> trials = LMMdata::getTrials();
  return ResponseKind::shownModel(LMMdata::getResponseKind(), LMMdata::getLink(),
                                  columnCode(LMMdata::getDependent()),
                                  trials ? columnCode(*trials) : std::string(), rightHandSide);
}

// The column of a random factor's title.
unsigned columnOf(const std::string& title) {
  const std::vector<std::string>& titles = LMMdata::m_ColumnTitleVec;
  // An absent title gives titles.size(), an index for which columnCode returns an empty string.
  return static_cast<unsigned>(std::find(titles.begin(), titles.end(), title) - titles.begin());
}

}  // namespace

ModelFrame::randomStyle::randomStyle() : m_IsModelB(false) {}

void ModelFrame::randomStyle::addTerms(ModelFrame* window, bool isModelB) {
  m_IsModelB = isModelB;
  m_Parent = window;
  // A window built after another starts afresh: no factor of the old one.
  m_Factors.clear();
  // The window owns only this top menu; the submenus appended below belong to their parent menu
  // and go with it. The pointers kept in m_Factors are valid just as long.
  window->m_PopupOwners.push_back(std::make_unique<wxMenu>("Random-effects"));
  wxMenu* randomMenu = window->m_PopupOwners.back().get();
  window->m_RandomMenus.push_back(randomMenu);

  for (const std::string& name : LMMdata::getRandomString()) {
    const int interceptId = nextMenuId();
    const int correlatedId = nextMenuId();
    // Once the identifiers run out, this factor and those after it are not offered. Leaving before
    // the submenu is created means nothing has to be freed.
    if (correlatedId == wxID_NONE) break;
    auto* factorMenu = new wxMenu(MenuText::label(RName::columnName(name)));

    factorMenu->AppendCheckItem(interceptId, "&Intercept only", "");
    factorMenu->Check(interceptId, false);
    window->Bind(wxEVT_MENU, &randomStyle::update, interceptId);

    factorMenu->AppendCheckItem(correlatedId, "&Correlated slopes?", "");
    // This tick has to agree with the CorrelatedSlopes stored in m_Factors below, since no event
    // runs to align them.
    factorMenu->Check(correlatedId, true);
    window->Bind(wxEVT_MENU, &randomStyle::update, correlatedId);

    auto* slopesMenu = new wxMenu("slopes");
    window->addFixed(slopesMenu, isModelB ? ModelBRandom : ModelARandom, name);
    factorMenu->Append(wxID_ANY, "&slopes", slopesMenu, "");

    m_Factors.push_back({name, columnOf(name), interceptId, correlatedId, slopesMenu, factorMenu,
                         ModelPair::Random::CorrelatedSlopes});
    randomMenu->Append(wxID_ANY, MenuText::label(RName::columnName(name)), factorMenu, "");
  }
}

// The toolkit has already toggled the clicked item, so IsChecked gives its new state. Ticking one
// item unticks the other, but both may be off: clicking the initially ticked "Correlated slopes?"
// leaves none ticked and means uncorrelated slopes; clicking "Intercept only" next gives
// Intercept.
void ModelFrame::randomStyle::update(wxCommandEvent& event) {
  const int id = event.GetId();
  for (randomStyle& style : m_RandomStyles) {
    for (termInfo& factor : style.m_Factors) {
      wxMenu* menu = factor.m_FactorMenu;
      if (id == factor.m_InterceptID && menu->IsChecked(id)) {
        factor.m_Structure = ModelPair::Random::Intercept;
        menu->Check(factor.m_CorrelatedID, false);
      } else if (id == factor.m_CorrelatedID && menu->IsChecked(id)) {
        factor.m_Structure = ModelPair::Random::CorrelatedSlopes;
        menu->Check(factor.m_InterceptID, false);
      }
      if (!menu->IsChecked(factor.m_InterceptID) && !menu->IsChecked(factor.m_CorrelatedID))
        factor.m_Structure = ModelPair::Random::UncorrelatedSlopes;
    }
  }
  if (m_Parent) m_Parent->updateModelStaticText();
}

bool ModelFrame::randomStyle::any() const {
  return m_Parent && m_Parent->chosenTerms(m_IsModelB ? 1 : 0).hasRandomEffects();
}

ModelPair::Model ModelFrame::chosenTerms(std::size_t model) const {
  ModelPair::Model terms;
  // Every item of the term menus needs an entry in m_IdToTerm, as at() throws for an unknown
  // identifier.
  const auto termOf = [this](std::int32_t id) { return m_IdToTerm.at(id); };
  for (const TermInfoForMenu& item : m_TermInfo[model])
    if (!item.m_Info.m_IsRandom && item.m_Checked) terms.fixed.push_back(termOf(item.m_ID));
  for (const randomStyle::termInfo& factor : m_RandomStyles[model].m_Factors) {
    ModelPair::RandomPart part{factor.m_Column, factor.m_Structure, {}};
    // Intercept only hides the ticked slopes; slopes enter only when ticked.
    if (part.structure != ModelPair::Random::Intercept)
      for (const TermInfoForMenu& item : m_TermInfo[model])
        if (item.m_Info.m_IsRandom && item.m_Info.m_Factor == factor.m_Name &&
            item.m_Menu->IsChecked(item.m_ID))
          part.slopes.push_back(termOf(item.m_ID));
    // A slopes structure without a ticked slope leaves the factor out altogether, its intercept
    // included; an intercept alone enters only through "Intercept only".
    const bool enters = part.structure == ModelPair::Random::Intercept ||
                        (part.structure != ModelPair::Random::None && !part.slopes.empty());
    if (enters) terms.random.push_back(part);
  }
  return terms;
}

ModelPair ModelFrame::chosenModels() const {
  // Until the term lists of both models exist, the pair is empty and chosenTerms is not asked for
  // an index out of range.
  if (m_TermInfo.size() < 2) return {};
  return {{chosenTerms(0), chosenTerms(1)}};
}

std::vector<std::string> ModelFrame::printModels() const { return chosenModels().rightHandSides(columnCode); }

void ModelFrame::updateModelStaticText() {
  const std::vector<std::string> formulas = printModels();
  // SetLabelText shows an ampersand in a column name literally, where SetLabel would take it as a
  // mnemonic.
  m_ModelAText->SetLabelText("Model A is : " + narrowToWx(shownModel(formulas[0])));
  m_ModelBText->SetLabelText("Model B is : " + narrowToWx(shownModel(formulas[1])));
  recordModels();
  // Comes last because the size needed depends on the new labels.
  fitToContent();
}
