// libFuzzer target: any bytes as a data file's header, read by the data
// store, classified, and turned into the R script's text. Checks that the
// reader splits the header as documented and that every name the script
// puts into R code (factor lines, response, formula terms) is either the
// plain name or a well-formed backquoted one, as an independent reader of R
// names (RCodeChecker) sees it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "RCodeChecker.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#if PELVOX_FUZZ_HAS_TERMS
#include "model/ModelPair.h"
#endif

namespace {

std::string g_dir;
std::string g_dataPath;
// A column with an empty title is named `` in R code, which R refuses with
// an error (the run fails and says so). PELVOX_FUZZ_STRICT=1 reports it too.
RCodeChecker::Options g_options;

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
  std::cerr << "\n*** " << what << "\n" << detail << std::endl;
  std::abort();
}

std::string describeTitles(const std::vector<std::string>& titles) {
  std::ostringstream text;
  for (const auto& t : titles) text << "[" << t << "] ";
  return text.str();
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) fail("cannot write the fuzz input file", path);
}

bool isCommaOrSemicolon(char c) { return c == ',' || c == ';'; }

bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80                     ? 1
                          : (c >> 5) == 6 && c >= 0xC2 ? 2
                          : (c >> 4) == 14             ? 3
                          : c >= 0xF0 && c <= 0xF4     ? 4
                                                       : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ||
        (c == 0xED && static_cast<unsigned char>(text[i + 1]) > 0x9F) ||
        (c == 0xF0 && static_cast<unsigned char>(text[i + 1]) < 0x90) ||
        (c == 0xF4 && static_cast<unsigned char>(text[i + 1]) > 0x8F))
      return false;
    i += n;
  }
  return true;
}

std::string asciiOnly(const std::string& text) {
  std::string ascii;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x80) ascii += c;
  return ascii;
}

// What the header reader must give for these bytes, worked out afresh.
struct Header {
  std::vector<std::string> titles;
  std::string separator;
};

