// Reading the arguments of a scripting command by its argument template, in the platform's
// command-template notation: items separated by commas, each a name (with "="-separated
// aliases) and modifiers: /A required, /K only given by keyword, /S a switch, /F the rest of the
// line. "URL/A" takes one required argument, given alone or as "URL x" or "URL=x".
#pragma once

#include <string>
#include <vector>

namespace orvani {

// The arguments of one command, one entry per template item in template order.
struct TRexxArgs {
  std::vector<std::string> Values; // the text of each item; "" when not given
  std::vector<bool> Given;         // whether the item was given (a switch: whether it was named)
};

// Splits text (the command line after the command name) by tmpl. Items are separated by blanks
// or tabs; a double-quoted item may hold blanks, with "*" escaping inside quotes ("*"" a quote,
// "*N" a line feed, "**" a star). False with a readable error for a missing required argument,
// an unknown keyword, a keyword without its value, too many arguments or an unclosed quote.
bool ParseRexxArgs(const std::string& tmpl, const std::string& text, TRexxArgs& args,
                   std::string& error);

} // namespace orvani
