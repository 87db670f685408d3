#pragma once

#include <wx/app.h>

class SelectFrame;

// The application object: starts the program with the Select window.
class PelvoxApp : public wxApp {
 public:
  // Log level information. Toolkit assertions go to standard error in
  // release builds (NDEBUG) and to the toolkit's own box in debug builds.
  PelvoxApp();

  bool OnInit() override;

  // The Select window as start-up shows it: titled "PELVOX", one status
  // field reading "Welcome to Pelvox", shown.
  static SelectFrame* openSelectWindow();
};
