#include "model/ModelTerm.h"

#include <utility>

#include "data/LMMdata.h"
#include "data/RName.h"

namespace {

// Titles of the term's variables joined by ":", in column order; each title
// passes through `render` first.
template <typename Render>
std::string joinTitles(const std::vector<unsigned>& variables, Render render) {
  const std::vector<std::string>& titles = LMMdata::m_ColumnTitleVec;
  std::string result;
  for (unsigned column = 0; column < titles.size(); ++column)
    for (unsigned variable : variables)
      if (variable == column) result += ":" + render(titles[column]);
  if (!result.empty()) result.erase(0, 1);
  return result;
}

}  // namespace

ModelTerm::ModelTerm(unsigned variable) : m_Variables{variable} {}

ModelTerm::ModelTerm(std::vector<unsigned> variables) : m_Variables(std::move(variables)) {}

int ModelTerm::getOrder() const { return static_cast<int>(m_Variables.size()) - 1; }

// Shown as the windows show a column: by the name R gives it.
std::string ModelTerm::getString() const {
  return joinTitles(m_Variables, [](const std::string& title) { return RName::columnName(title); });
}
