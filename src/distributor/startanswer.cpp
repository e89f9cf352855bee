// The start answer document and the refusal texts.
#include "distributor/startanswer.h"

#include <pugixml.hpp>

#include <sstream>

namespace orvani::distributor {

// The texts go in raw, and pugixml escapes them on saving, so "a&b" is written as "a&amp;b".
// format_raw leaves out indentation and line breaks, but save still puts its XML declaration in
// front of the root element.
std::string WriteStartAnswer(const std::string& address, const std::string& token) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("wrpSession");
  root.append_child("wrpUrl").text().set(address.c_str());
  root.append_child("token").text().set(token.c_str());
  std::ostringstream text;
  document.save(text, "", pugi::format_raw);
  return text.str();
}

// For example, 8 and 8 give "(8 of 8 sessions in use)".
std::string PoolFullText(int sessionsInUse, int capacity) {
  return "All rendering servers of this service are busy (" + std::to_string(sessionsInUse) +
         " of " + std::to_string(capacity) + " sessions in use). Please try again later.";
}

std::string NoSecureNodesText() {
  return "This service's rendering servers are reached over plain HTTP only. Turn secure "
         "connections off (tool type USESSL=NO) to use it.";
}

} // namespace orvani::distributor
