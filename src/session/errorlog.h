// The error log of a failed session start: a text file "ErrorLog_YYYYMMDD-HHMMSS" in the program
// drawer holding "Error StartWRP" and the distributor's error text.
#pragma once

#include <ctime>
#include <string>

namespace orvani {

// "ErrorLog_" + the local time as YYYYMMDD-HHMMSS.
std::string ErrorLogFileName(std::time_t when);

// The file's text: "Error StartWRP" and then each line of errorText, every line ended by a line
// break. An empty errorText adds no line.
std::string ErrorLogText(const std::string& errorText);

// Writes (or overwrites) the file at path. Throws std::runtime_error naming the path and the
// reason when it cannot be written.
void WriteErrorLog(const std::string& path, const std::string& errorText);

} // namespace orvani
