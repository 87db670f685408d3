#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/ResponseKind.h"
#include "model/ModelPair.h"

// The parametric bootstrap of a comparison as jobs for a Slurm cluster: the
// folder "<data file>.<N>.cluster" beside the data file holds a copy of the
// data and of the comparison's choices, the comparison script made for the
// folder (comparison.R), the fit, share, merge and check scripts (R, from
// src/rrun/r/cluster*.R), the batch script pelvox.sbatch and submit.sh. The
// merge writes the comparison's usual files, named as beside the data file,
// inside the folder; bringBack copies them beside the data file under the
// folder's own number N, claimed when the folder was written, so that a
// Results window shows them like any other comparison. Pelvox submits
// nothing and keeps no credentials.
namespace ClusterFolder {

// The command's label, in the File menu and in the progress strip of a long
// bootstrap.
constexpr const char* kCommandLabel = "Bootstrap on a C&luster...";
constexpr const char* kCommandHelp =
    "Write the bootstrap as jobs for a Slurm cluster, in a folder beside the data file";

// The first simulations of the bootstrap as measured on the desktop (the
// record its R keeps, rrun/r/clusterfirst.R).
struct Measured {
  double secondsPerSimulation = 0;
  double peakMegabytes = 0;
  // The script's work before the bootstrap (reading, both fits, the
  // summaries): known from Pelvox's short run only.
  std::optional<double> secondsBefore;
  std::string where;         // "on this computer's run of comparison 3", ...
  unsigned simulations = 0;  // how many were measured
};
// The record's values, when it is a whole record of this many simulations.
std::optional<Measured> parseFirstSimulations(const std::string& text, unsigned simulations);

// Time and memory asked of Slurm, by a stated rule (see estimate).
struct Estimate {
  unsigned shareMinutes = 0;  // one share of the simulations
  unsigned stepMinutes = 0;   // the fit job, and the merge job
  unsigned megabytes = 0;     // each job
  unsigned simulationsPerShare = 0;
  std::uintmax_t rows = 0;
  std::optional<Measured> measured;  // what they came from; none: the rule by rows
};

// From the measured first simulations: a share asks for twice its
// simulations' measured refits (a cluster's core is often slower than a
// desktop's, shares run beside other jobs, and a share that reaches its
// limit is lost whole) plus 2 minutes for R, at least 10 minutes, in steps of
// 5; the fit and merge jobs 5 minutes and three times the script's work
// before the bootstrap (taken as ten refits when it was not measured);
// memory 1.5 times the measured peak and 200 MB (Slurm ends a job at its
// limit), in steps of 100 MB.
// Without a measurement, the rule by rows: one fit of both models is taken
// as 1 + rows / 2000 seconds (measured: 1.5 s at 3,600 crossed rows, 10 to 40
// s at 73,000); a share asks for twice its simulations' refits plus 2
// minutes, at least 10; the fit and merge jobs three fits plus 5 minutes.
// Memory: 500 MB and 10 KB a row (measured: 332 MB at 73,000 rows).
Estimate estimate(std::uintmax_t rows, unsigned simulationsPerShare,
                  const std::optional<Measured>& measured = std::nullopt);
// How the estimate was made, in words (the batch script's comment and
// README.txt), and in one sentence (the instructions).
std::string estimateBasis(const Estimate& estimate);
std::string estimateSummary(const Estimate& estimate);

// About 25 simulations a share, at most 100 shares.
unsigned defaultShares(unsigned simulations);

// "<data file>.<N>.cluster" for the store's data file.
std::string pathFor(unsigned comparison);

// The folder's batch script and submit.sh.
std::string batchScript(const Estimate& estimate, unsigned comparison);
std::string submitScript(unsigned shares, const Estimate& estimate, unsigned comparison);
// What to do with the folder: copy it, check, submit, come back. Also the
// folder's README.txt, followed there by the estimate's basis.
std::string instructions(const std::string& folder, unsigned shares, const Estimate& estimate);

struct Written {
  std::string folder;        // empty when nothing was written
  std::string instructions;  // as instructions() gives them
  std::string problem;       // why the folder was not written
};
// Writes the comparison of these models as a press would (its number, its
// script and choices beside the data file), then its cluster folder with
// `shares` shares of the store's number of simulations. Nothing is written
// unless the small-sample test is on and is the bootstrap. Time and memory
// come from the first simulations of the latest desktop run of the same
// comparison (same choices, data file unchanged since), else from a short
// run of them that Pelvox makes in the folder with the R of `rFolder` (the R
// location chosen, when empty), else from the rule by rows.
Written write(const ModelPair& models, unsigned shares, const std::string& rFolder = {});
// The same for two right-hand sides as lme4 takes them, model A's first,
// for callers that have only text; every name in them must be a column.
Written write(const std::vector<std::string>& formulas, unsigned shares, const std::string& rFolder = {});
// The folder of the comparison that is running now on the desktop (its
// script and choices already written): its first simulations as they are
// so far; no short run beside it.
Written writeForRunning(const ModelPair& models, unsigned shares);

// Said after the folder of a running comparison was written: the run on
// this computer goes on until cancelled.
std::string runningNote(unsigned comparison);

struct BroughtBack {
  unsigned comparison = 0;  // 0 when not brought back
  ResponseKind::Kind kind = ResponseKind::Measurement;
  std::string problem;
};
// Copies the merged result of `folder` (a cluster folder of the store's data
// file) beside the data file, under the folder's comparison number.
BroughtBack bringBack(const std::string& folder);

}  // namespace ClusterFolder
