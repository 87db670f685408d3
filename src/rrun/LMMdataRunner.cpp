#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/LMMdata.h"
#include "data/Txt.h"
#include "platform/Platform.h"
#include "platform/PreparedR.h"
#include "rrun/ComparisonHeadlines.h"
#include "rrun/ComparisonScript.h"
#include "rrun/PreparedRSettings.h"

namespace {

bool canOpen(const std::string& path) { return std::ifstream(path).is_open(); }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  while (!all.empty() && (all.back() == '\n' || all.back() == '\r')) all.pop_back();
  return all;
}

// The script's own notes among the warnings, which the box shows as they
// are: the second optimizer's verdicts on fits lme4 warned about, a linear
// model of a response of two values, overdispersed counts and successes, a
// pattern in the binned residuals of two outcomes.
const char* const kBoxNotes[] = {"refit with a second optimizer", "the response holds only two values",
                                 "the counts are overdispersed", "the successes are overdispersed",
                                 "the binned residuals show a pattern"};

bool isBoxNote(const std::string& message) {
  for (const char* note : kBoxNotes)
    if (message.rfind(note, 0) == 0) return true;
  return false;
}

// Those notes, one line each as "formula: note" (or "column: note"), from
// the warnings file.
std::string boxNotes(unsigned iComparison) {
  std::ifstream in(LMMdata::printPath(LMMdata::Warning, -1, iComparison));
  std::string notes;
  for (std::string line; std::getline(in, line);) {
    const std::size_t split = line.rfind(';');
    if (split == std::string::npos || !isBoxNote(line.substr(split + 1))) continue;
    notes += Txt::endl + line.substr(0, split) + ": " + line.substr(split + 1);
  }
  return notes;
}

std::string successText(unsigned iComparison, bool anyWarnings) {
  std::ostringstream text;
  text << Txt::endl
       << "Summaries, diagnostic figures and results saved in same folder as " << LMMdata::m_VirgulePath
       << Txt::endl;
  for (const std::string& headline :
       ComparisonHeadlines::read(LMMdata::printPath(LMMdata::Comparison, -1, iComparison)))
    text << Txt::endl << headline << Txt::endl;
  if (anyWarnings)
    text << Txt::endl
         << "Note that there may also be some warnings:"
         << "details are in " << LMMdata::printPath(LMMdata::Warning, -1, iComparison)
         << boxNotes(iComparison);
  return text.str();
}

// A missing file counts as older than any other.
std::filesystem::file_time_type modified(const std::string& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

void removeFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(Platform::filePath(path), error);
}

// A cancelled run leaves no result, nor the reason the script's error
// handler wrote when R was interrupted: each is removed when the run could
// have written it (it is not older than the script), while one of an earlier
// session that the run did not reach stays as it was.
void removeWhatACancelledRunWrote() {
  const std::string script = LMMdata::printPath(LMMdata::Input, -1);
  for (const LMMdata::Suffix kind : {LMMdata::Result, LMMdata::Error}) {
    const std::string path = LMMdata::printPath(kind, -1);
    if (canOpen(path) && modified(path) >= modified(script)) removeFile(path);
  }
}

// The last lines of the transcript: what R was doing when it was ended.
constexpr std::size_t kLastLinesShown = 12;

std::string lastLines(const std::string& text) {
  std::size_t start = text.size();
  for (std::size_t lines = 0; start > 0 && lines < kLastLinesShown; ++lines) {
    const std::size_t feed = text.rfind('\n', start - 1);
    start = feed == std::string::npos ? 0 : feed;
  }
  return text.substr(start == 0 ? 0 : start + 1);
}

std::string noResultText() {
  std::ostringstream text;
  text << "Script was run in R" << Txt::endl
       << "However, there may be an error trying to open " << LMMdata::m_ResultSuffix << " file";
  return text.str();
}

