#pragma once
// Shared by the Model Creation window tests: a data store classified from a
// list of columns, a fresh window, and choosing menu items the way a user
// does.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace ModelGuiTest {

enum class Role { Response, Participant, Random, Fixed };

struct Column {
  std::string title;
  Role role;
};

// Fills the data store as the Classify window's Next does.
inline void classify(const std::vector<Column>& columns) {
  TestFiles::resetDataStore();
  std::vector<bool> random;
  unsigned participant = 0;
  unsigned response = 0;
  for (unsigned i = 0; i < columns.size(); ++i) {
    LMMdata::m_ColumnTitleVec.push_back(columns[i].title);
    random.push_back(columns[i].role == Role::Random);
    if (columns[i].role == Role::Participant) participant = i;
    if (columns[i].role == Role::Response) response = i;
  }
  ASSERT_TRUE(LMMdata::Classified(participant, response, random, std::vector<bool>(columns.size(), false)));
}

// Columns Participant, Item (random), A, B (fixed) and RT (response).
inline std::vector<Column> twoFixedTwoRandom() {
  return {{"Participant", Role::Participant},
          {"Item", Role::Random},
          {"A", Role::Fixed},
          {"B", Role::Fixed},
          {"RT", Role::Response}};
}

// A new window with the statics as at program start.
inline ModelFrame* newWindow() {
  GuiTest::destroyAllWindows();
  GuiTest::resetModelFrameStatics();
  auto* frame = new ModelFrame();
  frame->Show();
  GuiTest::flush();
  return frame;
}

using OnScreen::waitUntilPlaced;

// The popup that a handler opens next is closed as a user would, by Escape.
inline void escapeNextPopup() {
  wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
}

inline ModelFrame::TermInfoForMenu& fixedItem(ModelFrame* frame, int model, const std::string& name) {
  for (ModelFrame::TermInfoForMenu& item : frame->m_TermInfo[model])
    if (!item.m_Info.m_IsRandom && item.m_Info.m_Name == name) return item;
  ADD_FAILURE() << "no fixed item " << name;
  return frame->m_TermInfo[model].front();
}

inline ModelFrame::TermInfoForMenu& slopeItem(ModelFrame* frame, int model, const std::string& factor,
                                              const std::string& name) {
  for (ModelFrame::TermInfoForMenu& item : frame->m_TermInfo[model])
    if (item.m_Info.m_IsRandom && item.m_Info.m_Factor == factor && item.m_Info.m_Name == name) return item;
  ADD_FAILURE() << "no slope item " << name << " of " << factor;
  return frame->m_TermInfo[model].front();
}

inline ModelFrame::randomStyle::termInfo& factorEntry(int model, const std::string& factor) {
  for (ModelFrame::randomStyle::termInfo& entry : ModelFrame::m_RandomStyles[model].m_Factors)
    if (entry.m_Name == factor) return entry;
  ADD_FAILURE() << "no factor " << factor;
  return ModelFrame::m_RandomStyles[model].m_Factors.front();
}

// One user choice: tick or untick an item of one model's menus.
struct Choice {
  enum Kind { Fixed, Slope, Intercept, Correlated } kind;
  int model;  // 0 model A, 1 model B
  std::string factor;
  std::string term;
  bool checked = true;
};

inline void choose(ModelFrame* frame, const Choice& choice) {
  switch (choice.kind) {
    case Choice::Fixed: {
      const ModelFrame::TermInfoForMenu& item = fixedItem(frame, choice.model, choice.term);
      escapeNextPopup();  // a fixed-effects choice reopens its menu
      GuiTest::chooseMenuItem(frame, item.m_Menu, item.m_ID, choice.checked);
      break;
    }
    case Choice::Slope: {
      const ModelFrame::TermInfoForMenu& item = slopeItem(frame, choice.model, choice.factor, choice.term);
      GuiTest::chooseMenuItem(frame, item.m_Menu, item.m_ID, choice.checked);
      break;
    }
    case Choice::Intercept:
    case Choice::Correlated: {
      const ModelFrame::randomStyle::termInfo& entry = factorEntry(choice.model, choice.factor);
      const int id = choice.kind == Choice::Intercept ? entry.m_InterceptID : entry.m_CorrelatedID;
      GuiTest::chooseMenuItem(frame, entry.m_FactorMenu, id, choice.checked);
      break;
    }
  }
  GuiTest::flush();
}

inline std::string textA(ModelFrame* frame) { return frame->m_ModelAText->GetLabelText().utf8_string(); }
inline std::string textB(ModelFrame* frame) { return frame->m_ModelBText->GetLabelText().utf8_string(); }

}  // namespace ModelGuiTest
