#include "protocol/wrphtml.h"

#include <gumbo.h>

#include <memory>
#include <vector>

#include "protocol/textutil.h"

namespace orvani {

namespace {

struct TGumboDeleter {
  void operator()(GumboOutput* output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};
using TGumboDocument = std::unique_ptr<GumboOutput, TGumboDeleter>;

const GumboAttribute* FindAttribute(const GumboNode* node, const char* name) {
  return gumbo_get_attribute(&node->v.element.attributes, name);
}

// A missing attribute reads as empty.
std::string AttributeText(const GumboNode* node, const char* name) {
  const GumboAttribute* attr = FindAttribute(node, name);
  return attr ? std::string(attr->value) : std::string();
}

const GumboVector* ChildrenOf(const GumboNode* node) {
  if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
    return &node->v.element.children;
  }
  if (node->type == GUMBO_NODE_DOCUMENT) {
    return &node->v.document.children;
  }
  return nullptr;
}

// Every node below root in document order, root first. Iterative: answers may nest deeply.
std::vector<const GumboNode*> NodesInOrder(const GumboNode* root) {
  std::vector<const GumboNode*> order;
  std::vector<const GumboNode*> pending{root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    order.push_back(node);
    if (const GumboVector* children = ChildrenOf(node)) {
      for (unsigned i = children->length; i > 0; --i) {
        pending.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
      }
    }
  }
  return order;
}

// All text inside node.
std::string TextOf(const GumboNode* node) {
  std::string text;
  for (const GumboNode* n : NodesInOrder(node)) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
        n->type == GUMBO_NODE_CDATA) {
      text += n->v.text.text;
    }
  }
  return text;
}

std::string WithoutFirst(std::string text, std::string_view what) {
  size_t pos = text.find(what);
  if (pos != std::string::npos) {
    text.erase(pos, what.size());
  }
  return text;
}

void ApplyLinkRules(const GumboNode* link, TWrpAnswer& answer) {
  std::string href = AttributeText(link, "href");
  std::string text = TextOf(link);
  if (href.starts_with("/map/")) {
    answer.MapPath = href;
  }
  if (text.find("Web Rendering Proxy") != std::string::npos) {
    answer.WRPVersionText = text;
  }
  if (text.find("Orvani-Server") != std::string::npos) {
    answer.ServerVersionText = text;
  }
  if (text == "Download" && !href.empty()) {
    answer.DownloadLink = href;
    answer.DownloadMime = AttributeText(link, "name");
  }
}

// The value of the first direct child element of form that carries a "name" attribute; empty when
// no child carries one. The HTML reader has already turned every "&amp;" of the raw text into "&"
// (and decoded the other character references) in one pass; a second pass would change a URL that
// really holds "&amp;".
std::string FormUrl(const GumboNode* form) {
  const GumboVector& children = form->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && FindAttribute(child, "name") != nullptr) {
      return AttributeText(child, "value");
    }
  }
  return {};
}

// The answer up to its kMaxAnswerTags-th tag. The HTML reader needs time that grows with the
// square of the nesting depth and stack in proportion to it; a rendering server's answer holds a
// few dozen tags, so this bound only ever cuts a broken or hostile answer.
std::string_view BoundedAnswer(std::string_view html) {
  size_t tags = 0;
  for (size_t pos = html.find('<'); pos != std::string_view::npos; pos = html.find('<', pos + 1)) {
    if (++tags > kMaxAnswerTags) {
      return html.substr(0, pos);
    }
  }
  return html;
}

} // namespace

TWrpAnswer ReadWrpAnswer(std::string_view html) {
  TWrpAnswer answer;
  html = BoundedAnswer(html);
  TGumboDocument doc(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()));
  if (!doc) {
    return answer;
  }
  bool haveTitle = false;
  bool haveImage = false;
  std::vector<const GumboNode*> forms;
  for (const GumboNode* node : NodesInOrder(doc->document)) {
    if (node->type != GUMBO_NODE_ELEMENT) {
      continue;
    }
    GumboTag tag = node->v.element.tag;
    if (tag == GUMBO_TAG_TITLE && !haveTitle) {
      haveTitle = true;
      answer.Title = WithoutFirst(TextOf(node), "WRP ");
    } else if (tag == GUMBO_TAG_IMG && !haveImage) {
      haveImage = true;
      answer.PicturePath = AttributeText(node, "src");
    } else if (tag == GUMBO_TAG_AREA || (tag == GUMBO_TAG_A && FindAttribute(node, "href"))) {
      ApplyLinkRules(node, answer);
    } else if (tag == GUMBO_TAG_FORM) {
      forms.push_back(node);
    }
  }
  for (const GumboNode* form : forms) {
    answer.Url = FormUrl(form);
    if (!answer.Url.empty()) {
      break;
    }
  }
  return answer;
}

} // namespace orvani
