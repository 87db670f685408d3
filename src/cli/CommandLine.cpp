/*
 * Turns the arguments into a Request and supplies the texts and checks that go with it. parse()
 * walks the arguments once, touches no file and prints nothing; the caller acts on the Request it
 * returns. The file named is examined separately, by startFileProblem(), and made a full path by
 * fullPath().
 */
#include "cli/CommandLine.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "PelvoxConfig.h"
#include "data/Txt.h"
#include "platform/Platform.h"

namespace CommandLine {

namespace {

const char* const kProgram = "pelvox";

// A lone "-" is too short to be an option, so parse() takes it as a file name; "-5" counts as an
// option.
bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Both refusals of parse() are built here, so that each names the program and points to --help.
Request wrong(const std::string& what) {
  std::ostringstream text;
  text << kProgram << ": " << what << Txt::endl
       << "Try '" << kProgram << " --help' for more information." << Txt::endl;
  return Request{Action::Wrong, std::nullopt, text.str()};
}

Request unknownOption(const std::string& option) { return wrong("unknown option '" + option + "'"); }

Request secondFile(const std::string& first, const std::string& second) {
  return wrong("one data file at a time: '" + first + "' and '" + second + "' were given");
}

Problem fileProblem(const std::string& title, const std::string& firstLine, const std::string& path) {
  std::ostringstream text;
  text << firstLine << Txt::endl
       << path << Txt::endl
       << Txt::endl
       << "Please check the name and the folder, or choose the data file with Select File.";
  return Problem{title, text.str()};
}

}  // namespace

Request parse(const std::vector<std::string>& arguments) {
  Request request;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    // Only the first "--" is dropped. After it "-x.csv" is a file, and so is a second "--".
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(argument)) {
      // Returning here drops a file already read: "a.csv --help" asks for help, but "a.csv b.csv
      // --help" is refused at b.csv, before the option is reached.
      if (argument == "--help" || argument == "-h") return Request{Action::Help, std::nullopt, ""};
      if (argument == "--version" || argument == "-V") return Request{Action::Version, std::nullopt, ""};
      return unknownOption(argument);
    } else if (request.file) {
      return secondFile(*request.file, argument);
    } else {
      request.file = argument;
    }
  }
  return request;
}

Request parse(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // argv[0] is the program's name, hence the start at 1; with argc 0 the list stays empty.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse(arguments);
}

// The options listed must match those parse() accepts, and DATA.N.Choices the name
// ComparisonChoices::pathFor() builds; a change there needs one here.
std::string helpText() {
  std::ostringstream text;
  text << "Usage: " << kProgram << " [OPTION] [FILE]" << Txt::endl
       << "Compare two linear mixed-effects models on a data file with R and lme4." << Txt::endl
       << Txt::endl
       << "FILE is a text file whose first line holds the column titles, separated by" << Txt::endl
       << "commas, semicolons or tabs. Pelvox reads it and opens the Classify Variables" << Txt::endl
       << "window, as if FILE had been chosen with Select File. Without FILE, Pelvox" << Txt::endl
       << "opens the Select window." << Txt::endl
       << Txt::endl
       << "FILE may also be the choices file of an earlier comparison, DATA.N.Choices," << Txt::endl
       << "written beside its script: Pelvox reads DATA beside it, puts back the roles," << Txt::endl
       << "the response's kind and the run options, and opens the Model Creation" << Txt::endl
       << "window with both models, as File > Open Comparison... does." << Txt::endl
       << Txt::endl
       << "Options:" << Txt::endl
       << "  -h, --help     print this help and exit" << Txt::endl
       << "  -V, --version  print the version and exit" << Txt::endl
       << "  --             take the next argument as FILE, even if it begins with -" << Txt::endl
       << Txt::endl
       << "Help: " << PelvoxConfig::helpPageAddress << Txt::endl;
  return text.str();
}

std::string versionText() { return std::string(kProgram) + " " + PelvoxConfig::version + Txt::endl; }

Problem startFileProblem(const std::string& path) {
  std::error_code error;
  // The overload with an error code reports a failure through the returned status instead of
  // throwing. A symbolic link is judged by what it points to.
  const std::filesystem::file_status status = std::filesystem::status(Platform::filePath(path), error);
  if (!std::filesystem::exists(status))
    return fileProblem("File not found", "The data file given on the command line does not exist:", path);
  if (std::filesystem::is_directory(status))
    return fileProblem("Not a data file",
                       "The path given on the command line is a folder, not a data file:", path);
  return Problem{};
}

std::string fullPath(const std::string& path) {
  std::error_code error;
  // absolute() does not need the file to exist. If it fails, the path is handed back as it was
  // given.
  const std::filesystem::path full = std::filesystem::absolute(Platform::filePath(path), error);
  return error ? path : Platform::narrowPath(full);
}

}  // namespace CommandLine