// The script run through the prepared R when it can take it, else by a cold
// start. Either way the R folder's bin goes in front of PATH once, as
// Platform::runR puts it.
Platform::RunStatus runScript(PreparedR* prepared) {
  const std::string script = LMMdata::printPath(LMMdata::Input, -1);
  const std::string transcript = LMMdata::printPath(LMMdata::Output, -1);
  if (prepared && prepared->fits(LMMdata::m_RDirectory, PreparedRSettings::fromStore()) &&
      prepared->alive()) {
    const Platform::RunStatus status = prepared->run(script, transcript);
    if (status != PreparedR::kNotUsable) {
      Platform::prependRBinToPath(LMMdata::m_RDirectory);
      return status;
    }
  }
  return Platform::runR(LMMdata::m_RDirectory, script, transcript);
}

}  // namespace

std::string PreparedRSettings::fromStore() {
  std::ostringstream text;
  text << "R folder: " << LMMdata::m_RDirectory << "\n"
       << "Work offline: " << LMMdata::m_WorkOffline << "\n"
       << "Create user library: " << LMMdata::m_CreateUserLibrary << "\n"
       << "Small-sample test: " << LMMdata::m_SmallSampleTest << "\n";
  return text.str();
}

std::string LMMdata::RunR() { return RunR(nullptr); }

std::string LMMdata::RunR(PreparedR* prepared) {
  // The script writes the progress file while it runs and removes it; one
  // left by a run that was ended is not this run's.
  const std::string progress = printPath(Progress, -1);
  removeFile(progress);
  const Platform::RunStatus status = runScript(prepared);
  removeFile(progress);
  if (status == Platform::kCancelled) {
    m_LastErrorR = Cancelled;
    removeWhatACancelledRunWrote();
    return "_ERROR_";
  }
  if (status.abnormalEnd != 0) {
    m_LastErrorR = EndedUnexpectedly;
    m_LastAbnormalEnd = status.abnormalEnd;
    return "_ERROR_";
  }
  if (status != 0) {
    // The script leaves its reason behind whenever it stops; without one, R
    // did not get to run it.
    m_LastErrorR = canOpen(printPath(Error, -1)) ? ScriptStopped : RNotStarted;
    return "_ERROR_";
  }
  m_LastErrorR = RanToEnd;
  ReadWarnings();
  return canOpen(printPath(Result, -1)) ? successText(m_IComparison, m_AnyWarnings) : noResultText();
}

bool LMMdata::RanToItsEnd(unsigned iComparison) {
  const std::string result = printPath(Result, -1, iComparison);
  return canOpen(result) && modified(result) >= modified(printPath(Input, -1, iComparison));
}

std::string LMMdata::ResultsReport(unsigned iComparison) {
  return successText(iComparison, canOpen(printPath(Warning, -1, iComparison)));
}

std::string LMMdata::ReadError(unsigned iComparison) {
  const std::string error = printPath(Error, -1, iComparison);
  return modified(error) >= modified(printPath(Input, -1, iComparison)) ? readText(error) : std::string();
}

std::string LMMdata::UnexpectedEndText() {
  const std::string transcript = printPath(Output, -1);
  const std::string written = lastLines(readText(transcript));
  std::ostringstream text;
  text << "R ended unexpectedly (" << Platform::abnormalEndText(m_LastAbnormalEnd)
       << ") while fitting comparison " << m_IComparison << "." << Txt::endl
       << Txt::endl
       << "No comparison result was produced. ";
  if (written.empty())
    text << "R had written nothing";
  else
    text << "What R had written last (the whole transcript is in " << transcript << "):" << Txt::endl
         << written;
  text << Txt::endl
       << Txt::endl
       << "To run the script by hand, paste this line into an R console and press enter:" << Txt::endl
       << ComparisonScript::sourceLine(printPath(Input, -1)) << Txt::endl;
  return text.str();
}

LMMdata::RunOutcome LMMdata::GetLastErrorR() {
  return m_LastInputWritten ? static_cast<RunOutcome>(m_LastErrorR) : ScriptNotWritten;
}

std::string LMMdata::ReadError() { return readText(printPath(Error, -1)); }

void LMMdata::ReadWarnings() { m_AnyWarnings = canOpen(printPath(Warning, -1)); }