// The first line's bytes as the reader splits them: one carriage return at
// its end goes, with a line feed after it or at the end of the file, and a
// leading UTF-8 byte-order mark goes too.
std::string firstLine(const std::string& bytes) {
  std::string line = bytes.substr(0, bytes.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return line;
}

// Titles before any change of encoding: a line that is not UTF-8 is turned
// into UTF-8 after the split, which keeps every ASCII byte.
Header expectedHeader(const std::string& bytes) {
  std::string line = firstLine(bytes);
  Header header;
  if (line.empty()) return header;
  const bool tabs = line.find('\t') != std::string::npos && line.find_first_of(",;") == std::string::npos;
  const auto isSeparator = [tabs](char c) { return tabs ? c == '\t' : isCommaOrSemicolon(c); };
  if (isSeparator(line.back())) {
    header.separator = line.substr(line.size() - 1);
  } else {
    const auto first = line.find_first_of(tabs ? "\t" : ",;");
    header.separator = first == std::string::npos ? ";" : line.substr(first, 1);
    line += header.separator;
  }
  std::string title;
  for (char c : line) {
    if (!isSeparator(c)) {
      title += c;
      continue;
    }
    header.titles.push_back(title);
    title.clear();
  }
  // An empty first title beside a titled column is the row names' column of
  // R's write.csv and pandas' to_csv: not one of the titles.
  const auto titled = [](const std::string& t) { return !RCodeChecker::titleName(t).empty(); };
  if (header.titles.size() > 1 && !titled(header.titles.front()) &&
      std::any_of(header.titles.begin() + 1, header.titles.end(), titled))
    header.titles.erase(header.titles.begin());
  return header;
}

// A NUL byte near the start marks a binary file (a spreadsheet, UTF-16
// text); the reader may refuse such a file and give no titles.
bool looksBinary(const std::string& bytes) { return bytes.find('\0') < 8192; }

void checkHeader(const std::string& bytes) {
  const Header want = expectedHeader(bytes);
  const auto& got = LMMdata::m_ColumnTitleVec;
  if (got.empty() && looksBinary(bytes)) return;
  if (isUtf8(firstLine(bytes))) {
    if (got != want.titles)
      fail("header split wrongly", "want " + describeTitles(want.titles) + "\ngot  " + describeTitles(got));
  } else {
    if (got.size() != want.titles.size())
      fail("header split wrongly", "want " + describeTitles(want.titles) + "\ngot  " + describeTitles(got));
    for (std::size_t i = 0; i < got.size(); ++i)
      if (!isUtf8(got[i]) || asciiOnly(got[i]) != asciiOnly(want.titles[i]))
        fail("title not turned into UTF-8 as it stands", describeTitles(got));
  }
  if (!got.empty() && LMMdata::m_Separator != want.separator)
    fail("wrong separator", "want '" + want.separator + "' got '" + LMMdata::m_Separator + "'");
  if (LMMdata::m_NVariables != got.size()) fail("m_NVariables differs from the number of titles", "");
  std::size_t longest = 0;
  for (const auto& t : got) longest = std::max(longest, t.size());
  if (LMMdata::m_MaxLengthFactorName != longest) fail("m_MaxLengthFactorName is not the longest title", "");
}

// Column 0 is the response, column 1 the participant; the others take a role
// from their title's length, so the fuzzer reaches every mix of roles.
struct Roles {
  std::vector<bool> random, continuous;
};

Roles chooseRoles(const std::vector<std::string>& titles) {
  Roles roles{std::vector<bool>(titles.size(), false), std::vector<bool>(titles.size(), false)};
  roles.random[1] = true;
  for (std::size_t i = 2; i < titles.size(); ++i) {
    roles.random[i] = titles[i].size() % 3 == 1;
    roles.continuous[i] = titles[i].size() % 3 == 2;
  }
  return roles;
}

std::string formulaName(unsigned i) { return RName::code(LMMdata::m_ColumnTitleVec[i]); }

std::string interactionName(unsigned a, unsigned b) {
#if PELVOX_FUZZ_HAS_TERMS
  return ModelPair::termCode(ModelTerm(std::vector<unsigned>{a, b}), formulaName);
#else
  return formulaName(a) + ":" + formulaName(b);
#endif
}

std::string joinTerms(const std::vector<std::string>& terms) {
  std::string text;
  for (const auto& t : terms) text += (text.empty() ? "" : " + ") + t;
  return text;
}

// Model A: every fixed main effect, the first interaction, a random intercept
// per random factor and uncorrelated slopes for the participant. Model B: the
// participant's random intercept only.
std::vector<std::string> composeFormulas() {
  const auto& random = LMMdata::m_iRandom;
  std::vector<unsigned> fixed;
  for (unsigned i = 1; i < LMMdata::m_NVariables; ++i)
    if (!random[i]) fixed.push_back(i);
  std::vector<std::string> termsA;
  for (unsigned i : fixed) termsA.push_back(formulaName(i));
  if (fixed.size() >= 2) termsA.push_back(interactionName(fixed[0], fixed[1]));
  for (unsigned i = 1; i < LMMdata::m_NVariables; ++i)
    if (random[i]) termsA.push_back("(1|" + formulaName(i) + ")");
  if (!fixed.empty()) termsA.push_back("(" + formulaName(fixed[0]) + "||" + formulaName(1) + ")");
  return {joinTerms(termsA), "(1|" + formulaName(1) + ")"};
}

std::vector<std::string> columnNames() {
  std::vector<std::string> names;
  for (const auto& t : LMMdata::m_ColumnTitleVec) names.push_back(RCodeChecker::titleName(t));
  return names;
}

std::vector<std::string> expectedFactorNames(const Roles& roles) {
  std::vector<std::string> names;
  for (unsigned i = 1; i < LMMdata::m_NVariables; ++i)
    if (!roles.random[i] && !roles.continuous[i])
      names.push_back(RCodeChecker::titleName(LMMdata::m_ColumnTitleVec[i]));
  return names;
}

void checkFactorLines(const std::vector<std::string>& lines, const Roles& roles) {
  const auto want = expectedFactorNames(roles);
  if (lines.size() != want.size())
    fail("wrong number of factor lines", "want " + std::to_string(want.size()) + " got " +
                                             std::to_string(lines.size()) + "\ntitles " +
                                             describeTitles(LMMdata::m_ColumnTitleVec));
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string why = RCodeChecker::checkFactorLine(lines[k], want[k], g_options);
    if (!why.empty()) fail(why, lines[k] + "\ntitles " + describeTitles(LMMdata::m_ColumnTitleVec));
  }
}

#if PELVOX_FUZZ_HAS_SCRIPT

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string responseName() { return RCodeChecker::titleName(LMMdata::m_ColumnTitleVec[0]); }

// The formulas of "modelFormulas <- list(a, b)", split at the commas outside
// backquoted names and parentheses.
std::vector<std::string> listedFormulas(const std::string& line) {
  const std::string open = "modelFormulas <- list(";
  if (line.rfind(open, 0) != 0 || line.empty() || line.back() != ')')
    fail("model line not of the form modelFormulas <- list(...)", line);
  const std::string inner = line.substr(open.size(), line.size() - open.size() - 1);
  std::vector<std::string> formulas(1);
  bool quoted = false;
  int depth = 0;
  for (std::size_t k = 0; k < inner.size(); ++k) {
    const char c = inner[k];
    if (quoted && c == '\\' && k + 1 < inner.size()) {
      formulas.back() += inner.substr(k++, 2);
      continue;
    }
    if (c == '`') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && inner.compare(k, 2, ", ") == 0) {
      formulas.emplace_back();
      ++k;
      continue;
    }
    formulas.back() += c;
  }
  return formulas;
}

