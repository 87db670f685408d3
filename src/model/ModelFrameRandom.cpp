#include <wx/menu.h>

#include <optional>
#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "model/MenuText.h"
#include "model/ModelFrame.h"
#include "data/RName.h"

namespace {

// A model's line as the window shows it: the formula's right-hand side for a
// measurement, else the glmer call with the response (and trials) and family.
std::string shownModel(const std::string& rightHandSide) {
  const std::vector<std::string> titles = LMMdata::getColumnTitleVec();
  const auto code = [&titles](unsigned column) {
    return column < titles.size() ? RName::code(titles[column]) : std::string();
  };
  const std::optional<unsigned> trials = LMMdata::getTrials();
  return ResponseKind::shownModel(LMMdata::getResponseKind(), LMMdata::getLink(),
                                  code(LMMdata::getDependent()), trials ? code(*trials) : std::string(),
                                  rightHandSide);
}

}  // namespace

ModelFrame::randomStyle::randomStyle() : m_Any(false), m_IsModelB(false) {}

void ModelFrame::randomStyle::addTerms(ModelFrame* window, bool isModelB) {
  m_IsModelB = isModelB;
  m_Parent = window;
  // A window built after another starts afresh: no factor of the old one.
  m_Factors.clear();
  m_Any = false;
  window->m_PopupOwners.push_back(std::make_unique<wxMenu>("Random-effects"));
  wxMenu* randomMenu = window->m_PopupOwners.back().get();
  window->m_RandomMenus.push_back(randomMenu);

  for (const std::string& name : LMMdata::getRandomString()) {
    const int interceptId = nextMenuId();
    const int correlatedId = nextMenuId();
    if (correlatedId == wxID_NONE) break;
    auto* factorMenu = new wxMenu(MenuText::label(RName::columnName(name)));

    factorMenu->AppendCheckItem(interceptId, "&Intercept only", "");
    factorMenu->Check(interceptId, false);
    window->Bind(wxEVT_MENU, &randomStyle::update, interceptId);

    factorMenu->AppendCheckItem(correlatedId, "&Correlated slopes?", "");
    factorMenu->Check(correlatedId, true);
    window->Bind(wxEVT_MENU, &randomStyle::update, correlatedId);

    auto* slopesMenu = new wxMenu("slopes");
    window->addFixed(slopesMenu, isModelB ? ModelBRandom : ModelARandom, name);
    factorMenu->Append(wxID_ANY, "&slopes", slopesMenu, "");

    m_Factors.push_back({name, interceptId, correlatedId, slopesMenu, factorMenu, CorrelatedSlope});
    randomMenu->Append(wxID_ANY, MenuText::label(RName::columnName(name)), factorMenu, "");
  }
}

void ModelFrame::randomStyle::update(wxCommandEvent& event) {
  const int id = event.GetId();
  for (randomStyle& style : m_RandomStyles) {
    for (termInfo& factor : style.m_Factors) {
      wxMenu* menu = factor.m_FactorMenu;
      if (id == factor.m_InterceptID && menu->IsChecked(id)) {
        factor.m_Structure = InterceptOnly;
        menu->Check(factor.m_CorrelatedID, false);
      } else if (id == factor.m_CorrelatedID && menu->IsChecked(id)) {
        factor.m_Structure = CorrelatedSlope;
        menu->Check(factor.m_InterceptID, false);
      }
      if (!menu->IsChecked(factor.m_InterceptID) && !menu->IsChecked(factor.m_CorrelatedID))
        factor.m_Structure = UncorrelatedSlope;
    }
  }
  if (m_Parent) m_Parent->updateModelStaticText();
}

namespace {

// The formula text of every ticked slope, by kind level and table order. The
// text is looked up by item identifier, so that names needing quotes in R
// reach the formula quoted whatever the label shows.
std::string slopesText(const wxMenu* slopesMenu, const std::map<std::int32_t, std::string>& idToFormula) {
  std::string slopes;
  bool first = true;
  for (const wxMenuItem* kindItem : slopesMenu->GetMenuItems()) {
    const wxMenu* kindMenu = kindItem->GetSubMenu();
    if (!kindMenu) continue;
    for (const wxMenuItem* item : kindMenu->GetMenuItems()) {
      if (!item->IsCheckable() || !item->IsChecked()) continue;
      if (!first) slopes += " + ";
      first = false;
      const auto formula = idToFormula.find(item->GetId());
      slopes += formula != idToFormula.end() ? formula->second : item->GetItemLabelText().ToStdString();
    }
  }
  return slopes;
}

}  // namespace

std::string ModelFrame::randomStyle::printTerms() {
  static const std::map<std::int32_t, std::string> noFormulas;
  const auto& idToFormula = m_Parent ? m_Parent->m_IdToFormula : noFormulas;
  std::string result;
  bool anyTerm = false;
  for (const termInfo& factor : m_Factors) {
    const std::string slopes = slopesText(factor.m_SlopesMenu, idToFormula);
    const std::string group = RName::code(factor.m_Name);
    std::string part = " + (";
    bool present = false;
    if (factor.m_Structure == InterceptOnly) {
      part += "1|" + group;
      present = true;
    } else {
      part += slopes;
      if (factor.m_Structure == UncorrelatedSlope) part += "||" + group;
      if (factor.m_Structure == CorrelatedSlope) part += "|" + group;
      present = !slopes.empty();
    }
    part += ")";
    if (present) {
      result += part;
      anyTerm = true;
    }
  }
  m_Any = anyTerm;
  return result;
}

bool ModelFrame::randomStyle::any() const { return m_Any; }

std::vector<std::string> ModelFrame::printModels() {
  std::vector<std::string> formulas;
  for (std::size_t model = 0; model < 2; ++model) {
    std::string formula;
    bool first = true;
    for (const TermInfoForMenu& item : m_TermInfo[model]) {
      if (!item.m_Checked) continue;
      if (!first) formula += " + ";
      first = false;
      formula += m_IdToFormula[item.m_ID];
    }
    formula += m_RandomStyles[model].printTerms();
    formulas.push_back(formula);
  }
  return formulas;
}

void ModelFrame::updateModelStaticText() {
  const std::vector<std::string> formulas = printModels();
  m_ModelAText->SetLabelText("Model A is : " + narrowToWx(shownModel(formulas[0])));
  m_ModelBText->SetLabelText("Model B is : " + narrowToWx(shownModel(formulas[1])));
  recordModels();
  fitToContent();
}

std::string ModelFrame::RandomStructureToString(RandomStructure structure) {
  switch (structure) {
    case NotIncluded:
      return "Not Included";
    case InterceptOnly:
      return "Intercept only";
    case UncorrelatedSlope:
      return "Uncorrelated Slope";
    case CorrelatedSlope:
      return "Correlated Slope";
    case MenuItemNotSelected:
      return "Menu item not selected";
  }
  return "";
}
