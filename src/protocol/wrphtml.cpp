#include "protocol/wrphtml.h"

#include <cstdint>
#include <vector>

#include "protocol/htmlentities.h"
#include "protocol/htmltokens.h"
#include "protocol/wrpwire.h"

namespace orvani {

namespace {

// Elements that have no content and no end tag: they never hold children.
constexpr std::string_view kVoidElements[] = {"area",  "base",   "br",    "col",    "embed", "hr",
                                              "img",   "image",  "input", "keygen", "link",  "meta",
                                              "param", "source", "track", "wbr"};

// End tags of a form's descendants are matched this far down the open elements, so that a
// stray end tag costs a bounded look.
constexpr size_t kEndTagSearchDepth = 64;

bool IsVoid(std::string_view name) {
  for (std::string_view v : kVoidElements) {
    if (SameHtmlName(name, v)) {
      return true;
    }
  }
  return false;
}

std::string WithoutFirst(std::string text, std::string_view what) {
  size_t pos = text.find(what);
  if (pos != std::string::npos) {
    text.erase(pos, what.size());
  }
  return text;
}

class TAnswerReader {
public:
  TWrpAnswer Read(std::string_view html) {
    THtmlTokenizer tokenizer(html);
    THtmlToken token;
    while (answer_.Error.empty() && tokenizer.Next(token)) {
      switch (token.Kind) {
      case THtmlTokenKind::Text:
        OnText(token);
        break;
      case THtmlTokenKind::StartTag:
        OnStartTag(token);
        break;
      case THtmlTokenKind::EndTag:
        OnEndTag(token);
        break;
      }
    }
    CloseLink();
    if (haveTitle_ || inTitle_) {
      answer_.Title = WithoutFirst(std::move(title_), "WRP ");
    }
    if (!answer_.Error.empty()) {
      TWrpAnswer failed;
      failed.Error = std::move(answer_.Error);
      return failed;
    }
    return std::move(answer_);
  }

private:
  // A link being read: an "a" with "href" until its end tag (or the next "a").
  struct TOpenLink {
    bool Open = false;
    std::string Href;
    std::string Name;
    std::string Text;
    uint64_t Order = 0;
  };

  // Later links win; an "area" inside an open "a" comes after it, though the "a" is applied when
  // it closes. Each rule therefore keeps the document position of the link that set it.
  struct TOrdered {
    uint64_t MapPath = 0, WrpVersion = 0, ServerVersion = 0, Download = 0;
  };

  void Fail(const char* what) {
    if (answer_.Error.empty()) {
      answer_.Error = std::string("The server's answer holds a ") + what + " longer than " +
                      std::to_string(kMaxAnswerFieldBytes / 1024) + " KiB: the page was not read";
    }
  }

  // A field's value, decoded; empty (and the answer failed) when it is too long.
  std::string Field(std::string_view raw, const char* what) {
    if (raw.size() > kMaxAnswerFieldBytes) {
      Fail(what);
      return {};
    }
    std::string value = DecodeCharacterReferences(raw, true);
    if (value.size() > kMaxAnswerFieldBytes) {
      Fail(what);
      return {};
    }
    return value;
  }

  static std::string_view RawAttribute(const THtmlToken& token, std::string_view name) {
    const THtmlAttribute* attribute = token.Find(name);
    return attribute ? attribute->RawValue : std::string_view();
  }

  void AppendText(std::string& to, const THtmlToken& token, const char* what) {
    const std::string piece = token.TextHasReferences ? DecodeCharacterReferences(token.Text, false)
                                                      : std::string(token.Text);
    if (to.size() + piece.size() > kMaxAnswerFieldBytes) {
      Fail(what);
      return;
    }
    to += piece;
  }

  void OnText(const THtmlToken& token) {
    if (inTitle_) {
      AppendText(title_, token, "page title");
    }
    if (link_.Open) {
      AppendText(link_.Text, token, "link text");
    }
  }

