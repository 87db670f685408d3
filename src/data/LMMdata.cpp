#include "data/LMMdata.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "data/ColumnValues.h"
#include "data/RName.h"
#include "data/TextEncoding.h"

// Defined in this order on purpose: m_SummarySuffix is formed from m_TxtSuffix.
std::string LMMdata::m_InputFilePath = "_NO_PATH_ENTERED_";
std::string LMMdata::m_VirgulePath = "_NO_PATH_CONVERTED_";
std::vector<std::string> LMMdata::m_ColumnTitleVec;
std::vector<std::string> LMMdata::m_RandomNames;
unsigned LMMdata::m_MaxLengthFactorName = 0;
std::string LMMdata::m_Separator;
bool LMMdata::m_FirstColumnRowNames = false;
const std::string LMMdata::kUtf8 = "UTF-8";
const std::string LMMdata::kLatin1 = "latin1";
std::string LMMdata::m_FileEncoding = LMMdata::kUtf8;
unsigned LMMdata::m_iDependent = 0;
unsigned LMMdata::m_iParticipant = 1;
std::vector<bool> LMMdata::m_iRandom;
std::vector<bool> LMMdata::m_iContinuous;
ResponseKind::Kind LMMdata::m_ResponseKind = ResponseKind::Measurement;
ResponseKind::Link LMMdata::m_Link = ResponseKind::Logit;
std::optional<unsigned> LMMdata::m_iTrials;
std::string LMMdata::m_Event;
unsigned LMMdata::m_NVariables = 0;
std::string LMMdata::m_InputSuffix = ".R";
std::string LMMdata::m_OutputSuffix = ".Rout";
std::string LMMdata::m_ResultSuffix = ".Result";
std::string LMMdata::m_TxtSuffix = ".txt";
std::string LMMdata::m_WarningSuffix = ".Warning";
std::string LMMdata::m_ErrorSuffix = ".Error";
std::string LMMdata::m_ComparisonSuffix = ".Comparison";
std::string LMMdata::m_ProgressSuffix = ".Progress";
bool LMMdata::m_WorkOffline = false;
bool LMMdata::m_CreateUserLibrary = false;
bool LMMdata::m_SmallSampleTest = false;
unsigned LMMdata::m_BootstrapSimulations = 1000;
unsigned LMMdata::m_ImageResolution = 96;
unsigned LMMdata::m_BootstrapWorkers = 0;
std::string LMMdata::m_WarningModelStr = "model";
bool LMMdata::m_AnyWarnings = false;
std::string LMMdata::m_Model_Underscore = ".model_";
std::string LMMdata::m_SummarySuffix = ".summary" + LMMdata::m_TxtSuffix;
std::string LMMdata::m_LinearitySuffix = ".linearity.pdf";
std::string LMMdata::m_NormalitySuffix = ".normality.pdf";
std::string LMMdata::m_ModelBase = "lmm";
unsigned LMMdata::m_IComparison = 0;
unsigned char LMMdata::m_LastErrorR = 0;
std::uint32_t LMMdata::m_LastAbnormalEnd = 0;
bool LMMdata::m_LastInputWritten = false;
std::string LMMdata::m_RDirectoryInfoName = "_FileName_NOT_SET_";
std::string LMMdata::m_RDirectory = "_NOT_SET_";

