#pragma once

#include <string_view>

// The R files of src/rrun/r/, compiled in byte for byte at build time (the
// generated RSources.cpp); nothing is read from disk at run time.
namespace RSources {
// The functions of the comparison script, each taking what it needs.
extern const std::string_view functions;
// The fits a kept R made before, taken again for the same data, formula and
// options.
extern const std::string_view fitcache;
// The covariates fitted divided by their standard deviation, and the
// summaries given back per unit of the columns as in the data file.
extern const std::string_view scaling;
// The script around them, with ..placeholders.. for the data-dependent parts.
extern const std::string_view script;
// One model's fit, summary and plots.
extern const std::string_view model;
// The small-sample tests and each model's R-squared and ICC.
extern const std::string_view smallsample;
// The report: headline, tables, the Results window's content file and the
// report page.
extern const std::string_view report;
// The effects of what the two models test, their plots and the diagnostics'
// images, for the report.
extern const std::string_view effects;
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
