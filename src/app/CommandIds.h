#pragma once
// Every fixed identifier of a control or menu item, in one place.
//
// DO NOT CHANGE THESE NUMBERS. They are part of the program's design: each
// window's controls and menu items carry exactly these identifiers, and
// tests/app/CommandIds_test.cpp checks them. Add a new fixed identifier here,
// never as a bare number or a second constant elsewhere.
//
// Identifiers need only be distinct within one window, so the manual-run
// window's DONE shares 148 with the Results window's Comparison, and model
// B's plot buttons (155, 156) lie in the run-time range of the Model
// Creation window's menus.
//
// No toolkit include: the core tests read this header too.

namespace CommandId {

// Select window
constexpr int SelectFile = 130;  // the Select File button

// Classify window: every radio button shares one identifier, as does every
// check box.
constexpr int ClassifyRadioButton = 131;
constexpr int ClassifyCheckBox = 132;
constexpr int ClassifyNext = 133;  // the Next button
// Below the roles: what the response holds, the link of the binomial kinds
// and the column of trials (distinct within the Classify window).
constexpr int ClassifyResponseKind = 134;
constexpr int ClassifyLink = 135;
constexpr int ClassifyTrials = 136;
// The event of two outcomes: which of the response's two values counts as 1.
constexpr int ClassifyEvent = 137;

// Model Creation window
constexpr int CompareModels = 134;
constexpr int ModelAFixed = 135;
constexpr int ModelARandom = 136;
constexpr int ModelBFixed = 137;
constexpr int ModelBRandom = 138;
constexpr int ModelAText = 139;            // the "Model A is ..." formula text
constexpr int ModelBText = 140;            // the "Model B is ..." formula text
constexpr int WorkOffline = 141;           // File > Work Offline
constexpr int RDirectory = 142;            // Advanced > Where is R installed?
constexpr int CreateUserLibrary = 143;     // Advanced > Create folder for R packages
constexpr int SmallSampleTest = 128;       // File > Small-sample test
constexpr int BootstrapSimulations = 129;  // File > Bootstrap simulations...
// The Bootstrap simulations dialog's two fields (distinct within the dialog).
constexpr int BootstrapSimulationsField = 130;
constexpr int BootstrapWorkersField = 131;
// The strip shown while R runs long: its bar, its line of text, its Cancel.
constexpr int RunProgressBar = 125;
constexpr int RunProgressText = 126;
constexpr int RunCancel = 127;
// The strip's offer of the bootstrap on a cluster, when much is left.
constexpr int RunCluster = 119;
constexpr int RunTimeLeft = 118;  // the line beside it: the time left here
// File > Change Roles..., Open Data File... (the Select window for another
// file) and Open Comparison... (also in the Select window's File menu).
constexpr int ChangeRoles = 120;
constexpr int OpenDataFile = 121;
constexpr int OpenComparison = 122;
// File > Bootstrap on a Cluster... (the bootstrap as Slurm jobs, written as a
// folder) and Open Cluster Result... (their merged result in a Results window).
constexpr int ClusterBootstrap = 123;
constexpr int OpenClusterResult = 124;

// Results window
constexpr int SummaryA = 144;
constexpr int SummaryB = 145;
constexpr int FittedVsResidualA = 146;
constexpr int NormalityA = 147;
constexpr int Comparison = 148;
constexpr int FittedVsResidualB = 155;
constexpr int NormalityB = 156;
constexpr int CopyResults = 157;  // Copy: the answer to the clipboard
constexpr int ReportPage = 158;   // Report: the report page in the browser

// Manual-run window ("Error running R")
constexpr int ManualRunDone = 148;
constexpr int ManualRunCancel = 149;

// Help > See Minireview, in the Select, Classify and Model Creation windows
constexpr int MiniReview = 150;

// The Model Creation window numbers its term menus' items from here up.
constexpr int FirstRunTimeMenu = 151;

}  // namespace CommandId
