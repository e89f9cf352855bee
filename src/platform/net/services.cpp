// The services configuration: defaults, the NAME=VALUE file and the process-wide copy.
#include "platform/net/services.h"

#include "platform/os/drawers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>

namespace orvani {

namespace {

// The access token that identifies this client program to the distributor.
constexpr const char* kDefaultDistributorToken =
    "kNtaU4i5GpIpatEJc2vPjjeJeRvtQRxFAoCRIsBhyIRPK2iyElwmrYEE8mBvo8fg"
    "2TrrBwyMZDrXqDjrDYazmDtlRyIS4YUhh3eIukIJeU75OCKZpoQzvfZi4BOClH53"
    "mAueyN14AQzGehKs5qjnVeAcECkbgoEYuAlBrt5zG4naKZrNOUwcLN1rbsOzzPTA"
    "eUzwTT2vNJBoPC4a7Wk7cRvgmlN9AJ1bXgJHkC3zntqffNdm4MZ32h8vE6vZHhwp"
    "SNEva12GcAOEFAtZvGG02I2TcW5xmpkR4NrlZJO1n4Ss1UovxEhMonrC3RgrUbVY"
    "Txaxu19gxOJ7DmZc5EPuTBh5HprpqHEpTm7KqzcriWPnG4H1gU92He9sh1bzEjHU"
    "lmOsfRgB9AcbcT2C4UadTKGXOr7Nfy6mjkBCXeJbSA8WWHdOvUekQYmQG2CcWDqf"
    "oJHDMc8EXrVqpTYMhGTadwB52R2cyrqzQ8H7N05ofrXXzuw1EFszGHcBnInsI3ih";

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    return {};
  }
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// "host=address,host=address" into pairs; entries without "=" or with an empty side are dropped
// and reported.
std::vector<std::pair<std::string, std::string>> ParseHostList(const std::string& value,
                                                               const std::string& where) {
  std::vector<std::pair<std::string, std::string>> hosts;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string entry =
        Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!entry.empty()) {
      size_t eq = entry.find('=');
      std::string host = eq == std::string::npos ? std::string() : Lower(Trim(entry.substr(0, eq)));
      std::string address = eq == std::string::npos ? std::string() : Trim(entry.substr(eq + 1));
      if (host.empty() || address.empty()) {
        std::cout << where << ": TestHosts entry without host=address ignored" << std::endl;
      } else {
        hosts.emplace_back(host, address);
      }
    }
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  return hosts;
}

std::string* StringField(TServices& services, const std::string& lowerName) {
  struct Entry {
    const char* name;
    std::string TServices::*field;
  };
  static const Entry entries[] = {
      {"distributorhttpsurl", &TServices::DistributorHttpsUrl},
      {"distributorhttpurl", &TServices::DistributorHttpUrl},
      {"distributortoken", &TServices::DistributorToken},
      {"itchmainhost", &TServices::ItchMainHost},
      {"itchapihost", &TServices::ItchApiHost},
      {"itchdomain", &TServices::ItchDomain},
      {"itchapikey", &TServices::ItchApiKey},
      {"makerhost", &TServices::MakerHost},
      {"translatorhost", &TServices::TranslatorHost},
      {"googlesearchhost", &TServices::GoogleSearchHost},
      {"aminethost", &TServices::AminetHost},
      {"duckduckgohost", &TServices::DuckDuckGoHost},
      {"wikipediahost", &TServices::WikipediaHost},
      {"youtubehosttext", &TServices::YouTubeHostText},
      {"youtubeshorthosttext", &TServices::YouTubeShortHostText},
      {"googlehosttext", &TServices::GoogleHostText},
      {"openstreetmaphosttext", &TServices::OpenStreetMapHostText},
      {"stoprescueurl", &TServices::StopRescueUrl},
      {"extracafile", &TServices::ExtraCaFile},
      {"viewercommand", &TServices::ViewerCommand},
  };
  for (const Entry& entry : entries) {
    if (lowerName == entry.name) {
      return &(services.*entry.field);
    }
  }
  return nullptr;
}

std::mutex servicesMutex;
std::optional<TServices> currentServices;

} // namespace

std::string TServices::DefaultDistributorToken() {
  return kDefaultDistributorToken;
}

std::string ServicesPath() {
  const char* named = std::getenv("ORVANI_SERVICES");
  if (named != nullptr && *named != '\0') {
    return named;
  }
  return ProgramDrawer() + "/services.conf";
}

TServices LoadServices(const std::string& path) {
  TServices services = TServices::Defaults();
  std::ifstream file(path);
  if (!file) {
    return services;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(file, line)) {
    ++lineNumber;
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') {
      continue;
    }
    std::string where = path + " line " + std::to_string(lineNumber);
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
      std::cout << where << ": no NAME=VALUE, ignored" << std::endl;
      continue;
    }
    std::string name = Lower(Trim(text.substr(0, eq)));
    std::string value = Trim(text.substr(eq + 1));
    if (name == "testhosts") {
      services.TestHosts = ParseHostList(value, where);
    } else if (std::string* field = StringField(services, name)) {
      *field = value;
    } else {
      std::cout << where << ": unknown services entry \"" << Trim(text.substr(0, eq))
                << "\" ignored" << std::endl;
    }
  }
  return services;
}

TServices Services() {
  std::lock_guard<std::mutex> lock(servicesMutex);
  if (!currentServices) {
    currentServices = LoadServices(ServicesPath());
  }
  return *currentServices;
}

void SetServices(const TServices& services) {
  std::lock_guard<std::mutex> lock(servicesMutex);
  currentServices = services;
}

void ReloadServices() {
  std::lock_guard<std::mutex> lock(servicesMutex);
  currentServices.reset();
}

bool UrlHolds(const std::string& url, const std::string& text) {
  return Lower(url).find(Lower(text)) != std::string::npos;
}

} // namespace orvani
