/*
 * Defines short text constants; endl is a plain newline and flushes nothing.
 */
#include "data/Txt.h"

const std::string Txt::endl = "\n";
const std::string Txt::tab = "\t";
const std::string Txt::space = " ";
const std::string Txt::openCurlyBrackets = "{";
const std::string Txt::closeCurlyBrackets = "}";
const std::string Txt::sdQuote = "\"";
