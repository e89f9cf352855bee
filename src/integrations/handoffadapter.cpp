/*
 * Turns text commands arriving at a scripting port into programs started on the desktop.
 * HandOffAdapterMain picks the settings file; RunHandOffAdapter reads it once, opens the port and
 * then waits for a signal or the quit flag. Each command line goes through the interpret function,
 * such as KinevoCommand or TerravueCommand, which only describes what to do in a TAdapterAction.
 * The port's handler carries that out: it builds the argument list with OpenCommand and starts it
 * detached. The atomic quitRequested carries a "QUIT" from the handler to the waiting loop.
 */
#include "integrations/handoffadapter.h"

#include "platform/os/drawers.h"
#include "platform/os/runprogram.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iostream>

namespace orvani {

namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  // Text of blanks alone stops here; otherwise first would be npos and substr would throw
  // std::out_of_range.
  if (first == std::string::npos)
    return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a plain char of a non-ASCII
  // byte can be.
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The command's name and the text after the first blank.
void SplitCommand(const std::string& line, std::string& name, std::string& rest) {
  const std::string trimmed = Trim(line);
  const size_t blank = trimmed.find(' ');
  // With no blank, substr up to npos takes the whole line as the name. "goto 52.5 13.4" gives
  // "GOTO" and "52.5 13.4"; only the name is upper-cased, so an address keeps its case.
  name = Upper(trimmed.substr(0, blank));
  rest = blank == std::string::npos ? std::string() : Trim(trimmed.substr(blank + 1));
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
    const size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end - start));
    // After the last word end is npos, and a search from there finds nothing, which ends the loop.
    start = end;
  }
  return words;
}

// A decimal number: optional minus, digits, optionally "." and digits.
bool ParseCoordinate(const std::string& text, double limit) {
  // The form is checked by hand because from_chars alone would also take "1e2", "inf" or "nan" and
  // would stop without an error at trailing text. ".5" and "5." are refused as well, since digits
  // are needed on both sides of the point.
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i;
  if (i == digitsStart)
    return false;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i;
    if (i == fraction)
      return false;
  }
  if (i != text.size())
    return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && value >= -limit && value <= limit;
}

TAdapterAction Refuse(const std::string& why) {
  TAdapterAction action;
  action.Reply = {kRcError, why};
  return action;
}

TAdapterAction Open(const std::string& address) {
  TAdapterAction action;
  action.Address = address;
  return action;
}

TAdapterAction Quit() {
  TAdapterAction action;
  action.Quit = true;
  return action;
}

// Shared between the port thread and the main loop.
std::atomic<bool> quitRequested{false};

} // namespace

TAdapterSettings LoadAdapterSettings(const std::string& path) {
  TAdapterSettings settings;
  std::ifstream in(path);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#')
      continue;
    // Only the first "=" splits the line, so "Command=mpv --volume=50 %u" keeps its option whole.
    // A later Command line replaces an earlier one.
    const size_t eq = trimmed.find('=');
    const std::string name = eq == std::string::npos ? trimmed : Trim(trimmed.substr(0, eq));
    if (eq != std::string::npos && Upper(name) == "COMMAND") {
      settings.Command = Trim(trimmed.substr(eq + 1));
    } else {
      std::cout << path << ":" << number << ": unknown setting skipped" << std::endl;
    }
  }
  return settings;
}

std::string AdapterSettingsPath(const std::string& programName) {
  return ProgramDrawer() + "/" + programName + ".conf";
}

std::optional<std::vector<std::string>> OpenCommand(const std::string& setting,
                                                    const std::string& address,
                                                    const std::vector<std::string>& fallbacks) {
  std::vector<std::string> words;
  // A setting that is filled in rules out the fallbacks, even when its program is not found; the
  // result is then empty.
  if (!Trim(setting).empty()) {
    words = SplitCommandWords(setting);
  } else {
    for (const std::string& candidate : fallbacks) {
      if (!FindProgram(candidate).empty()) {
        words = {candidate};
        break;
      }
    }
  }
  if (words.empty())
    return std::nullopt;
  const std::string program = FindProgram(words.front());
  if (program.empty())
    return std::nullopt;
  words.front() = program;
  bool placed = false;
  // Placing the address after the split keeps it one argument whatever it holds. Only a whole word
  // matches: with "mpv --x=%u" nothing is replaced and the address goes to the end. The program
  // word at index 0 is left out.
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "%u") {
      words[i] = address;
      placed = true;
    }
  }
  if (!placed)
    words.push_back(address);
  return words;
}

std::vector<std::string> DefaultPlayers() {
  return {"mpv", "vlc", "celluloid", "totem", "smplayer", "xdg-open"};
}

std::vector<std::string> DefaultOpeners() {
  return {"xdg-open"};
}

