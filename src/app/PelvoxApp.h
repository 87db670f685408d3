#pragma once

#include <wx/app.h>

#include <optional>
#include <string>

class SelectFrame;

// The application object: starts the program with the Select window, and
// with the data file named on the command line, if any.
class PelvoxApp : public wxApp {
 public:
  // Log level information. Toolkit assertions go to standard error in
  // release builds (NDEBUG) and to the toolkit's own box in debug builds.
  PelvoxApp();

  bool OnInit() override;

  // The Select window as start-up shows it: titled "PELVOX", one status
  // field reading "Welcome to Pelvox", shown.
  static SelectFrame* openSelectWindow();

  // The data file named on the command line; main() sets it before the
  // toolkit starts, OnInit opens it.
  static void setStartFile(std::optional<std::string> path);

  // The Select window, then, for a start file, what choosing that file with
  // Select File leads to: the Classify window, or a message box saying why
  // the file cannot be used (the Select window stays for another choice).
  static SelectFrame* openStartWindows(const std::optional<std::string>& file);
};
