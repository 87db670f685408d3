#pragma once

#include <string>

namespace PreparedRSettings {

// The settings text a prepared R is started with and later checked against
// (PreparedR::fits): the store's R folder and the run options the script is
// written with (Work Offline, create the user library, the small-sample test,
// whose packages the script installs at its start). The window that
// prepares an R and the runner both take it from here, so they agree.
std::string fromStore();

}  // namespace PreparedRSettings
