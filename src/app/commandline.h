// The questions the command line can ask before anything starts: "--help" and "--version" are
// answered on standard output, without a window and without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvani {

// The text to print for the first "--help" or "--version" among arguments (those after the
// program name), or nothing when neither is there and the program is to start.
std::optional<std::string> InformationRequest(const std::vector<std::string>& arguments);

// The version text: the version string without "$VER: ", as "Orvani 0.7 (02.12.2026)".
std::string VersionText();
std::string HelpText();

} // namespace orvani
