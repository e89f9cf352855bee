#include "browser/linkabsolute.h"

#include <cctype>
#include <string_view>

namespace orvani {

namespace {

// How far into a link "://" is looked for.
constexpr std::size_t SchemeSearchLength = 15;

bool HasScheme(std::string_view link) {
  std::string head(link.substr(0, SchemeSearchLength));
  for (char& c : head) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return head.find("://") != std::string::npos;
}

// Length of base's scheme (up to and including "://") and host: where its path begins.
std::size_t PathStart(std::string_view base) {
  const std::size_t marker = base.find("://");
  const std::size_t hostStart = marker == std::string_view::npos ? 0 : marker + 3;
  const std::size_t slash = base.find('/', hostStart);
  return slash == std::string_view::npos ? base.size() : slash;
}

} // namespace

std::string AbsoluteLink(const std::string& link, const std::string& base) {
  if (link.empty() || HasScheme(link)) {
    return link;
  }
  const std::size_t pathStart = PathStart(base);
  if (link.front() == '/') {
    return base.substr(0, pathStart) + link;
  }
  if (pathStart == base.size()) {
    return base + "/" + link; // no path: the host's root
  }
  return base.substr(0, base.rfind('/') + 1) + link;
}

} // namespace orvani
