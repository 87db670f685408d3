#pragma once

#include <string>
#include <vector>

// An independent reader of the R code that the script generator and the
// formula renderer produce from column titles. It knows nothing of the
// program's own quoting code: it holds R's rules for names (as R's parser
// reads them) and says whether a piece of generated code is made only of
// well-formed names and formula punctuation.
namespace RCodeChecker {

// The name a column with this header field gets in R: blanks, tabs and
// carriage returns around it go, a field enclosed in one pair of double
// quotes loses them, and a doubled quote inside stands for one.
std::string titleName(const std::string& field);

// True for a name R reads without backquotes: ASCII letters, digits, "." and
// "_", starting with a letter or with "." not followed by a digit, and not a
// reserved word.
bool isPlainName(const std::string& name);

// What the checks accept besides well-formed names. R refuses `` ("attempt
// to use zero-length variable name"), so a script naming a column with an
// empty title that way fails loudly in R instead of running something else;
// the fuzzer accepts it only when asked to.
struct Options {
  bool zeroLengthNames = false;
};

// Reads one R string literal ("..." or '...') at text[pos], accepting only
// the escapes \\ \" \' \n \r \t and \xHH. On success stores its value, moves
// pos past it and returns true; otherwise stores the reason in `why`.
bool readStringLiteral(const std::string& text, std::size_t& pos, std::string& value, std::string& why);

// Checks the line dataTitles <- c("...", ...) that names the columns in
// order. Returns an empty string when its strings are exactly `expected`.
std::string checkTitlesLine(const std::string& line, const std::vector<std::string>& expected);

// Checks a number line, dataObj$<name> <- asNumbers("<name>"), naming
// `expected`.
std::string checkNumberLine(const std::string& line, const std::string& expected, Options options = {});

// Reads one name at text[pos]: a plain name, or a backquoted one whose only
// escapes are \` and \\. On success stores the name as R sees it, moves pos
// past it and returns true; otherwise stores the reason in `why`.
bool readName(const std::string& text, std::size_t& pos, std::string& name, std::string& why,
              Options options = {});

// Checks a factor line,
// dataObj$<name> <- as.factor(type.convert(dataObj$<name>, as.is = TRUE)), naming
// `expected`. Returns an empty string when it holds, else the reason.
std::string checkFactorLine(const std::string& line, const std::string& expected, Options options = {});

// Checks the text of an lme4 formula or one side of it: only names,
// the number 1, "+", ":", "|", "||", "~", parentheses (balanced) and blanks;
// every name must be one of `allowed`. Returns an empty string when it holds,
// else the reason. Each name found is appended to `found`.
std::string checkFormula(const std::string& text, const std::vector<std::string>& allowed,
                         std::vector<std::string>* found = nullptr, Options options = {});

}  // namespace RCodeChecker