std::optional<std::string> OsmAddress(const std::string& gotoArguments) {
  const std::vector<std::string> words = Words(gotoArguments);
  if (words.size() < 2 || words.size() > 3)
    return std::nullopt;
  const std::string& lat = words[0];
  const std::string& lon = words[1];
  // The coordinates go into the address as typed, so this check also keeps characters such as "&"
  // or "/" out of it.
  if (!ParseCoordinate(lat, 90) || !ParseCoordinate(lon, 180))
    return std::nullopt;
  std::string zoom = "15";
  if (words.size() == 3) {
    int value = -1;
    const std::string& z = words[2];
    const auto [end, ec] = std::from_chars(z.data(), z.data() + z.size(), value);
    // Comparing end refuses "15x", which from_chars would read as 15. The number is then written
    // anew, so "07" becomes "7".
    if (ec != std::errc() || end != z.data() + z.size() || value < 0 || value > 19)
      return std::nullopt;
    zoom = std::to_string(value);
  }
  return "https://www.openstreetmap.org/?mlat=" + lat + "&mlon=" + lon + "#map=" + zoom + "/" +
         lat + "/" + lon;
}

TAdapterAction KinevoCommand(const std::string& line) {
  std::string name, rest;
  SplitCommand(line, name, rest);
  if (name == "QUIT")
    return Quit();
  if (name != "SEARCH")
    return Refuse("Unknown command");
  // SplitCommand has trimmed the ends, so a blank found here means a second word.
  if (rest.empty() || rest.find(' ') != std::string::npos)
    return Refuse("SEARCH needs one address");
  return Open(rest);
}

TAdapterAction TerravueCommand(const std::string& line) {
  std::string name, rest;
  SplitCommand(line, name, rest);
  if (name == "QUIT")
    return Quit();
  if (name != "GOTO")
    return Refuse("Unknown command");
  const std::optional<std::string> address = OsmAddress(rest);
  if (!address)
    return Refuse("goto needs latitude, longitude and zoom");
  return Open(*address);
}

int RunHandOffAdapter(const std::string& baseName, const std::string& settingsPath,
                      const std::function<TAdapterAction(const std::string&)>& interpret,
                      const std::vector<std::string>& fallbacks) {
  // The signals are taken by the loop below; the port's thread inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This must come before the port is made, or its thread would not inherit the mask. An unblocked
  // SIGTERM would by default end the process at once, without reaching port->Close().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const TAdapterSettings settings = LoadAdapterSettings(settingsPath);
  auto handler = [&](const std::string& line) -> TPortReply {
    const TAdapterAction action = interpret(line);
    // Tested before the address, because a quit action has an empty address too and would
    // otherwise count as a refusal.
    if (action.Quit) {
      quitRequested = true;
      return {0, ""};
    }
    if (action.Address.empty())
      return action.Reply;
    // The programs are looked up anew for each command, but the settings were read at the start,
    // so an edited file takes effect only after a restart.
    const auto command = OpenCommand(settings.Command, action.Address, fallbacks);
    if (!command) {
      std::cout << baseName << ": no program to open " << action.Address << " (set Command in "
                << settingsPath << ")" << std::endl;
      return {kRcFailure, "No program to open the address"};
    }
    // A failed start becomes a reply with kRcFailure, and the port goes on taking commands.
    try {
      const std::vector<std::string> arguments(command->begin() + 1, command->end());
      RunDetached(command->front(), arguments);
    } catch (const TRunError& e) {
      std::cout << baseName << ": " << e.what() << std::endl;
      return {kRcFailure, e.what()};
    }
    std::cout << baseName << ": opened " << action.Address << " with " << command->front()
              << std::endl;
    return {0, ""};
  };

  // Declared after settings and handler, so that it is destroyed before them; the handler refers
  // to both the settings and this function's parameters.
  std::unique_ptr<TPortServer> port;
  try {
    port = std::make_unique<TPortServer>(baseName, handler);
  } catch (const TPortError& e) {
    std::cout << baseName << ": " << e.what() << std::endl;
    return 1;
  }
  // Hand-offs are sent to the ".1" name, so a copy that got another name would wait in vain.
  if (port->Name() != baseName + ".1") {
    std::cout << baseName << ": " << baseName << ".1 is already open" << std::endl;
    return 0;
  }
  std::cout << baseName << ": listening on " << port->Name() << std::endl;
  const timespec pollInterval{0, 100 * 1000 * 1000};
  while (!quitRequested) {
    // A time-out gives -1 and the loop looks at the flag again, so "QUIT" is noticed within about
    // 100 ms. A positive result is the number of the signal taken.
    if (sigtimedwait(&stopSignals, nullptr, &pollInterval) > 0)
      break;
  }
  port->Close();
  return 0;
}

int HandOffAdapterMain(int argc, char** argv, const std::string& programName,
                       const std::string& baseName,
                       const std::function<TAdapterAction(const std::string&)>& interpret,
                       const std::vector<std::string>& fallbacks) {
  std::string settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // "--settings" as the last word has no value and falls through to the usage text.
    if (arg == "--settings" && i + 1 < argc) {
      settings = argv[++i];
    } else {
      std::cerr << "usage: " << programName << " [--settings FILE]" << std::endl;
      return 2;
    }
  }
  if (settings.empty())
    settings = AdapterSettingsPath(programName);
  return RunHandOffAdapter(baseName, settings, interpret, fallbacks);
}

} // namespace orvani