void checkModelFormula(const std::string& formula, const std::string& line) {
  std::vector<std::string> names;
  const std::string why = RCodeChecker::checkFormula(formula, columnNames(), &names, g_options);
  if (!why.empty()) fail(why, line + "\ntitles " + describeTitles(LMMdata::m_ColumnTitleVec));
  const auto tilde = formula.find(" ~ ");
  if (tilde == std::string::npos || names.empty() || names.front() != responseName())
    fail("model formula does not begin with the response", line);
}

std::vector<std::string> expectedNumberNames(const Roles& roles) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < LMMdata::m_NVariables; ++i)
    if (i == 0 || roles.continuous[i]) names.push_back(RCodeChecker::titleName(LMMdata::m_ColumnTitleVec[i]));
  return names;
}

void checkNumberLines(const std::vector<std::string>& lines, const Roles& roles) {
  const auto want = expectedNumberNames(roles);
  if (lines.size() != want.size())
    fail("wrong number of number lines", describeTitles(LMMdata::m_ColumnTitleVec));
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string why = RCodeChecker::checkNumberLine(lines[k], want[k], g_options);
    if (!why.empty()) fail(why, lines[k] + "\ntitles " + describeTitles(LMMdata::m_ColumnTitleVec));
  }
}

void checkScript(const std::string& script, const Roles& roles) {
  std::vector<std::string> factorLines, numberLines;
  std::istringstream in(script);
  std::string line, titlesLine;
  int modelLines = 0;
  // Number lines come before the comment that opens the factor lines.
  bool factorPart = false;
  while (std::getline(in, line)) {
    if (line.rfind("#Set \"fixed\"", 0) == 0) factorPart = true;
    if (line.rfind("dataObj$", 0) == 0) (factorPart ? factorLines : numberLines).push_back(line);
    if (line.rfind("dataTitles <- ", 0) == 0) titlesLine = line;
    if (line.rfind("modelFormulas <- ", 0) == 0)
      for (const std::string& formula : listedFormulas(line)) {
        checkModelFormula(formula, line);
        ++modelLines;
      }
  }
  if (modelLines != 2) fail("the script does not fit exactly two models", script);
  std::vector<std::string> readNames = columnNames();
  if (LMMdata::getFirstColumnRowNames()) {
    std::string rowNames = "row.names";
    for (int n = 1; std::find(readNames.begin(), readNames.end(), rowNames) != readNames.end(); ++n)
      rowNames = "row.names." + std::to_string(n);
    readNames.insert(readNames.begin(), rowNames);
  }
  const std::string why = RCodeChecker::checkTitlesLine(titlesLine, readNames);
  if (!why.empty()) fail(why, titlesLine + "\ntitles " + describeTitles(LMMdata::m_ColumnTitleVec));
  checkNumberLines(numberLines, roles);
  checkFactorLines(factorLines, roles);
}

void writeAndCheckScript(const Roles& roles) {
  LMMdata::m_IComparison = 0;
  LMMdata::m_WorkOffline = true;
  LMMdata::write(composeFormulas());
  const std::string scriptPath = LMMdata::printPath(LMMdata::Input, -1);
  if (!LMMdata::m_LastInputWritten) fail("the script was not written", scriptPath);
  const std::string script = readWhole(scriptPath);
  std::remove(scriptPath.c_str());
  // A title with a bidirectional control is renamed by the script and written
  // with \u escapes, which this checker does not read; such files are run
  // through R by the researchers' files test instead.
  for (const auto& title : LMMdata::m_ColumnTitleVec)
    if (RName::hasRefusedCharacter(RCodeChecker::titleName(title))) return;
  checkScript(script, roles);
}

#else

void checkFormulaText(const std::string& text, const std::string& context) {
  const std::string why = RCodeChecker::checkFormula(text, columnNames(), nullptr, g_options);
  if (!why.empty())
    fail(why, context + ":\n" + text + "\ntitles " + describeTitles(LMMdata::m_ColumnTitleVec));
}

// Without the script generator, the same checks on the lines it is to write.
void writeAndCheckScript(const Roles& roles) {
  std::vector<std::string> lines;
  for (unsigned i = 1; i < LMMdata::m_NVariables; ++i)
    if (!roles.random[i] && !roles.continuous[i]) {
      const std::string name = RName::code(LMMdata::m_ColumnTitleVec[i]);
      lines.push_back("dataObj$" + name + " <- as.factor(type.convert(dataObj$" + name + ", as.is = TRUE))");
    }
  checkFactorLines(lines, roles);
  for (const auto& formula : composeFormulas())
    checkFormulaText(RName::code(LMMdata::m_ColumnTitleVec[0]) + " ~ " + formula, "formula");
}

