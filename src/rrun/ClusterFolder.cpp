/*
 * Writes a bootstrap comparison as a folder of Slurm jobs and later copies the results found in
 * such a folder back beside the data file. Both write() functions lead to writeFolder(), which
 * writes the comparison script, copies in the data and choices, looks for measured first
 * simulations, and from them works out the time and memory put into the job files. bringBack()
 * goes the other way: it reads the comparison number from the folder's name and checks data,
 * choices and result before it copies. The data file, the comparison number and the simulation
 * count come from LMMdata's static members, so these must describe the comparison in question
 * during a call.
 */
#include "rrun/ClusterFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <optional>
#include <sstream>

#include "data/ComparisonChoices.h"
#include "data/LMMdata.h"
#include "data/RName.h"
#include "platform/Platform.h"
#include "rrun/ComparisonScript.h"
#include "rrun/RSources.h"
#include "rrun/RTemplate.h"
#include "rrun/ScriptValues.h"
#include "rrun/SmallSampleChoice.h"

namespace fs = std::filesystem;

namespace {

// The folder of the shares' results, inside the cluster folder.
const char* const kSharesFolder = "shares";
// instructions() spells this name out inside its text, so a new name has to be entered there too.
const char* const kBatchScript = "pelvox.sbatch";
// The desktop's first simulations, in the folder (the merge compares them).
const char* const kFirstSimulationsFile = "first-simulations.txt";
// How far back a desktop run of the same comparison is looked for.
constexpr unsigned kComparisonsLookedBack = 200;

unsigned roundedUp(double value, unsigned step) {
  // At least one whole step, even for 0: with a step of 5, 12 becomes 15 and 0 becomes 5.
  return std::max(1u, static_cast<unsigned>(std::ceil(value / step))) * step;
}

// Hours, minutes and seconds as Slurm reads them: 65 minutes become "1:05:00". Hours are not
// turned into days.
std::string slurmTime(unsigned minutes) {
  std::ostringstream text;
  text << minutes / 60 << ":" << (minutes % 60 < 10 ? "0" : "") << minutes % 60 << ":00";
  return text.str();
}

std::optional<std::string> readBytes(const std::string& path) {
  // Read as binary because callers compare whole files byte for byte. A file that cannot be opened
  // gives nothing, while an empty one gives an empty string.
  std::ifstream in(Platform::filePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeText(const fs::path& path, const std::string& text) {
  // Binary keeps the line ends as "\n" on Windows too; bash on the cluster would stumble over
  // carriage returns.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// The rows below the header, counted as lines (a last line without its end
// counts too).
std::uintmax_t dataRows(const std::string& path, unsigned headerLines) {
  std::ifstream in(Platform::filePath(path), std::ios::binary);
  std::uintmax_t lines = 0;
  char last = '\n';
  char buffer[1 << 16];
  // The last, partly filled read sets the stream's fail state but still delivers bytes, so
  // gcount() decides whether to go on. Inside the loop got is therefore at least 1, and buffer[got
  // - 1] exists.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    lines += static_cast<std::uintmax_t>(std::count(buffer, buffer + got, '\n'));
    last = buffer[got - 1];
  }
  // "a\nb\nc" holds two line ends but three lines, so with one header line it has 2 rows. An empty
  // file keeps the initial '\n' in last and adds nothing.
  if (last != '\n') ++lines;
  return lines > headerLines ? lines - headerLines : 0;
}

std::string fileName(const std::string& path) {
  return Platform::narrowPath(Platform::filePath(path).filename());
}

// The folder of the data file, with its last "/", as the script's paths begin.
std::string dataFolderPrefix() {
  const std::string& path = LMMdata::m_VirgulePath;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void makeRelative(std::string& path, const std::string& prefix) {
  // With the prefix "C:/data/", "C:/data/a.csv" becomes "a.csv". A path that does not begin with
  // the prefix is left whole.
  if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
}

// The comparison script as the folder's jobs run it: every path inside the
// folder, no package installed, no progress file, its bootstrap's
// statistics from the shares.
std::string folderScript(const ModelPair& models, unsigned shares) {
  ScriptValues parts = ScriptValues::fromStore(models);
  const std::string prefix = dataFolderPrefix();
  for (std::string* path : {&parts.dataFile, &parts.errorFile, &parts.resultFile, &parts.warningFile,
                            &parts.comparisonFile, &parts.reportFile, &parts.reportPage})
    makeRelative(*path, prefix);
  for (std::string& image : parts.effectImages) makeRelative(image, prefix);
  for (ScriptValues::Model& model : parts.models)
    for (std::string* path : {&model.summaryFile, &model.linearityFile, &model.normalityFile,
                              &model.linearityImage, &model.normalityImage})
      makeRelative(*path, prefix);
  parts.workOffline = true;
  parts.createUserLibrary = false;
  // From here on smallSample has to be set. The public write() makes sure by asking for the "PB"
  // test first; writeForRunning() makes no such check, so its caller may only come with a
  // bootstrap comparison.
  parts.smallSample->progressFile.clear();
  parts.smallSample->firstFile.clear();
  // A bare name, as the jobs run inside the folder; firstSimulations() puts the file there when it
  // has any.
  parts.smallSample->clusterFirstFile = kFirstSimulationsFile;
  // The batch script asks for one CPU a job, so the parallel work lies in the number of shares.
  parts.smallSample->workers = 1;
  parts.smallSample->clusterShares = shares;
  parts.smallSample->clusterFolder = kSharesFolder;
  return ComparisonScript::compose(parts);
}

std::string withFunctions(std::string_view body) {
  // The shared R sources go in front of the body, so each job script carries them itself and finds
  // them defined when the body runs.
  return std::string(RSources::bootstrap) + "\n" + std::string(RSources::clusterfirst) + "\n" +
         std::string(RSources::cluster) + "\n" + std::string(body);
}

std::string rString(const std::string& text) { return "\"" + RName::escapeString(text) + "\""; }

std::string comparisonName(unsigned comparison) {
  // For comparison 3 of data.csv this is "data.csv.3", the stem that bringBack() expects before
  // each result file's ending.
  return fileName(LMMdata::m_InputFilePath) + "." + std::to_string(comparison);
}

struct FolderFile {
  std::string name;
  std::string text;
};

// The files written once the time and memory are known.
std::vector<FolderFile> jobFiles(unsigned shares, const ClusterFolder::Estimate& estimate,
                                 unsigned comparison, const std::string& folder) {
  // A name without a folder, because the merge runs inside the cluster folder.
  const std::string errorFile = comparisonName(comparison) + LMMdata::m_ErrorSuffix + LMMdata::m_TxtSuffix;
  return {{"fit.R", std::string(RSources::clusterfit)},
          {"share.R", withFunctions(RSources::clustershare)},
          {"merge.R",
           withFunctions(RTemplate::fill(RSources::clustermerge, {{"errorFile", rString(errorFile)}}))},
          {"check.R", withFunctions(RSources::clustercheck)},
          {kBatchScript, ClusterFolder::batchScript(estimate, comparison)},
          {"submit.sh", ClusterFolder::submitScript(shares, estimate, comparison)},
          {"README.txt", ClusterFolder::instructions(folder, shares, estimate) + "\n" +
                             ClusterFolder::estimateBasis(estimate) + "\n"}};
}

std::optional<std::filesystem::file_time_type> lastWritten(const std::string& path) {
  std::error_code error;
  // The overload with an error code does not throw; a missing file simply has no time.
  const auto time = fs::last_write_time(Platform::filePath(path), error);
  if (error) return std::nullopt;
  return time;
}

// The text is kept beside the parsed values, so that the record goes into the cluster folder
// exactly as the desktop run wrote it.
struct KeptRecord {
  std::string text;
  ClusterFolder::Measured measured;
};

// The first simulations of the latest desktop run of this comparison: the
// same choices (models, roles, kind, simulations), a data file not written
// since, and a whole record.
std::optional<KeptRecord> desktopRecord(unsigned comparison) {
  const std::optional<std::string> choices =
      readBytes(ComparisonChoices::pathFor(LMMdata::m_InputFilePath, comparison));
  const auto dataWritten = lastWritten(LMMdata::m_InputFilePath);
  if (!choices || !dataWritten) return std::nullopt;
  // Comparison 250 looks back as far as 50, comparison 30 as far as 1. For comparison 0 the loop
  // does not run at all.
  const unsigned oldest = comparison > kComparisonsLookedBack ? comparison - kComparisonsLookedBack : 1;
  // Begins with this comparison itself and goes down, so the latest usable record wins.
  for (unsigned earlier = comparison; earlier >= oldest && earlier > 0; --earlier) {
    const std::string path = LMMdata::printPath(LMMdata::FirstSimulations, -1, earlier);
    const std::optional<std::string> text = readBytes(path);
    if (!text) continue;
    const auto recorded = lastWritten(path);
    // A record older than the data file may describe other data. A choices file that cannot be
    // read counts as different, because choices is known to hold a value here.
    if (!recorded || *recorded < *dataWritten ||
        readBytes(ComparisonChoices::pathFor(LMMdata::m_InputFilePath, earlier)) != choices)
      continue;
    std::optional<ClusterFolder::Measured> measured =
        ClusterFolder::parseFirstSimulations(*text, LMMdata::m_BootstrapSimulations);
    if (!measured) continue;
    measured->where = "on this computer's run of comparison " + std::to_string(earlier);
    return KeptRecord{*text, *measured};
  }
  return std::nullopt;
}

// Pelvox's short run in the folder: the comparison script up to the
// bootstrap and its first simulations, recorded in the folder; its
// transcript stays in logs/.
std::optional<ClusterFolder::Measured> shortRun(const fs::path& folder, const std::string& rFolder) {
  // An empty folder means that no R may be started. As with every other failure in this function,
  // the result is then none, and the estimate falls back on the rule by rows instead of the write
  // being given up.
  if (rFolder.empty()) return std::nullopt;
  std::error_code error;
  // The error is not looked at here, because without the folder the script below cannot be written
  // and the function ends there.
  fs::create_directories(folder / "logs", error);
  const std::string logs = Platform::narrowPath(folder / "logs");
  const std::string script = Platform::joinPath(logs, "first-simulations.R");
  const std::string folderForR = Platform::pathForR(Platform::narrowPath(folder));
  if (!writeText(Platform::filePath(script),
                 RTemplate::fill(RSources::clustershortrun, {{"folder", rString(folderForR)}})))
    return std::nullopt;
  if (Platform::runR(rFolder, script, Platform::joinPath(logs, "first-simulations.Rout")) != 0)
    return std::nullopt;
  const std::optional<std::string> text = readBytes(Platform::narrowPath(folder / kFirstSimulationsFile));
  if (!text) return std::nullopt;
  std::optional<ClusterFolder::Measured> measured =
      ClusterFolder::parseFirstSimulations(*text, LMMdata::m_BootstrapSimulations);
  if (measured) measured->where = "by Pelvox's short run on this computer when it wrote this folder";
  return measured;
}

// The first simulations for the folder: kept from a desktop run (copied in),
// else from a short run with the R of `rFolder` (none when empty).
std::optional<ClusterFolder::Measured> firstSimulations(unsigned comparison, const fs::path& folder,
                                                        const std::string& rFolder) {
  if (const std::optional<KeptRecord> kept = desktopRecord(comparison)) {
    // The measured values are used only if their record is in the folder as well, since the merge
    // compares that very file. When it cannot be written, the short run gets its turn.
    if (writeText(folder / kFirstSimulationsFile, kept->text)) return kept->measured;
  }
  return shortRun(folder, rFolder);
}

bool copyInto(const std::string& from, const fs::path& folder) {
  std::error_code error;
  fs::copy_file(Platform::filePath(from), folder / Platform::filePath(from).filename(),
                fs::copy_options::overwrite_existing, error);
  return !error;
}

std::string notWritten(const std::string& folder, const std::string& why) {
  return "Pelvox could not write the folder " + folder + ": " + why;
}

// The comparison number of a folder named "<data file>.<N>.cluster", or 0.
unsigned numberOfFolder(const std::string& folderName, const std::string& dataName) {
  const std::string tail = ".cluster";
  if (folderName.size() <= dataName.size() + 1 + tail.size() ||
      folderName.compare(0, dataName.size(), dataName) || folderName[dataName.size()] != '.' ||
      folderName.compare(folderName.size() - tail.size(), tail.size(), tail))
    return 0;
  // For data.csv and "data.csv.12.cluster" this takes 19 - 8 - 8 - 1 = 2 characters from position
  // 9, which is "12". The length test above guarantees at least one character here.
  const std::string digits =
      folderName.substr(dataName.size() + 1, folderName.size() - tail.size() - dataName.size() - 1);
  // Nine digits at most keep the number within an unsigned, and stoul from throwing. A folder
  // numbered 0 ends up as "not a cluster folder" too.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<unsigned>(std::stoul(digits));
}

bool isOutputName(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  // The script and the choices already lie beside the data file and must not be replaced by the
  // folder's copies, whose script has other paths and settings. "data.csv.3.Result" passes for the
  // prefix "data.csv.3.", while "data.csv.3.R" does not.
  return rest != "R" && rest != "Choices";
}

// Every line of the text under a step of the instructions.
std::string indented(const std::string& text) {
  std::string lines = "   " + text;
  for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1))
    lines.insert(at + 1, "   ");
  return lines;
}

// The text as comment lines of at most about 100 characters.
std::string commented(const std::string& paragraph) {
  std::istringstream words(paragraph);
  std::string text, line, word;
  // Reading word by word also swallows line breaks, so no part of the text can end up in the batch
  // script without its "#".
  while (words >> word) {
    // 98 characters and the "# " in front make 100. A single longer word is not split and gets a
    // line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > 98) {
      text += "# " + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) text += "# " + line + "\n";
  return text;
}

ClusterFolder::BroughtBack refused(const std::string& why) {
  ClusterFolder::BroughtBack result;
  result.problem = why;
  return result;
}

}  // namespace

namespace ClusterFolder {

// Reads lines of a name and a number, in any order; unknown names are passed over, and a repeated
// name keeps its last value. The record is refused unless it was made for the same total of
// simulations and holds a time, a peak and at least one statistic. The time before the bootstrap
// may be absent, as estimate() has a substitute for it.
std::optional<Measured> parseFirstSimulations(const std::string& text, unsigned simulations) {
  std::istringstream lines(text);
  std::string line;
  std::optional<double> seconds, megabytes, before, count;
  unsigned statistics = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    double value = 0;
    // A line without a number after its name is skipped, so a statistic written as NA is not
    // counted.
    if (!(fields >> name >> value)) continue;
    if (name == "simulations") count = value;
    if (name == "seconds-per-simulation") seconds = value;
    if (name == "peak-megabytes") megabytes = value;
    if (name == "seconds-before-bootstrap") before = value;
    if (name == "statistic") ++statistics;
  }
  // The negated comparisons also turn away NaN, for which a plain "less than 0" would be false.
  if (!count || *count != simulations || !seconds || !megabytes || statistics == 0 || !(*seconds >= 0) ||
      !(*megabytes > 0))
    return std::nullopt;
  Measured measured;
  measured.secondsPerSimulation = *seconds;
  measured.peakMegabytes = *megabytes;
  measured.secondsBefore = before;
  // The statistics actually recorded, not the planned total: a record for 1000 simulations with 20
  // statistic lines gives 20.
  measured.simulations = statistics;
  return measured;
}

Estimate estimate(std::uintmax_t rows, unsigned simulationsPerShare,
                  const std::optional<Measured>& measured) {
  Estimate result;
  result.rows = rows;
  result.simulationsPerShare = simulationsPerShare;
  result.measured = measured;
  // For shares of 25 simulations at 40 s and a peak of 600 MB: the refits take 1000 s, so a share
  // asks for 2 + 33.3 minutes, rounded up to 40. With no time before the bootstrap, ten refits
  // (400 s) stand in and the fit and merge jobs get 5 + 20 = 25 minutes. Memory is 900 + 200 =
  // 1100 MB.
  if (measured) {
    const double refits = simulationsPerShare * measured->secondsPerSimulation;
    const double before = measured->secondsBefore.value_or(10.0 * measured->secondsPerSimulation);
    result.shareMinutes = std::max(10u, roundedUp(2.0 + 2.0 * refits / 60.0, 5));
    result.stepMinutes = roundedUp(5.0 + 3.0 * before / 60.0, 5);
    result.megabytes = roundedUp(1.5 * measured->peakMegabytes + 200.0, 100);
    return result;
  }
  // The rule by rows: 100,000 rows count as 51 s a fit, so 25 simulations ask for 44.5 minutes,
  // rounded up to 45. The fit and merge jobs get 7.55, rounded up to 10, and memory is 1500 MB.
  const double fitSeconds = 1.0 + static_cast<double>(rows) / 2000.0;
  result.shareMinutes = std::max(10u, roundedUp(2.0 + 2.0 * simulationsPerShare * fitSeconds / 60.0, 5));
  result.stepMinutes = roundedUp(5.0 + 3.0 * fitSeconds / 60.0, 5);
  result.megabytes = roundedUp(500.0 + static_cast<double>(rows) / 100.0, 100);
  return result;
}

std::string estimateSummary(const Estimate& estimate) {
  if (!estimate.measured)
    return "Time and memory asked of Slurm come from Pelvox's rule by rows:\nno first simulations were "
           "measured on this computer (README.txt says more).";
  std::ostringstream text;
  // Before std::fixed the precision means significant digits, so 0.04567 s shows as 0.0457; after
  // it, decimals, so the peak shows as whole megabytes.
  text << "Time and memory asked of Slurm come from the first " << estimate.measured->simulations
       << " simulations measured " << estimate.measured->where << ":\n"
       << std::setprecision(3) << estimate.measured->secondsPerSimulation << " s each and a peak of "
       << std::fixed << std::setprecision(0) << estimate.measured->peakMegabytes
       << " MB, with a margin (README.txt says which).";
  return text.str();
}

std::string estimateBasis(const Estimate& estimate) {
  // The factors and minutes in both texts repeat the arithmetic of estimate() in words; a change
  // there has to be made here as well.
  const std::optional<Measured>& measured = estimate.measured;
  if (!measured)
    return "Time and memory by Pelvox's rule for " + std::to_string(estimate.rows) + " rows and " +
           std::to_string(estimate.simulationsPerShare) +
           " simulations a share (no first simulations were measured on this computer): one fit of both "
           "models taken as 1 + rows/2000 seconds, a share twice its refits and 2 minutes, 500 MB and 10 KB "
           "a "
           "row.";
  std::ostringstream text;
  text << "Time and memory from the first " << measured->simulations << " simulations measured "
       << measured->where << ": " << std::setprecision(3) << measured->secondsPerSimulation
       << " s a simulation, a peak of " << std::fixed << std::setprecision(0) << measured->peakMegabytes
       << " MB. A share of " << estimate.simulationsPerShare
       << " simulations asks for twice its refits (a cluster's core may be slower, and a share that reaches "
          "its limit is lost) and 2 minutes for R, at least 10 minutes; the fit and merge jobs 5 minutes and "
          "three times the script's work before the bootstrap (";
  if (measured->secondsBefore)
    text << std::setprecision(1) << *measured->secondsBefore << " s";
  else
    text << "taken as ten refits";
  text << "); memory 1.5 times the peak and 200 MB.";
  return text.str();
}

// One share for every 25 simulations begun, between 1 and 100: 1000 simulations give 40 shares, 10
// give 1, and 5000 stop at 100.
unsigned defaultShares(unsigned simulations) { return std::max(1u, std::min(100u, (simulations + 24) / 25)); }

std::string pathFor(unsigned comparison) {
  // numberOfFolder() takes this name apart again when the folder comes back, so the two must
  // change together.
  return LMMdata::m_InputFilePath + "." + std::to_string(comparison) + ".cluster";
}

// The time written here is a share's; submit.sh gives the fit and merge jobs their own on sbatch's
// command line, which overrides the directive. The memory holds for all three.
std::string batchScript(const Estimate& estimate, unsigned comparison) {
  std::ostringstream text;
  // The #SBATCH lines must stay above the first command, because sbatch stops reading directives
  // there. The cd is needed since Slurm runs a copy of the script from elsewhere and the R files
  // are named without a folder. exec makes Rscript's exit status the job's own, on which the
  // dependency of the shares on the fit rests. "${1:-}" lets a call without a step reach the usage
  // line despite set -u.
  text
      << "#!/bin/bash\n"
      << "# One job of Pelvox's bootstrap of comparison " << comparison << ": \"fit\" (both models, once),\n"
      << "# \"share\" (one share of the simulations, the array's task id its number) or \"merge\".\n"
      << "# submit.sh submits all three; each takes one CPU.\n"
      << "#SBATCH --job-name=pelvox-" << comparison << "\n"
      << "#SBATCH --ntasks=1\n"
      << "#SBATCH --cpus-per-task=1\n"
      << "#SBATCH --time=" << slurmTime(estimate.shareMinutes) << "\n"
      << "#SBATCH --mem=" << estimate.megabytes << "M\n"
      << commented(estimateBasis(estimate))
      << "# Change them here (the fit and merge jobs get theirs in submit.sh).\n"
      << "\n"
      << "# SITE: where R comes as a module, remove the first \"#\" of the next line (and name the module as "
         "the "
         "site does)\n"
      << "# module load R\n"
      << "\n"
      << "set -eu\n"
      << "cd \"${SLURM_SUBMIT_DIR:-.}\"\n"
      << "export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1\n"
      << "case \"${1:-}\" in\n"
      << "  fit) exec Rscript fit.R ;;\n"
      << "  share) exec Rscript share.R \"${SLURM_ARRAY_TASK_ID:?the share step runs as a task of the "
         "array}\" ;;\n"
      << "  merge) exec Rscript merge.R ;;\n"
      << "  *) echo \"usage: sbatch " << kBatchScript
      << " fit|share|merge (bash submit.sh submits them all)\" >&2; "
         "exit 2 ;;\n"
      << "esac\n";
  return text.str();
}

std::string submitScript(unsigned shares, const Estimate& estimate, unsigned comparison) {
  const std::string job = "pelvox-" + std::to_string(comparison);
  // For the fit and merge jobs only; the array is submitted without a time and so takes the one in
  // the batch script.
  const std::string stepTime = slurmTime(estimate.stepMinutes);
  std::ostringstream text;
  // The shares wait with afterok, and are dropped if the fit fails, since they have nothing to
  // refit without it. The merge waits with afterany and so runs even after failed shares, which
  // lets it name them. Given a list such as 3,7, the script skips the fit and leaves the
  // dependency empty. logs has to exist before the first sbatch, as Slurm does not create the
  // folder of an output file. jobId cuts off the ";cluster" that --parsable may add to the number.
  text << "#!/bin/bash\n"
       << "# Submits Pelvox's bootstrap of comparison " << comparison << " to Slurm, from this folder:\n"
       << "#   bash submit.sh        the fit job, then the array of " << shares << " shares, then the merge\n"
       << "#   bash submit.sh 3,7    shares 3 and 7 again (as the merge asks), then the merge\n"
       << "# Pelvox submits nothing itself: run this where Slurm's sbatch is.\n"
       << "set -euo pipefail\n"
       << "cd \"$(dirname \"$0\")\"\n"
       << "mkdir -p logs " << kSharesFolder << "\n"
       << "jobId() { echo \"${1%%;*}\"; }\n"
       << "after=()\n"
       << "shares=\"1-" << shares << "\"\n"
       << "if [ $# -eq 0 ]; then\n"
       << "  fit=$(jobId \"$(sbatch --parsable --job-name=" << job << "-fit --time=" << stepTime
       << " --output=logs/fit-%j.out " << kBatchScript << " fit)\")\n"
       << "  after=(--dependency=afterok:$fit --kill-on-invalid-dep=yes)\n"
       << "  echo \"fit job $fit\"\n"
       << "else\n"
       << "  shares=\"$1\"\n"
       << "fi\n"
       << "array=$(jobId \"$(sbatch --parsable \"${after[@]}\" --job-name=" << job
       << "-share --array=\"$shares\" --output=logs/share-%a.out " << kBatchScript << " share)\")\n"
       << "echo \"shares $shares: job array $array\"\n"
       << "merge=$(jobId \"$(sbatch --parsable --dependency=afterany:$array --job-name=" << job
       << "-merge --time=" << stepTime << " --output=logs/merge-%j.out " << kBatchScript << " merge)\")\n"
       << "echo \"merge job $merge: when it has ended, logs/merge-$merge.out says how it went\"\n";
  return text.str();
}

std::string instructions(const std::string& folder, unsigned shares, const Estimate& estimate) {
  std::ostringstream text;
  // The text serves twice: as the start of README.txt and as the instructions returned to the
  // caller. Step 4 asks for the folder to come back in place of this one because bringBack() reads
  // the comparison number from its name.
  text
      << "Pelvox wrote the bootstrap as jobs for a Slurm cluster in the folder\n"
      << folder << "\n\n"
      << "1. Copy the whole folder to the cluster (for example with scp -r or the cluster's file transfer).\n"
      << "2. There, in the folder, run \"Rscript check.R\": it says whether R and lme4 are there and how to "
         "get "
         "them (where the site loads R as a module, remove the \"#\" of the marked line in pelvox.sbatch and "
         "load "
         "it first).\n"
      << "3. Run \"bash submit.sh\": one job fits both models, then " << shares
      << (shares == 1 ? " job" : " jobs") << " of " << estimate.simulationsPerShare
      << " simulations each (one CPU, up to " << estimate.shareMinutes << " minutes and "
      << estimate.megabytes << " MB each) refit their share, then one job merges them.\n"
      << indented(estimateSummary(estimate)) << "\n"
      << "4. When the merge has ended (logs/merge-*.out), copy the folder back here, in place of this one, "
         "and "
         "choose File > Open Cluster Result... in Pelvox's Model Creation window, then the result file in "
         "the "
         "folder.\n\n"
      << "When a share is missing or failed, the merge names it and the line that submits it again "
         "(bash submit.sh 3,7). Pelvox submits nothing itself and keeps no password.\n";
  return text.str();
}

namespace {

// The folder of the store's current comparison, whose script and choices are
// beside the data file.
Written writeFolder(const ModelPair& models, unsigned shares, const std::string& rFolder) {
  const unsigned comparison = LMMdata::getIComparison();
  const std::string folder = pathFor(comparison);
  std::error_code error;
  // create_directory() returns false without an error when the folder exists already. Refusing
  // then keeps an earlier folder, which may hold finished shares, from being written over.
  if (!fs::create_directory(Platform::filePath(folder), error))
    return {{}, {}, notWritten(folder, error ? error.message() : "a folder of that name is there already.")};
  const unsigned simulations = LMMdata::m_BootstrapSimulations;
  // More shares than simulations would leave some with nothing to do; 0 shares become 1.
  shares = std::max(1u, std::min(shares, simulations));
  const fs::path where = Platform::filePath(folder);
  if (!writeText(where / "comparison.R", folderScript(models, shares)))
    return {{}, {}, notWritten(folder, "cannot write comparison.R")};
  if (!copyInto(LMMdata::m_InputFilePath, where) ||
      !copyInto(ComparisonChoices::pathFor(LMMdata::m_InputFilePath, comparison), where))
    return {{}, {}, notWritten(folder, "cannot copy the data file and its choices into it.")};
  // Rounded up, so the estimate fits the largest share: 1000 simulations in 30 shares count as 34
  // each. The script, the data and the choices are in the folder by now, as the short run works
  // there.
  const Estimate asked = estimate(dataRows(LMMdata::m_InputFilePath, 1), (simulations + shares - 1) / shares,
                                  firstSimulations(comparison, where, rFolder));
  // Last, because these files carry the estimate, which needs the first simulations.
  for (const FolderFile& file : jobFiles(shares, asked, comparison, folder))
    if (!writeText(where / file.name, file.text))
      return {{}, {}, notWritten(folder, "cannot write " + file.name)};
  // The three parts are the folder, the instructions and the problem; each failure above fills
  // only the third.
  return {folder, instructions(folder, shares, asked), {}};
}

}  // namespace

Written write(const ModelPair& models, unsigned shares, const std::string& rFolder) {
  const bool bootstrap = LMMdata::m_SmallSampleTest && SmallSampleChoice::forStore(models).test == "PB";
  if (!bootstrap) return {{}, {}, "The small-sample test of these models is not the parametric bootstrap."};
  // Has to come before writeFolder(), which copies the choices file from beside the data file and
  // takes the comparison number from the store.
  LMMdata::write(models);
  if (!LMMdata::m_LastInputWritten)
    return {
        {}, {}, "Pelvox could not write the comparison's script " + LMMdata::printPath(LMMdata::Input, -1)};
  // Without a folder from the caller, the one LMMdata finds is used. If it finds none, the empty
  // name goes on, and no short run is made.
  return writeFolder(models, shares,
                     rFolder.empty() && LMMdata::getRDirectory() ? LMMdata::m_RDirectory : rFolder);
}

Written write(const std::vector<std::string>& formulas, unsigned shares, const std::string& rFolder) {
  std::vector<std::string> names;
  // The titles are turned into R's column names before ModelPair::read() looks for them in the
  // formulas; names it cannot match are collected in others, and one of them is enough to refuse.
  for (const std::string& title : LMMdata::m_ColumnTitleVec) names.push_back(RName::columnName(title));
  std::vector<std::string> others;
  const ModelPair models = ModelPair::read(formulas, names, others);
  if (!others.empty()) return {{}, {}, "The models name a column the data file does not have."};
  return write(models, shares, rFolder);
}

std::string runningNote(unsigned comparison) {
  return "\nComparison " + std::to_string(comparison) +
         " goes on running on this computer: Cancel it to free its cores for other work, or let it end. Both "
         "draw the same simulations from the same seed; the cluster's result comes back under the same "
         "number, and its Comparison says how far its statistics lie from this computer's first ones.\n";
}

// Does not call LMMdata::write(), so the comparison under way keeps its number and its script. The
// empty R folder rules out a short run beside the R already working; a record that this run has
// already left can still be used.
Written writeForRunning(const ModelPair& models, unsigned shares) { return writeFolder(models, shares, {}); }

BroughtBack bringBack(const std::string& folder) {
  const std::string dataName = fileName(LMMdata::m_InputFilePath);
  fs::path where = Platform::filePath(folder);
  // A path that ends in a slash has an empty last part, so its parent is the folder itself.
  if (!where.has_filename()) where = where.parent_path();
  const unsigned comparison = numberOfFolder(Platform::narrowPath(where.filename()), dataName);
  if (comparison == 0)
    return refused("The folder " + folder + " is not a bootstrap on a cluster of " + dataName +
                   ": its name is not " + dataName + ".<number>.cluster. Open its data file first.");
  const std::string inside = Platform::narrowPath(where) + "/";
  const std::optional<std::string> copy = readBytes(inside + dataName);
  // The test for a missing copy is needed, because two files that both cannot be read would
  // compare as equal.
  if (!copy || copy != readBytes(LMMdata::m_InputFilePath))
    return refused("The data file in " + folder + " is not the same as " + LMMdata::m_InputFilePath +
                   ", whose comparison it is.");
  const std::string prefix = comparisonName(comparison) + ".";
  const std::string choices = ComparisonChoices::pathFor(LMMdata::m_InputFilePath, comparison);
  const std::optional<std::string> choicesText = readBytes(inside + prefix + "Choices");
  if (!choicesText || choicesText != readBytes(choices))
    return refused("Comparison " + std::to_string(comparison) + " beside " + LMMdata::m_InputFilePath +
                   " is not the one this folder was written for (their .Choices files differ).");
  // No result file means nothing is copied. If the merge left an error text, that is passed on as
  // the reason, else the job is taken as not finished.
  if (!readBytes(inside + prefix + "Result")) {
    const std::optional<std::string> stopped = readBytes(inside + prefix + "Error.txt");
    return refused(stopped ? "The merge wrote no result:\n\n" + *stopped
                           : "There is no result in " + folder +
                                 " yet: the merge job has not run, or has not ended (see logs/merge-*.out).");
  }
  // All checks lie before this loop, so a folder refused by them leaves the files beside the data
  // file untouched. A copy that fails inside it ends the loop, with the files copied before it
  // staying in place.
  for (const fs::directory_entry& entry : fs::directory_iterator(where)) {
    const std::string name = Platform::narrowPath(entry.path().filename());
    if (!entry.is_regular_file() || !isOutputName(name, prefix)) continue;
    std::error_code error;
    // Overwrites, since a desktop run of the same comparison number may have left files of the
    // same names.
    fs::copy_file(entry.path(),
                  Platform::filePath(LMMdata::m_InputFilePath).parent_path() / entry.path().filename(),
                  fs::copy_options::overwrite_existing, error);
    if (error) return refused("Pelvox could not copy " + name + " beside the data file: " + error.message());
  }
  BroughtBack result;
  result.comparison = comparison;
  const ParsedChoices parsed = ComparisonChoices::parse(*choicesText);
  // Choices that cannot be parsed do not undo the copying; the kind then just keeps its initial
  // value.
  if (parsed.choices) result.kind = parsed.choices->kind;
  return result;
}

}  // namespace ClusterFolder
