#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/ComparisonChoices.h"
#include "data/ResponseKind.h"

class PreparedR;
struct ModelPair;

// The one process-wide data store: the data file, the roles of its columns,
// the run options, the R location, the comparison counter and the last run's
// status. All members are static; the windows are views over it.
//
// The header reader and the classification live in data/LMMdata.cpp; the R
// side (output names, script, runner, R location) in the rrun/ sources.
class LMMdata {
 public:
  // Kinds of output file of one comparison.
  enum Suffix {
    Input = 0,
    Output = 1,
    Result = 2,
    Warning = 3,
    Summary = 4,
    Linearity = 5,
    Normality = 6,
    // Why R stopped before the comparison was complete.
    Error = 7,
    // lme4's whole likelihood-ratio table and the notes on reading it.
    Comparison = 8,
    // How far a long part of the run has come ("done total"), while it runs.
    Progress = 9,
    // The Results window's content, written by R.
    Report = 10,
    // The self-contained report page.
    ReportPage = 11,
    // PNG pictures: model n's two diagnostic plots and the n-th effect plot.
    LinearityImage = 12,
    NormalityImage = 13,
    EffectImage = 14,
    // The bootstrap's first simulations as the desktop computed them, kept
    // for a cluster folder of the same comparison (rrun/ClusterFolder).
    FirstSimulations = 15
  };

  // --- header reader and classification (data/LMMdata.cpp)
  static void read(const std::string& path);
  static bool Classified(unsigned iParticipant, unsigned iDependent, std::vector<bool> random,
                         std::vector<bool> continuous);
  static std::vector<std::string> getColumnTitleVec();
  static unsigned getMaxLengthVariableName();
  static bool getFirstColumnRowNames();
  static unsigned getDependent();
  static unsigned getParticipant();
  static std::vector<bool> getRandom();
  static std::vector<std::string> getRandomString();
  // What the response holds, recorded after the roles (Classified): the kind,
  // the link of the two binomial kinds and, for successes out of trials, the
  // column of trials. False, and nothing recorded, when the kind takes trials
  // and `iTrials` is missing or not a column free of every role (response,
  // random factor, covariate). A kind without trials keeps none.
  static bool setResponseKind(ResponseKind::Kind kind, ResponseKind::Link link,
                              std::optional<unsigned> iTrials);
  static ResponseKind::Kind getResponseKind();
  static ResponseKind::Link getLink();
  static std::optional<unsigned> getTrials();
  // Up to three distinct values of column `column` below the header, read as
  // the script reads the file (ColumnValues), in UTF-8; empty when the file
  // cannot be read.
  static std::vector<std::string> columnValues(unsigned column);
  // Whether numbers in the file have a decimal comma: a ";" file's do.
  static bool hasDecimalComma();
  // Two outcomes: the value counted as 1 (UTF-8, as the file holds it once
  // decoded), recorded with the kind; empty for the script's own rule.
  static void setEvent(const std::string& event);
  static std::string getEvent();

  // --- output names (rrun/LMMdataNames.cpp)
  static std::string printPath(Suffix kind, int n);
  // The same rule with a given comparison number in place of m_IComparison
  // (a Results window keeps the number it was opened for).
  static std::string printPath(Suffix kind, int n, unsigned iComparison);
  static void BackslashToVirgule();
  static unsigned getIComparison();

  // --- R script (rrun/LMMdataScript.cpp)
  // Writes the script of these two models under the next free comparison
  // number (m_LastInputWritten says whether it was written).
  static void write(const ModelPair& models);
  // The same for two right-hand sides as lme4 takes them, model A's first,
  // for callers that have only text.
  static void write(std::vector<std::string> formulas);
  // What was chosen for the comparison just written (its roles, kind, run
  // options and m_ChosenModels), beside its script (rrun/LMMdataChoices.cpp).
  static void writeChoices();

