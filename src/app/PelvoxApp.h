#pragma once

#include <wx/app.h>

class SelectFrame;

// The application object: starts the program with the Select window.
class PelvoxApp : public wxApp {
 public:
  // Assertions off and log level information, as in the toolkit's release
  // builds, whatever the build type.
  PelvoxApp();

  bool OnInit() override;

  // The Select window as start-up shows it: titled "PELVOX", one status
  // field reading "Welcome to Pelvox", shown.
  static SelectFrame* openSelectWindow();
};
