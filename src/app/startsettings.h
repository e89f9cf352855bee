// The start settings: the program's tool types ("WRPSERVER", "WRPTOKEN", "USESSL") and the URL
// given on the command line.
#pragma once

#include <string>
#include <vector>

#include "platform/os/tooltypes.h"

namespace orvani {

// The value of tool type name of icon, or def when there is no icon, it has no tool types or
// lacks that one.
std::string GetStrToolType(const TDiskObject* icon, const std::string& name,
                           const std::string& def);

// Fills ServerName, ServerToken and UseSSL from the program's icon (GetDiskObject). UseSSL must
// already say whether the TLS library is available: only then is "USESSL" read, and it keeps
// secure connections on only when its upper-cased value is "YES". Without an icon nothing changes.
void GetIconSettings();
// The same for a given icon (null: none).
void GetIconSettingsFrom(const TDiskObject* icon);

// Fills NextUrlToLoad from the command line (ProgramArguments): the first argument whose first
// four characters, lower-cased, are "http", as given; tool-type arguments (IsToolTypeArgument)
// do not count.
void GetParams();
// The same over a given list of arguments.
void GetParamsFrom(const std::vector<std::string>& arguments);

} // namespace orvani