  void OnStartTag(const THtmlToken& token) {
    inTitle_ = false;
    const std::string_view name = token.Name;
    if (SameHtmlName(name, "title") && !haveTitle_) {
      haveTitle_ = true;
      inTitle_ = true;
    } else if ((SameHtmlName(name, "img") || SameHtmlName(name, "image")) && !haveImage_) {
      haveImage_ = true;
      answer_.PicturePath = Field(RawAttribute(token, "src"), "picture path");
    } else if (SameHtmlName(name, "a")) {
      // An "a" inside an "a" closes the outer one, as browsers read it.
      CloseLink();
      if (const THtmlAttribute* href = token.Find("href")) {
        link_.Open = true;
        link_.Href = Field(href->RawValue, "link address");
        link_.Name = Field(RawAttribute(token, "name"), "download type");
        link_.Text.clear();
        link_.Order = ++order_;
      }
    } else if (SameHtmlName(name, "area")) {
      ApplyLinkRules(Field(RawAttribute(token, "href"), "link address"),
                     Field(RawAttribute(token, "name"), "download type"), {}, ++order_);
    }

    if (SameHtmlName(name, "form")) {
      if (!inForm_) { // a form inside a form is no element of its own
        inForm_ = true;
        formDecided_ = false;
        formOpen_.clear();
      }
      return;
    }
    if (!inForm_) {
      return;
    }
    if (formOpen_.empty() && !formDecided_ && answer_.Url.empty()) {
      if (token.Find("name") != nullptr) {
        formDecided_ = true;
        // The value's character references are read once, "&amp;" among them: a URL that
        // really holds "&amp;" keeps it.
        answer_.Url = Field(RawAttribute(token, "value"), "page URL");
      }
    }
    if (!IsVoid(name)) {
      formOpen_.push_back(name);
    }
  }

  void OnEndTag(const THtmlToken& token) {
    if (inTitle_) {
      inTitle_ = false;
    }
    const std::string_view name = token.Name;
    if (SameHtmlName(name, "a")) {
      CloseLink();
    }
    if (!inForm_) {
      return;
    }
    if (SameHtmlName(name, "form")) {
      inForm_ = false;
      formOpen_.clear();
      return;
    }
    for (size_t i = 0; i < formOpen_.size() && i < kEndTagSearchDepth; ++i) {
      const size_t at = formOpen_.size() - 1 - i;
      if (formOpen_[at].size() == name.size() && SameHtmlName(formOpen_[at], LowerName(name))) {
        formOpen_.resize(at);
        return;
      }
    }
  }

  std::string_view LowerName(std::string_view name) {
    lowerName_.assign(name.begin(), name.end());
    for (char& c : lowerName_) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return lowerName_;
  }

  void CloseLink() {
    if (!link_.Open) {
      return;
    }
    link_.Open = false;
    ApplyLinkRules(std::move(link_.Href), std::move(link_.Name), std::move(link_.Text),
                   link_.Order);
  }

  void ApplyLinkRules(std::string href, std::string name, std::string text, uint64_t order) {
    if (!answer_.Error.empty()) {
      return;
    }
    if (href.starts_with(wire::kMapPrefix) && order > ordered_.MapPath) {
      ordered_.MapPath = order;
      answer_.MapPath = href;
    }
    if (text.find("Web Rendering Proxy") != std::string::npos && order > ordered_.WrpVersion) {
      ordered_.WrpVersion = order;
      answer_.WRPVersionText = text;
    }
    if (text.find("Orvani-Server") != std::string::npos && order > ordered_.ServerVersion) {
      ordered_.ServerVersion = order;
      answer_.ServerVersionText = text;
    }
    if (text == "Download" && !href.empty() && order > ordered_.Download) {
      ordered_.Download = order;
      answer_.DownloadLink = std::move(href);
      answer_.DownloadMime = std::move(name);
    }
  }

  TWrpAnswer answer_;
  std::string title_;
  bool haveTitle_ = false;
  bool inTitle_ = false;
  bool haveImage_ = false;
  TOpenLink link_;
  TOrdered ordered_;
  uint64_t order_ = 0;
  bool inForm_ = false;
  bool formDecided_ = false;
  std::vector<std::string_view> formOpen_; // elements open inside the current form
  std::string lowerName_;
};

} // namespace

TWrpAnswer ReadWrpAnswer(std::string_view html) {
  return TAnswerReader().Read(html);
}

} // namespace orvani
