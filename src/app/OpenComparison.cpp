/*
 * Reopens a saved comparison in two stages. First the choices text is read, parsed and matched to
 * its data file, and a refusal there leaves the shared LMMdata store untouched. Then a snapshot of
 * the store is taken, the data file's header is read into it, and titles and roles are checked,
 * with the snapshot put back if either fails. Old windows are closed and the Model Creation window
 * opened only after the last possible refusal.
 */
#include "app/OpenComparison.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "app/ChildFrames.h"
#include "app/SelectFrame.h"
#include "app/WxText.h"
#include "classify/ClassifyFrame.h"
#include "data/ComparisonChoices.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "model/ModelFrame.h"
#include "platform/Platform.h"

namespace OpenComparison {

const char* const FileWildcard = "Comparison choices (*.Choices)|*.Choices|All files (*.*)|*.*";
const char* const RefusedCaption = "Comparison not opened";

namespace {

// What reading a data file's header changes in the data store, kept so that
// a refused comparison leaves the store as it was.
class StoredHeader {
 public:
  // Must be constructed before LMMdata::read overwrites these values. A header field added to the
  // store needs a copy here and a line in putBack, or a refused file's value would stay behind.
  StoredHeader()
      : m_Path(LMMdata::m_InputFilePath),
        m_Virgule(LMMdata::m_VirgulePath),
        m_Titles(LMMdata::m_ColumnTitleVec),
        m_Separator(LMMdata::m_Separator),
        m_Encoding(LMMdata::m_FileEncoding),
        m_RowNames(LMMdata::m_FirstColumnRowNames),
        m_Longest(LMMdata::m_MaxLengthFactorName),
        m_Count(LMMdata::m_NVariables),
        m_Kind(LMMdata::m_ResponseKind),
        m_Link(LMMdata::m_Link),
        m_Trials(LMMdata::m_iTrials) {}

  void putBack() const {
    LMMdata::m_InputFilePath = m_Path;
    LMMdata::m_VirgulePath = m_Virgule;
    LMMdata::m_ColumnTitleVec = m_Titles;
    LMMdata::m_Separator = m_Separator;
    LMMdata::m_FileEncoding = m_Encoding;
    LMMdata::m_FirstColumnRowNames = m_RowNames;
    LMMdata::m_MaxLengthFactorName = m_Longest;
    LMMdata::m_NVariables = m_Count;
    LMMdata::m_ResponseKind = m_Kind;
    LMMdata::m_Link = m_Link;
    LMMdata::m_iTrials = m_Trials;
  }

