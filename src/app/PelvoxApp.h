#pragma once

#include <wx/app.h>

// The application object: starts the program with the Select window.
class PelvoxApp : public wxApp {
public:
  bool OnInit() override;
};
