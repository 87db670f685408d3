#include "rrun/ClusterFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "data/ComparisonChoices.h"
#include "data/LMMdata.h"
#include "platform/Platform.h"
#include "rrun/ComparisonScript.h"
#include "rrun/RName.h"
#include "rrun/RSources.h"
#include "rrun/RTemplate.h"
#include "rrun/ScriptValues.h"
#include "rrun/SmallSampleChoice.h"

namespace fs = std::filesystem;

namespace {

// The folder of the shares' results, inside the cluster folder.
const char* const kSharesFolder = "shares";
const char* const kBatchScript = "pelvox.sbatch";

unsigned roundedUp(double value, unsigned step) {
  return std::max(1u, static_cast<unsigned>(std::ceil(value / step))) * step;
}

std::string slurmTime(unsigned minutes) {
  std::ostringstream text;
  text << minutes / 60 << ":" << (minutes % 60 < 10 ? "0" : "") << minutes % 60 << ":00";
  return text.str();
}

std::optional<std::string> readBytes(const std::string& path) {
  std::ifstream in(Platform::filePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeText(const fs::path& path, const std::string& text) {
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
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    lines += static_cast<std::uintmax_t>(std::count(buffer, buffer + got, '\n'));
    last = buffer[got - 1];
  }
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
  if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
}

// The comparison script as the folder's jobs run it: every path inside the
// folder, no package installed, no progress file, its bootstrap's
// statistics from the shares.
std::string folderScript(const std::vector<std::string>& formulas, unsigned shares) {
  ScriptValues parts = ScriptValues::fromStore(formulas);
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
  parts.smallSample->progressFile.clear();
  parts.smallSample->workers = 1;
  parts.smallSample->clusterShares = shares;
  parts.smallSample->clusterFolder = kSharesFolder;
  return ComparisonScript::compose(parts);
}

std::string withFunctions(std::string_view body) {
  return std::string(RSources::bootstrap) + "\n" + std::string(RSources::cluster) + "\n" + std::string(body);
}

std::string rString(const std::string& text) { return "\"" + RName::escapeString(text) + "\""; }

std::string comparisonName(unsigned comparison) {
  return fileName(LMMdata::m_InputFilePath) + "." + std::to_string(comparison);
}

struct FolderFile {
  std::string name;
  std::string text;
};

std::vector<FolderFile> folderFiles(const std::vector<std::string>& formulas, unsigned shares,
                                    const ClusterFolder::Estimate& estimate, unsigned comparison,
                                    const std::string& folder) {
  const std::string errorFile = comparisonName(comparison) + LMMdata::m_ErrorSuffix + LMMdata::m_TxtSuffix;
  return {{"comparison.R", folderScript(formulas, shares)},
          {"fit.R", std::string(RSources::clusterfit)},
          {"share.R", withFunctions(RSources::clustershare)},
          {"merge.R",
           withFunctions(RTemplate::fill(RSources::clustermerge, {{"errorFile", rString(errorFile)}}))},
          {"check.R", withFunctions(RSources::clustercheck)},
          {kBatchScript, ClusterFolder::batchScript(estimate, comparison)},
          {"submit.sh", ClusterFolder::submitScript(shares, estimate, comparison)},
          {"README.txt", ClusterFolder::instructions(folder, shares, estimate)}};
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
  const std::string digits =
      folderName.substr(dataName.size() + 1, folderName.size() - tail.size() - dataName.size() - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<unsigned>(std::stoul(digits));
}

bool isOutputName(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  return rest != "R" && rest != "Choices";
}

ClusterFolder::BroughtBack refused(const std::string& why) {
  ClusterFolder::BroughtBack result;
  result.problem = why;
  return result;
}

}  // namespace

namespace ClusterFolder {

Estimate estimate(std::uintmax_t rows, unsigned simulationsPerShare) {
  const double fitSeconds = 1.0 + static_cast<double>(rows) / 2000.0;
  Estimate result;
  result.rows = rows;
  result.simulationsPerShare = simulationsPerShare;
  result.shareMinutes = std::max(10u, roundedUp(2.0 + 2.0 * simulationsPerShare * fitSeconds / 60.0, 5));
  result.stepMinutes = roundedUp(5.0 + 3.0 * fitSeconds / 60.0, 5);
  result.megabytes = roundedUp(500.0 + static_cast<double>(rows) / 100.0, 100);
  return result;
}

unsigned defaultShares(unsigned simulations) { return std::max(1u, std::min(100u, (simulations + 24) / 25)); }

std::string pathFor(unsigned comparison) {
  return LMMdata::m_InputFilePath + "." + std::to_string(comparison) + ".cluster";
}

std::string batchScript(const Estimate& estimate, unsigned comparison) {
  std::ostringstream text;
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
      << "# Time and memory by Pelvox's rule for " << estimate.rows << " rows and "
      << estimate.simulationsPerShare << " simulations a share: one fit of both models\n"
      << "# taken as 1 + rows/2000 seconds, a share twice its refits and 2 minutes, 500 MB and 10 KB a row.\n"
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
  const std::string stepTime = slurmTime(estimate.stepMinutes);
  std::ostringstream text;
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
  text
      << "Pelvox wrote the bootstrap as jobs for a Slurm cluster in the folder\n"
      << folder << "\n\n"
      << "1. Copy the whole folder to the cluster (for example with scp -r or the cluster's file transfer).\n"
      << "2. There, in the folder, run \"Rscript check.R\": it says whether R and lme4 are there and how to "
         "get "
         "them (where the site loads R as a module, remove the \"#\" of the marked line in pelvox.sbatch and "
         "load "
         "it first).\n"
      << "3. Run \"bash submit.sh\": one job fits both models, then " << shares << " jobs of "
      << estimate.simulationsPerShare << " simulations each (one CPU, up to " << estimate.shareMinutes
      << " minutes and " << estimate.megabytes << " MB each) refit their share, then one job merges them.\n"
      << "4. When the merge has ended (logs/merge-*.out), copy the folder back here, in place of this one, "
         "and "
         "choose File > Open Cluster Result... in Pelvox's Model Creation window, then the result file in "
         "the "
         "folder.\n\n"
      << "When a share is missing or failed, the merge names it and the line that submits it again "
         "(bash submit.sh 3,7). Pelvox submits nothing itself and keeps no password.\n";
  return text.str();
}

Written write(const std::vector<std::string>& formulas, unsigned shares) {
  Written written;
  const bool bootstrap =
      LMMdata::m_SmallSampleTest &&
      SmallSampleChoice::forModels(formulas, ResponseKind::scriptName(LMMdata::m_ResponseKind),
                                   LMMdata::m_BootstrapSimulations)
              .test == "PB";
  if (!bootstrap) {
    written.problem = "The small-sample test of these models is not the parametric bootstrap.";
    return written;
  }
  LMMdata::write(formulas);
  if (!LMMdata::m_LastInputWritten) {
    written.problem =
        "Pelvox could not write the comparison's script " + LMMdata::printPath(LMMdata::Input, -1);
    return written;
  }
  const unsigned comparison = LMMdata::getIComparison();
  const std::string folder = pathFor(comparison);
  std::error_code error;
  if (!fs::create_directory(Platform::filePath(folder), error))
    return {{}, {}, notWritten(folder, error ? error.message() : "a folder of that name is there already.")};
  const unsigned simulations = LMMdata::m_BootstrapSimulations;
  shares = std::max(1u, std::min(shares, simulations));
  const Estimate guess = estimate(dataRows(LMMdata::m_InputFilePath, 1), (simulations + shares - 1) / shares);
  const fs::path where = Platform::filePath(folder);
  for (const FolderFile& file : folderFiles(formulas, shares, guess, comparison, folder))
    if (!writeText(where / file.name, file.text))
      return {{}, {}, notWritten(folder, "cannot write " + file.name)};
  if (!copyInto(LMMdata::m_InputFilePath, where) ||
      !copyInto(ComparisonChoices::pathFor(LMMdata::m_InputFilePath, comparison), where))
    return {{}, {}, notWritten(folder, "cannot copy the data file and its choices into it.")};
  written.folder = folder;
  written.instructions = instructions(folder, shares, guess);
  return written;
}

BroughtBack bringBack(const std::string& folder) {
  const std::string dataName = fileName(LMMdata::m_InputFilePath);
  fs::path where = Platform::filePath(folder);
  if (!where.has_filename()) where = where.parent_path();
  const unsigned comparison = numberOfFolder(Platform::narrowPath(where.filename()), dataName);
  if (comparison == 0)
    return refused("The folder " + folder + " is not a bootstrap on a cluster of " + dataName +
                   ": its name is not " + dataName + ".<number>.cluster. Open its data file first.");
  const std::string inside = Platform::narrowPath(where) + "/";
  const std::optional<std::string> copy = readBytes(inside + dataName);
  if (!copy || copy != readBytes(LMMdata::m_InputFilePath))
    return refused("The data file in " + folder + " is not the same as " + LMMdata::m_InputFilePath +
                   ", whose comparison it is.");
  const std::string prefix = comparisonName(comparison) + ".";
  const std::string choices = ComparisonChoices::pathFor(LMMdata::m_InputFilePath, comparison);
  const std::optional<std::string> choicesText = readBytes(inside + prefix + "Choices");
  if (!choicesText || choicesText != readBytes(choices))
    return refused("Comparison " + std::to_string(comparison) + " beside " + LMMdata::m_InputFilePath +
                   " is not the one this folder was written for (their .Choices files differ).");
  if (!readBytes(inside + prefix + "Result")) {
    const std::optional<std::string> stopped = readBytes(inside + prefix + "Error.txt");
    return refused(stopped ? "The merge wrote no result:\n\n" + *stopped
                           : "There is no result in " + folder +
                                 " yet: the merge job has not run, or has not ended (see logs/merge-*.out).");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(where)) {
    const std::string name = Platform::narrowPath(entry.path().filename());
    if (!entry.is_regular_file() || !isOutputName(name, prefix)) continue;
    std::error_code error;
    fs::copy_file(entry.path(),
                  Platform::filePath(LMMdata::m_InputFilePath).parent_path() / entry.path().filename(),
                  fs::copy_options::overwrite_existing, error);
    if (error) return refused("Pelvox could not copy " + name + " beside the data file: " + error.message());
  }
  BroughtBack result;
  result.comparison = comparison;
  const ParsedChoices parsed = ComparisonChoices::parse(*choicesText);
  if (parsed.choices) result.kind = parsed.choices->kind;
  return result;
}

}  // namespace ClusterFolder