  // --- R runner (rrun/LMMdataRunner.cpp)
  // How the last comparison's run ended.
  enum RunOutcome : unsigned char {
    RanToEnd = 0,
    // R could not be started (or was ended from outside).
    RNotStarted = 1,
    ScriptNotWritten = 2,
    // R ran and the script stopped, its reason in the Error file.
    ScriptStopped = 3,
    // The user cancelled the run: R and its workers were ended, and no
    // result file of this run is left.
    Cancelled = 4,
    // R was ended from outside while it ran (killed by a signal, or on
    // Windows ended with an exception status).
    EndedUnexpectedly = 5
  };
  static std::string RunR();
  // The same run through an R prepared in advance when it is alive and fits
  // the R folder and run options (PreparedRSettings::fromStore); otherwise,
  // or when it is null, R is started cold. The result is the same.
  static std::string RunR(PreparedR* prepared);
  static RunOutcome GetLastErrorR();
  // The reason the script gave when it stopped (the Error file), or empty.
  static std::string ReadError();
  static void ReadWarnings();
  // Whether the script of comparison `iComparison` was run to its end (by
  // hand, say): its result file is there and not older than the script.
  static bool RanToItsEnd(unsigned iComparison);
  // The text of the Results box for comparison `iComparison`, as after a run
  // by Pelvox: where the files are, and the warnings when there are any.
  static std::string ResultsReport(unsigned iComparison);
  // The reason comparison `iComparison`'s script gave when it stopped, when
  // it stopped since the script was written; else empty.
  static std::string ReadError(unsigned iComparison);
  // After EndedUnexpectedly: how R was ended and while doing what, what R had
  // written last, and the line that runs the script by hand.
  static std::string UnexpectedEndText();

  // --- R location and run options (rrun/LMMdataRLocation.cpp)
  static void prepareRDirectoryName();
  static bool getRDirectory();
  static void setRDirectory(std::string folder);
  static void setOffLine(bool workOffline);
  static void setCreateUserLibrary(bool createUserLibrary);
  static void setSmallSampleTest(bool smallSampleTest);
  // Kept within kFewestSimulations and kMostSimulations.
  static void setBootstrapSimulations(unsigned simulations);
  // The screen's resolution (dots per inch) the script's PNG pictures are made for.
  static void setImageResolution(unsigned dpi);
  static constexpr unsigned kFewestSimulations = 19;
  static constexpr unsigned kMostSimulations = 100000;
  // The bootstrap's workers, at most kMostWorkers; 0 for one per core R may
  // use (its CPU affinity and cgroup limits).
  static void setBootstrapWorkers(unsigned workers);
  static constexpr unsigned kMostWorkers = 256;

  // Data file and header
  static std::string m_InputFilePath;
  static std::string m_VirgulePath;
  static std::vector<std::string> m_ColumnTitleVec;
  static std::vector<std::string> m_RandomNames;
  static unsigned m_MaxLengthFactorName;
  static std::string m_Separator;
  // The data file's first column has an empty title, as R's write.csv and
  // pandas' to_csv write row names, and another column has a title: that
  // column is not among m_ColumnTitleVec (no window offers it, no model uses
  // it), and the script reads it as a field of every row.
  static bool m_FirstColumnRowNames;
  // The data file's text encoding, as R names it: kUtf8, or kLatin1 when the
  // first line is not UTF-8.
  static std::string m_FileEncoding;
  static const std::string kUtf8;
  static const std::string kLatin1;

  // Classification
  static unsigned m_iDependent;
  static unsigned m_iParticipant;
  static std::vector<bool> m_iRandom;
  static std::vector<bool> m_iContinuous;
  // What the response holds; a new file starts again as a measurement with
  // the logit link and no trials column.
  static ResponseKind::Kind m_ResponseKind;
  static ResponseKind::Link m_Link;
  // The column of trials; set only for the kinds that take trials.
  static std::optional<unsigned> m_iTrials;
  static std::string m_Event;

  // Both models as the Model Creation window shows them, by column title;
  // the window keeps them up to date, and the choices file records them.
  inline static std::array<ComparisonChoices::Model, 2> m_ChosenModels{};

  // Further members
  static unsigned m_NVariables;
  static std::string m_InputSuffix;
  static std::string m_OutputSuffix;
  static std::string m_ResultSuffix;
  static std::string m_TxtSuffix;
  static std::string m_WarningSuffix;
  static std::string m_ErrorSuffix;
  static std::string m_ComparisonSuffix;
  static std::string m_ProgressSuffix;
  static bool m_WorkOffline;
  static bool m_CreateUserLibrary;
  // The small-sample test beside the chi-squared one, with each model's
  // R-squared and ICC; the parametric bootstrap's number of simulations.
  static bool m_SmallSampleTest;
  static unsigned m_BootstrapSimulations;
  static unsigned m_ImageResolution;
  static unsigned m_BootstrapWorkers;
  static std::string m_WarningModelStr;
  static bool m_AnyWarnings;
  static std::string m_Model_Underscore;
  static std::string m_SummarySuffix;
  static std::string m_LinearitySuffix;
  static std::string m_NormalitySuffix;
  static std::string m_ModelBase;
  static unsigned m_IComparison;
  static unsigned char m_LastErrorR;  // a RunOutcome
  // How R was ended after EndedUnexpectedly (Platform::RunStatus::abnormalEnd).
  static std::uint32_t m_LastAbnormalEnd;
  static bool m_LastInputWritten;
  static std::string m_RDirectoryInfoName;
  static std::string m_RDirectory;
};
