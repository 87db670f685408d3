/*
 * Turns models held as column indices into lme4 formula text and reads such text back. Rendering
 * runs from rightHandSide through joined and groupCode to termCode, which asks the caller's
 * ColumnCode for each name. Reading goes the other way: TextReader cuts a right-hand side at its
 * outer " + " and takes each piece as a fixed term or, in parentheses, as a random group. Both
 * models of a pair share one `others` list, so an unmatched name gets the same index in both.
 */
#include "model/ModelPair.h"

#include <algorithm>
#include <set>

#include "data/RName.h"

namespace {

using Random = ModelPair::Random;

// The terms as sets of columns, so that neither the order of the terms nor
// that of an interaction's columns matters.
std::set<std::vector<unsigned>> termSet(const std::vector<ModelTerm>& terms) {
  std::set<std::vector<unsigned>> set;
  for (const ModelTerm& term : terms) {
    std::vector<unsigned> columns = term.m_Variables;
    std::sort(columns.begin(), columns.end());
    // Terms {2, 0} and {0, 2} both become {0, 2}, and a repeated term counts once.
    set.insert(columns);
  }
  return set;
}

std::string joined(const std::vector<ModelTerm>& terms, const ModelPair::ColumnCode& code) {
  std::string text;
  for (const ModelTerm& term : terms) text += (text.empty() ? "" : " + ") + ModelPair::termCode(term, code);
  return text;
}

std::string groupCode(const ModelPair::RandomPart& part, const ModelPair::ColumnCode& code) {
  const std::string factor = code(part.factor);
  if (part.structure == Random::Intercept) return "(1|" + factor + ")";
  const std::string bar = part.structure == Random::UncorrelatedSlopes ? "||" : "|";
  return "(" + joined(part.slopes, code) + bar + factor + ")";
}

// Splits at `separator` where it stands outside backquoted names and
// outside parentheses.
std::vector<std::string> splitOutside(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      current += c;
      // The character after a backslash is copied unexamined, so an escaped backquote does not end
      // the name.
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '`') {
        quoted = false;
      }
      continue;
    }
    // Depth keeps a group whole: "x + (a + b|g)" splits into "x" and "(a + b|g)".
    if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
      parts.push_back(current);
      current.clear();
      i += separator.size() - 1;
      continue;
    }
    if (c == '`') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    current += c;
  }
  // The last piece is added even when empty, so empty text gives one empty piece, not none.
  parts.push_back(current);
  return parts;
}

// Where the bar of a random group stands: the last "|" outside backquotes.
std::size_t barPosition(const std::string& inside) {
  std::size_t bar = std::string::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (quoted) {
      if (c == '\\')
        ++i;
      else if (c == '`')
        quoted = false;
    } else if (c == '`') {
      quoted = true;
    } else if (c == '|') {
      // Later bars overwrite earlier ones, so "x||g" gives 2, the second bar; addGroup then looks
      // at the character before it.
      bar = i;
    }
  }
  return bar;
}

// Reads names written as R code into column indices of `names`; the others
// are kept as written.
class TextReader {
 public:
  TextReader(const std::vector<std::string>& names, std::vector<std::string>& others)
      : m_Names(names), m_Others(others) {}

  ModelPair::Model model(const std::string& formula) {
    ModelPair::Model model;
    for (const std::string& term : splitOutside(formula, " + ")) {
      // A model without fixed terms is rendered as " + (1|g)", whose first piece is empty.
      if (term.empty()) continue;
      if (term.size() >= 2 && term.front() == '(' && term.back() == ')')
        addGroup(model, term.substr(1, term.size() - 2));
      else
        model.fixed.push_back(this->term(term));
    }
    return model;
  }

 private:
  unsigned column(const std::string& code) {
    const auto found = std::find(m_Names.begin(), m_Names.end(), RName::nameOfCode(code));
    if (found != m_Names.end()) return static_cast<unsigned>(found - m_Names.begin());
    auto other = std::find(m_Others.begin(), m_Others.end(), code);
    // New names go at the end, since indices already handed out count positions in this list. With
    // 3 names, the first unmatched one becomes column 3, the next 4.
    if (other == m_Others.end()) other = m_Others.insert(other, code);
    return static_cast<unsigned>(m_Names.size() + (other - m_Others.begin()));
  }

