// The distributor's start body, status rule and XML start answer.
#include "session/wrpdistanswer.h"

#include <pugixml.hpp>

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
  // NamesServer starts as false, so both early returns below report failure simply by filling
  // ErrorText.
  TStartAnswer answer;
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(body.data(), body.size());
  // The body is added to the error text so that an answer that is not XML, such as a plain
  // message, can still be read by the user.
  if (!parsed || !document.document_element()) {
    answer.ErrorText = "Error parse XML response \n" + body;
    return answer;
  }
  pugi::xml_node root = document.document_element();
  pugi::xml_node url = root.child("wrpUrl");
  if (!url) {
    answer.ErrorText = "XML node for URL not found \n" + body;
    return answer;
  }
  // Set by the presence of the node, not by its text: an empty "wrpUrl" still counts and gives an
  // empty ServerAddr. A missing token is no error.
  answer.NamesServer = true;
  answer.ServerAddr = TextContent(url);
  if (pugi::xml_node token = root.child("token")) {
    answer.SessionToken = TextContent(token);
  }
  return answer;
}

} // namespace orvani