namespace {

// A first line longer than this is not a header (a binary file without line
// feeds, say); reading stops there instead of pulling the whole file in.
constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 20;
// Spreadsheets, UTF-16 text and other binary files show a NUL byte within
// their first few kilobytes; a text data file never holds one.
constexpr std::size_t kSniffBytes = 8192;

bool isCommaOrSemicolon(char c) { return c == ',' || c == ';'; }

// A first line with tabs and neither "," nor ";" is a tab-separated file.
bool isTabSeparated(const std::string& line) {
  return line.find('\t') != std::string::npos && line.find_first_of(",;") == std::string::npos;
}

// Drops a leading byte-order mark; a line that is not UTF-8 is taken as
// Windows-1252 (Latin-1), the encoding of older spreadsheet exports, and
// becomes UTF-8 so that the windows and R see the same names.
std::string decodeHeader(std::string line, std::string& encoding) {
  if (line.rfind(TextEncoding::kUtf8Bom, 0) == 0) line.erase(0, TextEncoding::kUtf8Bom.size());
  if (TextEncoding::isValidUtf8(line)) {
    encoding = LMMdata::kUtf8;
    return line;
  }
  encoding = LMMdata::kLatin1;
  return TextEncoding::windows1252ToUtf8(line);
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The first line of the file, without its line feed and a carriage return
// before it; empty when the file cannot be opened or read, or is not a text
// file. C streams, because a read error (a folder, a lost network drive) must
// end the read, not throw.
std::string readFirstLine(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {};
  std::string start(kSniffBytes, '\0');
  start.resize(std::fread(start.data(), 1, start.size(), file.get()));
  if (std::ferror(file.get()) || start.find('\0') != std::string::npos) return {};

  std::string line;
  const std::size_t feed = start.find('\n');
  if (feed != std::string::npos) {
    line = start.substr(0, feed);
  } else {
    line = std::move(start);
    for (int c = std::getc(file.get()); c != EOF && c != '\n'; c = std::getc(file.get())) {
      if (c == '\0' || line.size() == kMaxHeaderBytes) return {};
      line.push_back(static_cast<char>(c));
    }
    if (std::ferror(file.get())) return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// An empty first title beside titled columns: the row names that R's
// write.csv ("") and pandas' to_csv (nothing) put first.
bool isRowNamesTitle(const std::vector<std::string>& titles) {
  const auto titled = [](const std::string& title) { return !RName::columnName(title).empty(); };
  return titles.size() > 1 && !titled(titles.front()) &&
         std::any_of(titles.begin() + 1, titles.end(), titled);
}

unsigned longestTitle(const std::vector<std::string>& titles) {
  std::size_t longest = 0;
  for (const std::string& title : titles) longest = std::max(longest, title.size());
  return static_cast<unsigned>(longest);
}

}  // namespace

void LMMdata::read(const std::string& path) {
  m_InputFilePath = path;
  BackslashToVirgule();
  m_Separator.clear();
  m_ColumnTitleVec.clear();
  m_MaxLengthFactorName = 0;
  m_ResponseKind = ResponseKind::Measurement;
  m_Link = ResponseKind::Logit;
  m_iTrials.reset();
  m_Event.clear();
  m_FirstColumnRowNames = false;

  std::string line = decodeHeader(readFirstLine(path), m_FileEncoding);
  if (!line.empty()) {
    const bool tabs = isTabSeparated(line);
    const auto isSeparator = [tabs](char c) { return tabs ? c == '\t' : isCommaOrSemicolon(c); };
    if (isSeparator(line.back()))
      m_Separator = line.substr(line.size() - 1);
    else
      line += tabs ? '\t' : ';';
    std::string title;
    for (char c : line) {
      if (!isSeparator(c)) {
        title += c;
        continue;
      }
      m_ColumnTitleVec.push_back(title);
      title.clear();
      if (m_Separator.empty()) m_Separator = std::string(1, c);
    }
  }
  m_FirstColumnRowNames = isRowNamesTitle(m_ColumnTitleVec);
  if (m_FirstColumnRowNames) m_ColumnTitleVec.erase(m_ColumnTitleVec.begin());
  m_MaxLengthFactorName = longestTitle(m_ColumnTitleVec);
  m_NVariables = static_cast<unsigned>(m_ColumnTitleVec.size());
}

bool LMMdata::Classified(unsigned iParticipant, unsigned iDependent, std::vector<bool> random,
                         std::vector<bool> continuous) {
  const std::size_t n = m_ColumnTitleVec.size();
  if (random.size() != n || iDependent >= n || iParticipant >= n || iParticipant == iDependent ||
      continuous.size() != n)
    return false;
  random[iParticipant] = true;
  m_RandomNames.clear();
  for (std::size_t i = 0; i < n; ++i)
    if (random[i]) m_RandomNames.push_back(m_ColumnTitleVec[i]);
  m_iDependent = iDependent;
  m_iParticipant = iParticipant;
  m_iContinuous = std::move(continuous);
  m_iRandom = std::move(random);
  return true;
}

bool LMMdata::setResponseKind(ResponseKind::Kind kind, ResponseKind::Link link,
                              std::optional<unsigned> iTrials) {
  if (!ResponseKind::takesTrials(kind)) {
    iTrials.reset();
  } else {
    const unsigned t = iTrials.value_or(m_NVariables);
    if (t >= m_iRandom.size() || t >= m_iContinuous.size() || t == m_iDependent || m_iRandom[t] ||
        m_iContinuous[t])
      return false;
  }
  m_ResponseKind = kind;
  m_Link = link;
  m_iTrials = iTrials;
  return true;
}

ResponseKind::Kind LMMdata::getResponseKind() { return m_ResponseKind; }
ResponseKind::Link LMMdata::getLink() { return m_Link; }
std::optional<unsigned> LMMdata::getTrials() { return m_iTrials; }
void LMMdata::setEvent(const std::string& event) { m_Event = event; }
std::string LMMdata::getEvent() { return m_Event; }

bool LMMdata::hasDecimalComma() { return m_Separator == ";"; }

std::vector<std::string> LMMdata::columnValues(unsigned column) {
  const ColumnValues::Format format{m_Separator, m_FileEncoding == kLatin1, hasDecimalComma(),
                                    m_FirstColumnRowNames};
  return ColumnValues::distinct(m_InputFilePath, format, column);
}

std::vector<std::string> LMMdata::getColumnTitleVec() { return m_ColumnTitleVec; }
unsigned LMMdata::getMaxLengthVariableName() { return m_MaxLengthFactorName; }
bool LMMdata::getFirstColumnRowNames() { return m_FirstColumnRowNames; }
unsigned LMMdata::getDependent() { return m_iDependent; }
unsigned LMMdata::getParticipant() { return m_iParticipant; }
std::vector<bool> LMMdata::getRandom() { return m_iRandom; }
std::vector<std::string> LMMdata::getRandomString() { return m_RandomNames; }
