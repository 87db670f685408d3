#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/ResponseKind.h"
#include "model/ModelPair.h"

// Everything of a comparison script that depends on the data file and the
// user's choices; the rest of the script is fixed R text (src/rrun/r/).
// Names are the columns' names as R gives them (RName::columnName), texts
// and paths as they are, unescaped: the script writer makes them R code.
struct ScriptValues {
  struct Model {
    std::string name;   // the R object, lmm.model_1
    std::string label;  // "Model A"
    std::string summaryFile;
    std::string linearityFile;
    std::string normalityFile;
    // The same two plots as PNG images, for the report.
    std::string linearityImage;
    std::string normalityImage;
  };

  // What the comparison's notes say of the two models.
  struct Notes {
    std::string nesting;
    // Whether one model is nested in the other (the test applies).
    bool nested = true;
    // q of the 50:50 mixture when the larger model adds one variance.
    std::optional<unsigned> boundaryDf;
    std::string boundaryText;  // with %s for the corrected p value
    std::string noCorrection;  // empty when it does not apply
  };

  // The test beside the chi-squared one that holds for small samples, chosen
  // from the two models' terms and the kind of response.
  struct SmallSample {
    // "KR" (Kenward-Roger's F test), "exactRLRT" (the exact restricted
    // likelihood-ratio test), "PB" (the parametric bootstrap); empty when no
    // test applies (the models are not nested).
    std::string test;
    std::string name;    // as the Comparison names it
    std::string reason;  // why it applies, with its source
    int larger = 2;      // the larger model: 1 (A) or 2 (B)
    // exactRLRT: the one random effect the larger adds.
    std::optional<ModelPair::Effect> added;
    unsigned simulations = 1000;
    unsigned workers = 0;  // the bootstrap's workers; 0 for one per core R may use
    unsigned seed = kBootstrapSeed;
    // Where the bootstrap says how many simulations are done while it runs.
    std::string progressFile;
    // Where the bootstrap keeps its first simulations (ClusterFolder reads
    // them for the cluster's time, memory and comparison).
    std::string firstFile;
    // On a cluster: the number of jobs that share the simulations, each
    // refitting its own (0 on the desktop), and the folder of their results.
    unsigned clusterShares = 0;
    std::string clusterFolder;
    std::string clusterFirstFile;  // the desktop's first simulations, in the folder
  };
  static constexpr unsigned kBootstrapSeed = 20231;

  // Addresses and file name parts named in the heading.
  std::string transcriptSuffix;
  std::string helpPageAddress;
  std::string miniReviewAddress;
  std::string cranAddress;

  // Run options.
  bool workOffline = false;
  bool createUserLibrary = false;

  // The data file.
  std::string dataFile;
  std::string separator;
  std::string encoding;
  std::vector<std::string> columns;
  // The first of the columns is the file's untitled row names.
  bool firstColumnRowNames = false;
  unsigned headerLines = 1;

  // Column roles: the numbers (response and covariates) and the discrete
  // fixed factors, in file order; the factors lme4 sees (these and the
  // random factors).
  std::string response;
  std::vector<std::string> numberColumns;
  std::vector<std::string> fixedFactorColumns;
  std::vector<std::string> factorColumns;
  // The covariates (numbers other than the response and the trials), which
  // the script divides when their scale is far from 1.
  std::vector<std::string> covariates;

  // The kind of response and its link (the script writer gives R the
  // kind's name, lme4 function, family and row-level effect), and the
  // column of trials (successes out of trials).
  ResponseKind::Kind responseKind = ResponseKind::Measurement;
  ResponseKind::Link link = ResponseKind::Logit;
  std::string trials;
  // Two outcomes: the value counted as 1, as the file holds it (UTF-8);
  // empty for the script's own rule.
  std::string event;

  std::vector<Model> models;
  // Both models' terms. Column i of a term stands for termColumns[i], the
  // data file's columns (without the row names); past them, for
  // otherTermCodes, the R code of what a caller's formula text named that
  // is no column (ModelPair::read).
  ModelPair terms;
  std::vector<std::string> termColumns;
  std::vector<std::string> otherTermCodes;
  Notes notes;
  // Set when the small-sample option is on.
  std::optional<SmallSample> smallSample;

  // Output files of the comparison.
  std::string errorFile;
  std::string resultFile;
  std::string warningFile;
  std::string comparisonFile;
  std::string warningHeader;

  // The report: the Results window's content file, the page, the effect
  // plots' files (the n-th plot's at n - 1; one per fixed term the two
  // models hold, at most that many plots are drawn), the resolution of its
  // PNG images (dots per inch), the comparison's number and the script's
  // file name.
  std::string reportFile;
  std::string reportPage;
  std::vector<std::string> effectImages;
  unsigned imageResolution = 96;
  unsigned comparisonNumber = 0;
  std::string scriptName;

  // The script for the store's data file, classification and options, and
  // these two models.
  static ScriptValues fromStore(const ModelPair& models);
  // The same for two right-hand sides as lme4 takes them (model A's, then
  // model B's), for callers that have only text.
  static ScriptValues fromStore(const std::vector<std::string>& formulas);
};
