// The error log of a failed session start: a text file "ErrorLog_YYYYMMDD-HHMMSS" in the program
// drawer holding "Error StartWRP" and the distributor's error text.
#pragma once

#include <ctime>
#include <string>

namespace orvani {

// "ErrorLog_" + the local time as YYYYMMDD-HHMMSS.
std::string ErrorLogFileName(std::time_t when);

// The most of the error text that is logged: it ends with the distributor's answer body, which a
// broken or hostile distributor may make as large as it likes.
inline constexpr size_t kMaxLoggedErrorBytes = 64 * 1024;

// The file's text: "Error StartWRP" and then each line of errorText, every line ended by a line
// break. An empty errorText adds no line. Of a longer errorText only the first
// kMaxLoggedErrorBytes are written, followed by a line saying that the rest was cut.
std::string ErrorLogText(const std::string& errorText);

// Writes (or overwrites) the file at path, readable by its owner only. Throws std::runtime_error
// naming the path and the reason when it cannot be written.
void WriteErrorLog(const std::string& path, const std::string& errorText);

} // namespace orvani
