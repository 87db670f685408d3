/*
 * Builds Chromium command lines as text and hands them to the shell, to get a page's DOM or a
 * picture of it. dom and screenshot both go through command and run, and write their output, logs
 * and profiles into the caller's folder, which must already exist. Each uses its own profile
 * there, so neither meets state left by the other.
 */
#include "support/HeadlessBrowser.h"

#include <unistd.h>

#include <cstdlib>

#include "support/TestFiles.h"

namespace HeadlessBrowser {

const char* const kChromium = "/usr/bin/chromium";

namespace {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// True only when the shell reports status 0, so a browser that cannot be started counts as failed
// too.
bool run(const std::string& line) { return std::system(line.c_str()) == 0; }

}  // namespace

bool available() { return access(kChromium, X_OK) == 0; }

std::string command(const std::string& profile, const std::string& page, const std::string& action) {
  std::string line = std::string(kChromium) +
                     " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                     " --disable-component-update --disable-sync --hide-scrollbars"
                     " --run-all-compositor-stages-before-draw --virtual-time-budget=5000 --user-data-dir=" +
                     shellQuoted(profile);
  if (geteuid() == 0) line += " --no-sandbox";
  return line + " " + action + " " + shellQuoted("file://" + page);
}

std::string dom(const std::string& page, const std::string& dir) {
  const std::string out = dir + "/browser-dom.html";
  if (!run(command(dir + "/dom-profile", page, "--dump-dom") + " > " + shellQuoted(out) + " 2> " +
           shellQuoted(dir + "/browser-dom.log")))
    return {};
  return TestFiles::readFile(out);
}

bool screenshot(const std::string& page, const std::string& shot, const std::string& dir, int width,
                int height) {
  const std::string action = "--window-size=" + std::to_string(width) + "," + std::to_string(height) +
                             " --screenshot=" + shellQuoted(shot);
  return run(command(dir + "/shot-profile", page, action) + " > " + shellQuoted(dir + "/browser-shot.log") +
             " 2>&1");
}

}  // namespace HeadlessBrowser
