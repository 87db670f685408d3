/*
 * Reads a formula's right-hand side back into a set of fixed terms and a map from factor to random
 * part. parse cuts the text at its outer plus signs, addTerm passes a parenthesised piece to
 * addGroup and keeps any other as a fixed term, and addGroup cuts the slopes with the same
 * splitter. Repeated terms collapse, because both collections are sets.
 */
#include "model/ModelFormula.h"

#include <vector>

namespace {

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
      // The escaped character is taken along unread, so an escaped backquote does not end the
      // name.
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '`') {
        quoted = false;
      }
      continue;
    }
    // At depth 0 only, so "(x + z|g)" reaches addTerm in one piece.
    if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
      parts.push_back(current);
      current.clear();
      // The loop's own increment steps over the separator's last character.
      i += separator.size() - 1;
      continue;
    }
    if (c == '`') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    current += c;
  }
  // Empty text still gives one empty part, which parse drops.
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
      bar = i;
    }
  }
  return bar;
}

}  // namespace

ModelFormula ModelFormula::parse(const std::string& formula) {
  ModelFormula model;
  for (const std::string& term : splitOutside(formula, " + "))
    if (!term.empty()) model.addTerm(term);
  return model;
}

void ModelFormula::addTerm(const std::string& term) {
  if (term.size() >= 2 && term.front() == '(' && term.back() == ')')
    addGroup(term.substr(1, term.size() - 2));
  else
    m_Fixed.insert(term);
}

void ModelFormula::addGroup(const std::string& inside) {
  const std::size_t bar = barPosition(inside);
  if (bar == std::string::npos) return;
  // For "x + z||g" the last bar is at 6 and another at 5, so left is "x + z" and the factor is
  // "g".
  const bool doubleBar = bar > 0 && inside[bar - 1] == '|';
  const std::string left = inside.substr(0, doubleBar ? bar - 1 : bar);
  RandomPart& part = m_Random[inside.substr(bar + 1)];
  // Tested before the bar count matters: "1||g" is an intercept too.
  if (left == "1") {
    part.structure = Random::Intercept;
    return;
  }
  part.structure = doubleBar ? Random::UncorrelatedSlopes : Random::CorrelatedSlopes;
  for (const std::string& slope : splitOutside(left, " + ")) part.slopes.insert(slope);
}

ModelFormula::RandomPart ModelFormula::randomPart(const std::string& factor) const {
  const auto found = m_Random.find(factor);
  return found == m_Random.end() ? RandomPart{} : found->second;
}

std::set<std::string> ModelFormula::factors() const {
  std::set<std::string> names;
  for (const auto& [name, part] : m_Random) names.insert(name);
  return names;
}