 private:
  std::string m_Path;
  std::string m_Virgule;
  std::vector<std::string> m_Titles;
  std::string m_Separator;
  std::string m_Encoding;
  bool m_RowNames;
  unsigned m_Longest;
  unsigned m_Count;
  ResponseKind::Kind m_Kind;
  ResponseKind::Link m_Link;
  std::optional<unsigned> m_Trials;
};

constexpr std::size_t kMostChoicesBytes = std::size_t{1} << 20;

// Asks for one byte more than the limit: a file of 1,048,576 bytes comes back whole, while any
// longer one comes back as 1,048,577 bytes, which open() refuses by its size. An empty file gives
// an empty string; nullopt means the file could not be opened.
std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(Platform::filePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMostChoicesBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Returns false in every case, so a caller can show the box and leave in one statement. A caller
// that has changed the store puts it back first, because the text says nothing was changed.
bool refuse(wxWindow* parent, const std::string& path, const std::string& why) {
  std::ostringstream text;
  text << "The comparison in" << Txt::endl
       << path << Txt::endl
       << "cannot be opened." << Txt::endl
       << Txt::endl
       << why << Txt::endl
       << Txt::endl
       << "Nothing was changed.";
  wxMessageDialog box(parent, narrowToWx(text.str()), RefusedCaption, wxOK | wxICON_ERROR);
  box.ShowModal();
  return false;
}

// If a title occurs twice, the first column with it is returned.
std::optional<unsigned> columnOf(const std::vector<std::string>& titles, const std::string& title) {
  for (unsigned i = 0; i < titles.size(); ++i)
    if (titles[i] == title) return i;
  return std::nullopt;
}

// Puts the choices' roles and kind into the store, whose titles are the
// choices' own; false when the store refuses them.
bool putRoles(const ComparisonChoices& choices) {
  using Role = ComparisonChoices::Role;
  // Roles are matched to titles by position, so choices.roles needs an entry for each title. Roles
  // of Participant, Response, Covariate give participant 0, response 1 and covariate {false,
  // false, true}.
  const std::size_t n = choices.titles.size();
  unsigned response = 0;
  unsigned participant = 0;
  std::vector<bool> random(n, false);
  std::vector<bool> covariate(n, false);
  for (unsigned i = 0; i < n; ++i) {
    if (choices.roles[i] == Role::Response) response = i;
    if (choices.roles[i] == Role::Participant) participant = i;
    random[i] = choices.roles[i] == Role::OtherRandom;
    covariate[i] = choices.roles[i] == Role::Covariate;
  }
  const std::optional<unsigned> trials =
      choices.trials ? columnOf(choices.titles, *choices.trials) : std::optional<unsigned>();
  // The kind is set only once the roles have been accepted.
  return LMMdata::Classified(participant, response, random, covariate) &&
         LMMdata::setResponseKind(choices.kind, choices.link, trials);
}

// Relies on the choices path being the data path plus ".<N>.Choices". For "a.csv.12.Choices" and
// "a.csv", start is 6 and the last dot is at 8, which gives "12".
std::string numberOf(const std::string& choicesPath, const std::string& dataPath) {
  const std::size_t start = dataPath.size() + 1;
  const std::size_t end = choicesPath.rfind('.');
  return end > start ? choicesPath.substr(start, end - start) : std::string();
}

// The Classify window goes first, and its registration is cleared so that no later code reaches a
// closed window through ChildFrames.
void closeWindowsOfTheFileBefore() {
  if (ClassifyFrame* classify = ChildFrames::getLastChild()) {
    classify->Close();
    ChildFrames::resetLastChild();
  }
  ChildFrames::closeParent();
}

}  // namespace

bool askAndOpen(wxWindow* parent) {
  wxFileDialog dialog(parent, "Open comparison", "", "", FileWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_CANCEL) return false;
  const std::string path = wxToLocale(dialog.GetPath());
  return !path.empty() && open(parent, path);
}

bool open(wxWindow* parent, const std::string& choicesPath) {
  const std::optional<std::string> text = readText(choicesPath);
  if (!text) return refuse(parent, choicesPath, "The file cannot be read.");
  if (text->size() > kMostChoicesBytes)
    return refuse(parent, choicesPath, "The file is far too long to be a comparison choices file.");
  const ParsedChoices parsed = ComparisonChoices::parse(*text);
  if (!parsed.choices) return refuse(parent, choicesPath, parsed.problem);
  const ComparisonChoices& choices = *parsed.choices;

  const std::string dataPath = ComparisonChoices::dataPathOf(choicesPath);
  if (dataPath.empty())
    return refuse(parent, choicesPath,
                  "Its name does not end in .<number>.Choices, so the data file it belongs to is not known.");
  // Catches a choices file that was renamed or copied beside another data file.
  if (Platform::narrowPath(Platform::filePath(dataPath).filename()) != choices.dataFile)
    return refuse(parent, choicesPath,
                  "It was written for the data file \"" + choices.dataFile + "\", not for " + dataPath + ".");
  // Opened only to test that the file can be read, while the store is still unchanged.
  std::ifstream data(Platform::filePath(dataPath));
  if (!data)
    return refuse(parent, choicesPath, "Its data file " + dataPath + " is not there or cannot be read.");

  const StoredHeader before;
  LMMdata::read(dataPath);
  // Must pass before putRoles, whose column numbers are positions in the choices' own titles.
  const std::string titles = choices.titlesProblem(LMMdata::getColumnTitleVec());
  if (!titles.empty()) {
    before.putBack();
    return refuse(parent, choicesPath, titles);
  }
  if (!putRoles(choices)) {
    before.putBack();
    return refuse(parent, choicesPath, "The file is damaged: its roles do not fit together.");
  }
  // StoredHeader does not hold these options, so they are set only when nothing can be refused any
  // more.
  LMMdata::setSmallSampleTest(choices.smallSampleTest);
  LMMdata::setBootstrapSimulations(choices.bootstrapSimulations);
  // The given parent may be the Select window itself, so it is not used from here on.
  closeWindowsOfTheFileBefore();
  ModelFrame::openWithModels(choices.models, "Comparison " + numberOf(choicesPath, dataPath) +
                                                 " opened again: press Compare Models to run it again");
  return true;
}

}  // namespace OpenComparison
