#pragma once

#include <string_view>

// The R files of src/rrun/r/, compiled in byte for byte at build time (the
// generated RSources.cpp); nothing is read from disk at run time.
namespace RSources {
// The functions of the comparison script, one file per topic, each function
// taking what it needs: the session as the script found it and the stop
// handler; reading the data file; the response for its kind; the checks
// before fitting; the fit; the convergence check; the two large models
// fitted side by side; the result and the notes; the dispersion; the
// diagnostic plots (as PDFs and as the report's images).
extern const std::string_view sessionstate;
extern const std::string_view reading;
extern const std::string_view response;
extern const std::string_view checks;
extern const std::string_view fitting;
extern const std::string_view convergence;
extern const std::string_view sidebyside;
// The fits a kept R made before, taken again for the same data, formula and
// options.
extern const std::string_view fitcache;
extern const std::string_view comparison;
extern const std::string_view dispersion;
extern const std::string_view plots;
// The covariates fitted divided by their standard deviation, and the
// summaries given back per unit of the columns as in the data file.
extern const std::string_view scaling;
// The script around them, with ..placeholders.. for the data-dependent parts.
extern const std::string_view script;
// One model's block, a function the script calls for each model: its
// checks, fit, convergence check, summary and plots.
extern const std::string_view model;
// R's packages beyond lme4, installed when missing unless offline.
extern const std::string_view packages;
// The small-sample tests; the parametric bootstrap, its workers and shares;
// each model's R-squared and ICC.
extern const std::string_view smallsample;
extern const std::string_view bootstrap;
extern const std::string_view fitmeasures;
// The report: headline, tables, the Results window's content file and the
// report page; its parts, made side by side, and its files written.
extern const std::string_view report;
extern const std::string_view reportparts;
// The effects of what the two models test and their plots, for the report.
extern const std::string_view effects;
// The points of the diagnostic plots: circles, dots or a sample, by the rows.
extern const std::string_view plotpoints;
// The bootstrap on a cluster: its functions, and the fit, share, merge and
// check scripts of the folder Pelvox writes for it.
extern const std::string_view cluster;
extern const std::string_view clusterfit;
extern const std::string_view clustershare;
extern const std::string_view clustermerge;
extern const std::string_view clustercheck;
// The record of a bootstrap's first simulations, on the desktop and in the
// cluster's merge.
extern const std::string_view clusterfirst;
// Pelvox's short run of the first simulations in a cluster folder.
extern const std::string_view clustershortrun;
}  // namespace RSources