  ModelTerm term(const std::string& code) {
    std::vector<unsigned> columns;
    for (const std::string& variable : splitOutside(code, ":")) columns.push_back(column(variable));
    return ModelTerm(columns);
  }

  void addGroup(ModelPair::Model& model, const std::string& inside) {
    const std::size_t bar = barPosition(inside);
    if (bar == std::string::npos) return;
    // For "x + z||g" the bar is at 6 and another stands at 5, so the left side is the first 5
    // characters, "x + z".
    const bool doubleBar = bar > 0 && inside[bar - 1] == '|';
    const std::string left = inside.substr(0, doubleBar ? bar - 1 : bar);
    ModelPair::RandomPart part;
    // The text after the bar is looked up as one name and not split at ":", so a grouping such as
    // "a:b" stays a single column.
    part.factor = column(inside.substr(bar + 1));
    if (left == "1") {
      part.structure = Random::Intercept;
    } else {
      part.structure = doubleBar ? Random::UncorrelatedSlopes : Random::CorrelatedSlopes;
      for (const std::string& slope : splitOutside(left, " + ")) part.slopes.push_back(term(slope));
    }
    model.random.push_back(part);
  }

  const std::vector<std::string>& m_Names;
  // Held by reference: the caller's list grows as names are read and must outlive the reader.
  std::vector<std::string>& m_Others;
};

}  // namespace

ModelPair::RandomPart ModelPair::Model::randomPart(unsigned factor) const {
  const auto found = std::find_if(random.begin(), random.end(),
                                  [factor](const RandomPart& part) { return part.factor == factor; });
  if (found != random.end()) return *found;
  RandomPart none;
  none.factor = factor;
  return none;
}

bool ModelPair::Model::operator==(const Model& other) const {
  // Equal counts are needed because the loop below walks only this model's parts and would miss an
  // extra factor in the other. This relies on each factor standing once in `random`. A factor the
  // other model lacks comes back as None and so differs.
  if (termSet(fixed) != termSet(other.fixed) || random.size() != other.random.size()) return false;
  return std::all_of(random.begin(), random.end(), [&other](const RandomPart& part) {
    const RandomPart theirs = other.randomPart(part.factor);
    return theirs.structure == part.structure && termSet(theirs.slopes) == termSet(part.slopes);
  });
}

// In column order, as the menus name an interaction.
std::string ModelPair::termCode(const ModelTerm& term, const ColumnCode& code) {
  std::vector<unsigned> columns = term.m_Variables;
  std::sort(columns.begin(), columns.end());
  std::string text;
  for (unsigned column : columns) text += (text.empty() ? "" : ":") + code(column);
  return text;
}

std::string ModelPair::rightHandSide(const Model& model, const ColumnCode& code) {
  std::string text = joined(model.fixed, code);
  for (const RandomPart& part : model.random) text += " + " + groupCode(part, code);
  return text;
}

std::vector<std::string> ModelPair::rightHandSides(const ColumnCode& code) const {
  return {rightHandSide(models[0], code), rightHandSide(models[1], code)};
}

std::string ModelPair::effectCode(const Effect& effect, const ColumnCode& code) {
  const std::string factor = code(effect.factor);
  if (!effect.slope) return "(1|" + factor + ")";
  // The "0 + " keeps lme4 from adding the intercept it otherwise implies beside a slope.
  return "(0 + " + termCode(*effect.slope, code) + "|" + factor + ")";
}

ModelPair ModelPair::read(const std::vector<std::string>& formulas, const std::vector<std::string>& names,
                          std::vector<std::string>& others) {
  ModelPair pair;
  TextReader reader(names, others);
  // With one formula the second model stays empty; formulas beyond the second are ignored.
  for (std::size_t model = 0; model < pair.models.size() && model < formulas.size(); ++model)
    pair.models[model] = reader.model(formulas[model]);
  return pair;
}
