#pragma once

#include <string_view>

// The prepared R's own R file (src/platform/r/), compiled in byte for byte at
// build time (the generated PreparedRSources.cpp); the platform code needs
// nothing above it for it.
namespace PreparedRSources {
// The warm-up, the reset that runs after each script, and the ready line.
extern const std::string_view session;
}  // namespace PreparedRSources
