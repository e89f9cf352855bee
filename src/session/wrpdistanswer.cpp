// The distributor's start body, status rule and XML start answer.
#include "session/wrpdistanswer.h"

#include <pugixml.hpp>
#include <string_view>
#include <unordered_set>

namespace orvani {

namespace {

// All text below a node, in document order, as an XML DOM's text content gives it.
std::string TextContent(const pugi::xml_node& node) {
  // Text may be split by nested elements, CDATA or comments, so the pieces are collected
  // recursively: "ho<b>st</b>:80" gives "host:80". Comments add nothing.
  std::string text;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      text += child.value();
    } else if (child.type() == pugi::node_element) {
      text += TextContent(child);
    }
  }
  return text;
}

// True when no element has two attributes of one name, which well-formed XML forbids and the
// reader alone does not check.
bool AttributesUnique(const pugi::xml_document& document) {
  struct TWalker : pugi::xml_tree_walker {
    bool Unique = true;
    bool for_each(pugi::xml_node& node) override {
      std::unordered_set<std::string_view> names;
      for (pugi::xml_attribute attribute : node.attributes()) {
        if (!names.insert(attribute.name()).second) {
          Unique = false;
          return false;
        }
      }
      return true;
    }
  } walker;
  const_cast<pugi::xml_document&>(document).traverse(walker);
  return walker.Unique;
}

// Parses body as one well-formed XML document: exactly one root element, and outside it nothing
// but the prolog, comments, processing instructions and white space. The reader alone would take
// a second root element or text after the root.
bool ParseWellFormed(const std::string& body, pugi::xml_document& document) {
  // As a fragment, text and further elements at the top are kept as nodes, so they can be seen.
  const unsigned options = pugi::parse_default | pugi::parse_fragment | pugi::parse_doctype;
  if (!document.load_buffer(body.data(), body.size(), options)) {
    return false;
  }
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    switch (child.type()) {
    case pugi::node_element:
      ++elements;
      break;
    case pugi::node_doctype:
      if (elements > 0) {
        return false;
      }
      break;
    case pugi::node_pcdata:
    case pugi::node_cdata:
      return false;
    default:
      break;
    }
  }
  return elements == 1 && AttributesUnique(document);
}

} // namespace

std::string StartRequestBody(const std::string& distUrl) {
  return distUrl.find("https://") != std::string::npos ? "ssl=1" : "ssl=0";
}

bool StartAccepted(int statusCode) {
  return statusCode == 202 || statusCode == 204;
}

std::string StartRefusedText(int statusCode, const std::string& body) {
  return "Start WRP, PUT returned: " + std::to_string(statusCode) + " Message: \n" + body;
}

TStartAnswer ReadStartAnswer(const std::string& body) {
  TStartAnswer answer;
  pugi::xml_document document;
  if (!ParseWellFormed(body, document)) {
    answer.ErrorText = "Error parse XML response \n" + body;
    return answer;
  }
  pugi::xml_node root = document.document_element();
  pugi::xml_node url = root.child("wrpUrl");
  if (!url) {
    answer.ErrorText = "XML node for URL not found \n" + body;
    return answer;
  }
  answer.NamesServer = true;
  answer.ServerAddr = TextContent(url);
  if (pugi::xml_node token = root.child("token")) {
    answer.SessionToken = TextContent(token);
  }
  return answer;
}

} // namespace orvani
