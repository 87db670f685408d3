#pragma once

#include <string>

// A report page opened as a supervisor opens it: in Debian's Chromium, run
// headless with a profile of its own and nothing fetched from the network.
namespace HeadlessBrowser {

extern const char* const kChromium;  // "/usr/bin/chromium"

// Whether the browser is there to be started.
bool available();

// The command that opens `page` (a file's path) and does `action`
// (--dump-dom, or --screenshot=FILE with a --window-size); the sandbox is
// left off only for root, who cannot start it.
std::string command(const std::string& profile, const std::string& page, const std::string& action);

// The page's DOM after it has loaded, or empty when the browser failed;
// `dir` holds the profile and the browser's log.
std::string dom(const std::string& page, const std::string& dir);

// Writes a screenshot of the page, `width` by `height` pixels, to `shot`;
// false when the browser failed.
bool screenshot(const std::string& page, const std::string& shot, const std::string& dir, int width = 1000,
                int height = 1400);

}  // namespace HeadlessBrowser
