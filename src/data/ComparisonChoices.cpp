/*
 * Writes a comparison's choices as lines of tab-separated fields, reads them back, and converts
 * between the paths of a data file and its choices file. format() and parse() share the name
 * tables, the escaping and the line layout, so the two must change together. parse() checks the
 * version line, then gives each further line to a Reader, which fills the choices and remembers
 * each column's role. Order matters therefore: columns come before the lines that name them, and a
 * random line before its slopes. The first problem ends the reading, and the caller then gets the
 * problem and no choices.
 */
#include "data/ComparisonChoices.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "data/TextEncoding.h"

const std::string ComparisonChoices::kVersionLine = "Pelvox comparison choices 1";

namespace {

using Role = ComparisonChoices::Role;
using Structure = ComparisonChoices::RandomStructure;

// kVersionLine without its number. parse() uses it to tell a choices file with another version
// line from a file of some other sort, so the two constants must keep the same beginning.
const char* const kVersionPrefix = "Pelvox comparison choices ";
const char* const kSuffix = ".Choices";
const char* const kEnd = "end";

// These names are part of the file format: format() writes them and Reader matches them exactly,
// so rewording one makes files already written unreadable.
const std::vector<std::pair<Role, std::string>>& roleNames() {
  static const std::vector<std::pair<Role, std::string>> names = {{Role::Factor, "factor"},
                                                                  {Role::Response, "response"},
                                                                  {Role::Participant, "participant"},
                                                                  {Role::OtherRandom, "other random"},
                                                                  {Role::Covariate, "covariate"}};
  return names;
}

const std::vector<std::pair<Structure, std::string>>& structureNames() {
  static const std::vector<std::pair<Structure, std::string>> names = {
      {Structure::Intercept, "intercept only"},
      {Structure::UncorrelatedSlopes, "uncorrelated slopes"},
      {Structure::CorrelatedSlopes, "correlated slopes"}};
  return names;
}

// Gives an empty name for a value that is not in the table. Such a field would be refused on
// reading, so a new role or structure needs its entry in the table above.
template <typename T>
std::string nameOf(const std::vector<std::pair<T, std::string>>& names, T value) {
  for (const auto& [key, name] : names)
    if (key == value) return name;
  return {};
}

template <typename T>
std::optional<T> valueOf(const std::vector<std::pair<T, std::string>>& names, const std::string& name) {
  for (const auto& [key, text] : names)
    if (text == name) return key;
  return std::nullopt;
}

// Matches the very label format() writes. A change to the text of ResponseKind::label() therefore
// also changes which files can be read.
std::optional<ResponseKind::Kind> kindOf(const std::string& label) {
  for (ResponseKind::Kind kind : ResponseKind::kinds())
    if (ResponseKind::label(kind) == label) return kind;
  return std::nullopt;
}

std::optional<ResponseKind::Link> linkOf(const std::string& name) {
  for (ResponseKind::Link link : ResponseKind::links())
    if (ResponseKind::linkName(link) == name) return link;
  return std::nullopt;
}

// A field may hold any title: backslash, tab and line breaks are escaped.
std::string escaped(const std::string& field) {
  std::string out;
  for (char c : field) {
    // The backslash must be escaped too: otherwise a title holding a backslash followed by the
    // letter t would come back with a tab.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// The inverse of escaped(). Gives nothing when a backslash ends the field or stands before a
// character other than the four that escaped() writes.
std::optional<std::string> unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // Steps onto the character after the backslash, so that the loop does not read it again as a
    // plain one.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Escapes each field before joining, so the only raw tabs are the separators and the only raw line
// feed is the one at the end. splitFields() relies on this.
std::string line(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + escaped(fields[i]);
  return text + "\n";
}

std::string modelName(std::size_t model) { return model == 0 ? "A" : "B"; }

// Builds the fields of a "fixed" or "slope" line; `lead` holds what stands between the model and
// the term. For "slope", model 1, lead {Subject} and term {Dose, Time} the fields are slope, B,
// Subject, Dose, Time.
std::vector<std::string> termLine(const std::string& keyword, std::size_t model,
                                  const std::vector<std::string>& lead, const ComparisonChoices::Term& term) {
  std::vector<std::string> fields{keyword, modelName(model)};
  fields.insert(fields.end(), lead.begin(), lead.end());
  fields.insert(fields.end(), term.begin(), term.end());
  return fields;
}

std::string quoted(const std::string& title) { return "\"" + title + "\""; }

std::string titleList(const std::vector<std::string>& titles) {
  std::string list;
  for (std::size_t i = 0; i < titles.size(); ++i) list += (i ? ", " : "") + quoted(titles[i]);
  return list;
}

// Reads the lines after the version line into `choices`; the problem of the
// first line that does not fit, or empty.
class Reader {
 public:
  explicit Reader(ComparisonChoices& choices) : m_Choices(choices) {}

  // Needs at least one field, which splitFields() provides even for an empty line; that one then
  // ends as an unknown keyword.
  std::string readLine(const std::vector<std::string>& fields) {
    const std::string& keyword = fields.front();
    if (keyword == "data file") return single(fields, m_Choices.dataFile);
    if (keyword == "column") return column(fields);
    if (keyword == "response") return kind(fields);
    if (keyword == "link") return link(fields);
    if (keyword == "trials") return trials(fields);
    if (keyword == "small-sample test") return smallSample(fields);
    if (keyword == "bootstrap simulations") return simulations(fields);
    if (keyword == "fixed") return fixed(fields);
    if (keyword == "random") return random(fields);
    if (keyword == "slope") return slope(fields);
    return "it is not a line of a choices file";
  }

  // What the whole file must hold, once every line is read.
  std::string complete() const {
    // The link, the small-sample test and the number of simulations are not asked for here:
    // without their lines the choices keep the values they started with.
    if (m_Choices.dataFile.empty()) return "it names no data file";
    if (m_Choices.titles.empty()) return "it lists no column";
    if (std::count(m_Choices.roles.begin(), m_Choices.roles.end(), Role::Response) != 1)
      return "it does not give exactly one response column";
    if (std::count(m_Choices.roles.begin(), m_Choices.roles.end(), Role::Participant) != 1)
      return "it does not give exactly one participant column";
    if (!m_KindSeen) return "it does not say what the response holds";
    // A trials column must be there exactly when the kind takes one; either mismatch is refused,
    // with its own message.
    if (ResponseKind::takesTrials(m_Choices.kind) != m_Choices.trials.has_value())
      return ResponseKind::takesTrials(m_Choices.kind) ? "it names no trials column"
                                                       : "it names a trials column for a kind without trials";
    return {};
  }

 private:
  std::string single(const std::vector<std::string>& fields, std::string& into) {
    if (fields.size() != 2 || fields[1].empty()) return "it should hold one value";
    into = fields[1];
    return {};
  }

  std::string column(const std::vector<std::string>& fields) {
    if (fields.size() != 3) return "a column line holds a title and a role";
    if (m_Columns.count(fields[1])) return "the column " + quoted(fields[1]) + " is listed twice";
    const std::optional<Role> role = valueOf(roleNames(), fields[2]);
    if (!role) return quoted(fields[2]) + " is not a role";
    // The map serves the look-ups of later lines, while titles and roles keep the file's order.
    // Both lists grow together, so that index i means the same column in each, as format()
    // expects.
    m_Columns[fields[1]] = *role;
    m_Choices.titles.push_back(fields[1]);
    m_Choices.roles.push_back(*role);
    return {};
  }

  std::string kind(const std::vector<std::string>& fields) {
    const std::optional<ResponseKind::Kind> kind = fields.size() == 2 ? kindOf(fields[1]) : std::nullopt;
    if (!kind) return "it does not name a kind of response";
    m_Choices.kind = *kind;
    m_KindSeen = true;
    return {};
  }

  std::string link(const std::vector<std::string>& fields) {
    const std::optional<ResponseKind::Link> link = fields.size() == 2 ? linkOf(fields[1]) : std::nullopt;
    if (!link) return "it does not name a link";
    m_Choices.link = *link;
    return {};
  }

  std::string trials(const std::vector<std::string>& fields) {
    if (fields.size() != 2) return "it should name one column";
    const auto found = m_Columns.find(fields[1]);
    if (found == m_Columns.end()) return quoted(fields[1]) + " is not one of the columns listed before";
    // Factor is the role of a column without a special one; the response, a participant, another
    // random factor or a covariate cannot hold the trials.
    if (found->second != Role::Factor) return "the trials column " + quoted(fields[1]) + " has a role";
    m_Choices.trials = fields[1];
    return {};
  }

  std::string smallSample(const std::vector<std::string>& fields) {
    if (fields.size() != 2 || (fields[1] != "yes" && fields[1] != "no")) return "it should read yes or no";
    m_Choices.smallSampleTest = fields[1] == "yes";
    return {};
  }

  std::string simulations(const std::vector<std::string>& fields) {
    const std::string digits = fields.size() == 2 ? fields[1] : std::string();
    // At most nine digits, so the largest number is 999999999, which stoul and a 32-bit unsigned
    // both hold. A sign or a space is not a digit, so "-5" is refused before the conversion.
    const bool allDigits =
        !digits.empty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    if (!allDigits) return "it should hold a number of simulations";
    m_Choices.bootstrapSimulations = static_cast<unsigned>(std::stoul(digits));
    return {};
  }

  // The model a term line names ("A" or "B"), or null.
  ComparisonChoices::Model* model(const std::vector<std::string>& fields) {
    if (fields.size() < 2) return nullptr;
    if (fields[1] == "A") return &m_Choices.models[0];
    if (fields[1] == "B") return &m_Choices.models[1];
    return nullptr;
  }

  // A trials column has the role Factor yet may not stand in a term. This works because format()
  // writes the trials line before the models' lines. While no trials column is set, the empty
  // optional differs from every title and excludes none.
  bool isFixedColumn(const std::string& title) const {
    const auto found = m_Columns.find(title);
    return found != m_Columns.end() && (found->second == Role::Factor || found->second == Role::Covariate) &&
           m_Choices.trials != title;
  }

  bool isRandomColumn(const std::string& title) const {
    const auto found = m_Columns.find(title);
    return found != m_Columns.end() &&
           (found->second == Role::Participant || found->second == Role::OtherRandom);
  }

  // The term from field `first` on: distinct fixed columns.
  std::string term(const std::vector<std::string>& fields, std::size_t first, ComparisonChoices::Term& into) {
    // `first` is 2 on a fixed line and 3 on a slope line, after the keyword, the model and, for a
    // slope, the factor.
    if (fields.size() <= first) return "it names no column";
    into.assign(fields.begin() + static_cast<long>(first), fields.end());
    for (const std::string& title : into)
      if (!isFixedColumn(title)) return quoted(title) + " is not a fixed column of the ones listed before";
    // The set drops repeats: {Dose, Time, Dose} has three titles but a set of two, so the term is
    // refused.
    if (std::set<std::string>(into.begin(), into.end()).size() != into.size())
      return "a term names a column twice";
    return {};
  }

  std::string fixed(const std::vector<std::string>& fields) {
    ComparisonChoices::Model* into = model(fields);
    if (!into) return "it does not name model A or B";
    // The term is read into a local first, so that a refused line adds nothing to the model.
    ComparisonChoices::Term found;
    const std::string problem = term(fields, 2, found);
    if (!problem.empty()) return problem;
    into->fixed.push_back(found);
    return {};
  }

  // The pointer leads into model.random, so it holds only until another part is added. slope()
  // uses it at once, before any such change.
  ComparisonChoices::RandomPart* part(ComparisonChoices::Model& model, const std::string& factor) {
    for (ComparisonChoices::RandomPart& part : model.random)
      if (part.factor == factor) return &part;
    return nullptr;
  }

  std::string random(const std::vector<std::string>& fields) {
    ComparisonChoices::Model* into = model(fields);
    if (!into || fields.size() != 4) return "a random line names model A or B, a factor and its structure";
    if (!isRandomColumn(fields[2])) return quoted(fields[2]) + " is not a random factor of the ones listed";
    if (part(*into, fields[2])) return "the factor " + quoted(fields[2]) + " is given twice";
    const std::optional<Structure> structure = valueOf(structureNames(), fields[3]);
    if (!structure) return quoted(fields[3]) + " is not a random-effects structure";
    // The part starts without slopes; the slope lines that follow add them one by one, finding it
    // by its factor.
    into->random.push_back({fields[2], *structure, {}});
    return {};
  }

  std::string slope(const std::vector<std::string>& fields) {
    ComparisonChoices::Model* into = model(fields);
    // Four fields are the least: keyword, model, factor and one column of the term. The check also
    // makes fields[2] safe to read below.
    if (!into || fields.size() < 4) return "a slope line names model A or B, a factor and a term";
    ComparisonChoices::RandomPart* factor = part(*into, fields[2]);
    if (!factor) return "the factor " + quoted(fields[2]) + " has no random line before its slopes";
    ComparisonChoices::Term found;
    const std::string problem = term(fields, 3, found);
    if (!problem.empty()) return problem;
    factor->slopes.push_back(found);
    return {};
  }

  // The caller's object, filled in place; it must outlive the Reader.
  ComparisonChoices& m_Choices;
  std::map<std::string, Role> m_Columns;
  // The kind has a value even before a response line is read, so only this flag can tell that the
  // line was there.
  bool m_KindSeen = false;
};

// Splits at the tabs first and unescapes afterwards, so a tab that belongs to a title, written as
// a backslash and a t, does not split it. A field with a bad escape is kept as an empty one and
// clears `wellFormed`, which the caller must check before using the fields.
std::vector<std::string> splitFields(const std::string& text, bool& wellFormed) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  wellFormed = true;
  while (true) {
    const std::size_t tab = text.find('\t', at);
    const std::optional<std::string> field =
        unescaped(text.substr(at, tab == std::string::npos ? tab : tab - at));
    if (!field) wellFormed = false;
    fields.push_back(field.value_or(std::string()));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

// getline() removes only the line feed, so a file with Windows line ends leaves a carriage return
// here. A title's own carriage return is not at risk, since it is written escaped.
std::string withoutCarriageReturn(std::string text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

ParsedChoices refused(const std::string& problem) { return {std::nullopt, problem}; }

std::string damaged(unsigned lineNumber, const std::string& why) {
  return "The file is damaged: line " + std::to_string(lineNumber) + " cannot be read (" + why + ").";
}

}  // namespace

// The order of the lines is the one Reader needs: columns, then trials, then each model's terms,
// with every random line directly before its slopes.
std::string ComparisonChoices::format() const {
  std::string text = kVersionLine + "\n";
  text += line({"data file", dataFile});
  // Stops at the shorter of the two lists, so a title without a role is not written.
  for (std::size_t i = 0; i < titles.size() && i < roles.size(); ++i)
    text += line({"column", titles[i], nameOf(roleNames(), roles[i])});
  text += line({"response", ResponseKind::label(kind)});
  text += line({"link", ResponseKind::linkName(link)});
  if (trials) text += line({"trials", *trials});
  text += line({"small-sample test", smallSampleTest ? "yes" : "no"});
  text += line({"bootstrap simulations", std::to_string(bootstrapSimulations)});
  for (std::size_t m = 0; m < models.size(); ++m) {
    for (const Term& term : models[m].fixed) text += line(termLine("fixed", m, {}, term));
    for (const RandomPart& part : models[m].random) {
      text += line({"random", modelName(m), part.factor, nameOf(structureNames(), part.structure)});
      for (const Term& term : part.slopes) text += line(termLine("slope", m, {part.factor}, term));
    }
  }
  // The closing line lets parse() tell a whole file from one that was cut short.
  return text + kEnd + "\n";
}

ParsedChoices ComparisonChoices::parse(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  std::getline(in, first);
  first = withoutCarriageReturn(first);
  // An editor may have put a byte order mark before the text; it has to go before the comparison
  // with the version line, which would fail otherwise.
  if (first.rfind(TextEncoding::kUtf8Bom, 0) == 0) first.erase(0, TextEncoding::kUtf8Bom.size());
  if (first != kVersionLine) {
    if (first.rfind(kVersionPrefix, 0) == 0)
      return refused("The file was written by a newer version of Pelvox (\"" + first +
                     "\"); this version reads \"" + kVersionLine + "\".");
    return refused("The file is not a comparison choices file written by Pelvox: its first line is not \"" +
                   kVersionLine + "\".");
  }
  ComparisonChoices choices;
  Reader reader(choices);
  std::string next;
  unsigned lineNumber = 1;
  while (std::getline(in, next)) {
    ++lineNumber;
    next = withoutCarriageReturn(next);
    // Reading stops here, so whatever follows the "end" line is ignored. The checks of the whole
    // file wait until this point, because a missing line can be noticed only once the rest is
    // read.
    if (next == kEnd) {
      const std::string problem = reader.complete();
      if (!problem.empty()) return refused("The file is damaged: " + problem + ".");
      return {choices, {}};
    }
    bool wellFormed = true;
    const std::vector<std::string> fields = splitFields(next, wellFormed);
    if (!wellFormed) return refused(damaged(lineNumber, "a backslash that escapes nothing"));
    const std::string problem = reader.readLine(fields);
    if (!problem.empty()) return refused(damaged(lineNumber, problem));
  }
  // Reached only when the lines ran out without an "end" line, even if each of them could be read.
  return refused("The file is damaged: it ends before its last line (\"end\"), cut short perhaps.");
}

// Empty when the titles are the same in the same order. Otherwise each list is searched for what
// the other lacks: recorded {Dose, Time} against {Time, Age} reports Dose as gone and Age as new.
std::string ComparisonChoices::titlesProblem(const std::vector<std::string>& current) const {
  if (current == titles) return {};
  std::vector<std::string> gone;
  std::vector<std::string> added;
  for (const std::string& title : titles)
    if (std::find(current.begin(), current.end(), title) == current.end()) gone.push_back(title);
  for (const std::string& title : current)
    if (std::find(titles.begin(), titles.end(), title) == titles.end()) added.push_back(title);
  std::string text = "The column titles of the data file have changed since this comparison was made.";
  if (!gone.empty()) text += " No longer in the file: " + titleList(gone) + ".";
  if (!added.empty()) text += " New in the file: " + titleList(added) + ".";
  if (gone.empty() && added.empty()) text += " The same titles now stand in another order.";
  return text;
}

// "d.csv" and comparison 3 give "d.csv.3.Choices"; dataPathOf() takes this apart again, so the two
// must agree on the form.
std::string ComparisonChoices::pathFor(const std::string& dataPath, unsigned comparison) {
  return dataPath + "." + std::to_string(comparison) + kSuffix;
}

// Works backwards from the end. In "d.csv.3.Choices" the suffix starts at index 7, the digits at 6
// and the dot before them is at 5, which leaves "d.csv". Any path not of this form gives an empty
// string.
std::string ComparisonChoices::dataPathOf(const std::string& choicesPath) {
  const std::string suffix = kSuffix;
  if (choicesPath.size() <= suffix.size() ||
      choicesPath.compare(choicesPath.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  const std::size_t numberEnd = choicesPath.size() - suffix.size();
  std::size_t numberStart = numberEnd;
  while (numberStart > 0 && std::isdigit(static_cast<unsigned char>(choicesPath[numberStart - 1])))
    --numberStart;
  // Refuses a path without a number, such as "d.csv.Choices", and one with nothing before the dot,
  // such as ".3.Choices". The test for less than 2 must come before the look at the character in
  // front, which does not exist when the digits start at 0.
  if (numberStart == numberEnd || numberStart < 2 || choicesPath[numberStart - 1] != '.') return {};
  return choicesPath.substr(0, numberStart - 1);
}

bool ComparisonChoices::isChoicesPath(const std::string& path) { return !dataPathOf(path).empty(); }
