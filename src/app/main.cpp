#include <iostream>

#include "app/PelvoxApp.h"
#include "cli/CommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(PelvoxApp);

// Pelvox reads its own command line before the toolkit starts, so that
// --help, --version and wrong arguments need no display; the toolkit is then
// given only the program's name.
int main(int argc, char** argv) {
  const CommandLine::Request request = CommandLine::parse(argc, argv);
  switch (request.action) {
    case CommandLine::Action::Help:
      std::cout << CommandLine::helpText();
      return 0;
    case CommandLine::Action::Version:
      std::cout << CommandLine::versionText();
      return 0;
    case CommandLine::Action::Wrong:
      std::cerr << request.message;
      return CommandLine::UsageErrorStatus;
    case CommandLine::Action::Start:
      break;
  }
  PelvoxApp::setStartFile(request.file);
  int toolkitArgc = 1;
  return wxEntry(toolkitArgc, argv);
}