#endif

// The checker must tell good code from bad, or the fuzzing proves nothing.
void selfCheckChecker() {
  using namespace RCodeChecker;
  const std::vector<std::string> cols = {"rt", "a b", "if", "x`y", "p"};
  struct Case {
    std::string line, expected;
    bool good;
  };
  const Case factorCases[] = {
      {"dataObj$rt <- as.factor(type.convert(dataObj$rt, as.is = TRUE))", "rt", true},
      {"dataObj$`a b` <- as.factor(type.convert(dataObj$`a b`, as.is = TRUE))", "a b", true},
      {"dataObj$`x\\`y` <- as.factor(type.convert(dataObj$`x\\`y`, as.is = TRUE))", "x`y", true},
      {"dataObj$if <- as.factor(type.convert(dataObj$if, as.is = TRUE))", "if", false},
      {"dataObj$a b <- as.factor(type.convert(dataObj$a b, as.is = TRUE))", "a b", false},
      {"dataObj$`x`y` <- as.factor(type.convert(dataObj$`x`y`, as.is = TRUE))", "x`y", false},
      {"dataObj$x[system(\"id\")] <- as.factor(type.convert(dataObj$x[system(\"id\")], as.is = TRUE))",
       "x[system(\"id\")]", false},
      {"dataObj$`` <- as.factor(type.convert(dataObj$``, as.is = TRUE))", "", false},
      {"dataObj$rt <- as.factor(type.convert(dataObj$p, as.is = TRUE))", "rt", false},
  };
  for (const auto& c : factorCases)
    if (checkFactorLine(c.line, c.expected).empty() != c.good) fail("checker self-check failed", c.line);
  const std::pair<std::string, bool> formulaCases[] = {
      {"rt ~ p + `a b` + p:`a b` + (1|p) + (`a b`||p)", true},
      {"rt ~ `if` + (1 + p|`x\\`y`)", true},
      {"rt ~ if + (1|p)", false},
      {"rt ~ q + (1|p)", false},
      {"rt ~ p + (1|p", false},
      {"rt ~ p + (1|p)); system(\"id\"", false},
      {"rt ~ `a\\nb`", false},
  };
  for (const auto& [text, good] : formulaCases)
    if (checkFormula(text, cols).empty() != good) fail("checker self-check failed", text);
  const std::vector<std::string> titles = {"a b", "x\"); system(\"id"};
  const std::pair<std::string, bool> titlesCases[] = {
      {"dataTitles <- c(\"a b\", \"x\\\"); system(\\\"id\")", true},
      {"dataTitles <- c(\"a b\", \"x\"); system(\"id\")", false},
      {"dataTitles <- c(\"a b\")", false},
      {"dataTitles <- c(\"a b\", \"x\\q\")", false},
  };
  for (const auto& [line, good] : titlesCases)
    if (checkTitlesLine(line, titles).empty() != good) fail("checker self-check failed", line);
}

// Next refuses titles R cannot name columns by; what it lets through must
// have none of these.
bool titlesUsable(const std::vector<std::string>& titles) {
  std::vector<std::string> names;
  for (const auto& t : titles) {
    const std::string name = RCodeChecker::titleName(t);
    const bool dots = !name.empty() && name.find_first_not_of('.') == std::string::npos;
    const bool dotDotNumber = name.size() > 2 && name.compare(0, 2, "..") == 0 &&
                              name.find_first_not_of("0123456789", 2) == std::string::npos;
    if (name.empty() || dots || dotDotNumber || name.size() > 10000) return false;
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/pelvox-fuzz-XXXXXX";
  if (!mkdtemp(dir.data())) fail("mkdtemp failed", dir);
  g_dir = dir;
  g_dataPath = dir + "/data.csv";
  std::atexit([] {
    std::remove(g_dataPath.c_str());
    rmdir(g_dir.c_str());
  });
  const char* strict = std::getenv("PELVOX_FUZZ_STRICT");
  g_options.zeroLengthNames = !(strict && std::string(strict) == "1");
  selfCheckChecker();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeBytes(g_dataPath, data, size);
  LMMdata::read(g_dataPath);
  checkHeader(bytes);

  const auto& titles = LMMdata::m_ColumnTitleVec;
  if (titles.size() < 2) return 0;
  const bool usable = titlesUsable(titles);
  if (RName::titleProblem(titles).empty() != usable)
    fail(usable ? "usable titles refused" : "unusable titles let through", describeTitles(titles));
  if (!usable) return 0;
  const Roles roles = chooseRoles(titles);
  if (!LMMdata::Classified(1, 0, roles.random, roles.continuous))
    fail("a valid classification was refused", describeTitles(titles));
  writeAndCheckScript(roles);
  return 0;
}
