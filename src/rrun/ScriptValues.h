#pragma once

#include <optional>
#include <string>
#include <vector>

// Everything of a comparison script that depends on the data file and the
// user's choices; the rest of the script is fixed R text (src/rrun/r/).
// Names are the columns' names as R gives them (RName::columnName), texts
// and paths as they are, unescaped: the script writer makes them R code.
struct ScriptValues {
  struct Model {
    std::string name;     // the R object, lmm.model_1
    std::string label;    // "Model A"
    std::string formula;  // right-hand side, as lme4 takes it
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
    std::string term;    // exactRLRT: the one random effect the larger adds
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

  // The kind of response, as the script names it ("linear", "twoOutcomes",
  // "successes", "count", "negativeBinomial"), the R code of the family
  // glmer fits it with ("NULL" for the linear and negative binomial kinds),
  // the column of trials (successes out of trials) and whether each model
  // gets the row-level effect (overdispersed counts and successes).
  std::string responseKind = "linear";
  std::string family = "NULL";
  std::string trials;
  bool observationEffect = false;
  // Two outcomes: the value counted as 1, as the file holds it (UTF-8);
  // empty for the script's own rule.
  std::string event;

  std::vector<Model> models;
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
  // these two right-hand sides (model A's, then model B's).
  static ScriptValues fromStore(const std::vector<std::string>& formulas);
};
