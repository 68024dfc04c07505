#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlCharFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

std::string toString(const xmlChar* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The value of attribute name, or false when the node has no such attribute.
bool attribute(xmlNode* node, const char* name, std::string& out) {
  XmlText value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
  if (!value) return false;
  out = toString(value.get());
  return true;
}

bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->name &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

bool isText(const xmlNode* node) {
  return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// Whether node is one the reader returns; tbodies counts the tbody elements around it.
bool wanted(const xmlNode* node, int tbodies) {
  if (isText(node)) return true;
  return named(node, "a") || named(node, "img") || named(node, "video") ||
         (tbodies > 0 && named(node, "tr"));
}

// libxml2 compares each attribute of a tag with every one before it, so a tag with a huge
// number of them costs quadratic time. Counts them as libxml2 sees them: a quote opens a value
// only right after '='.
bool tooManyAttributes(std::string_view html) {
  std::size_t count = 0;
  bool inTag = false;
  char quote = 0;
  char last = 0;  // the last character that was not white space
  bool afterSpace = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char ch = html[i];
    if (!inTag) {
      // Only a start tag has attributes; "a < b", comments and end tags have none.
      const char next = i + 1 < html.size() ? html[i + 1] : '\0';
      const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
      if (ch == '<' && letter) {
        inTag = true;
        count = 0;
        last = ch;
        afterSpace = false;
      }
      continue;
    }
    if (quote) {
      if (ch == quote) quote = 0;
      continue;
    }
    const bool space = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
    if (space) {
      afterSpace = true;
      continue;
    }
    if (ch == '>') {
      inTag = false;
    } else if ((ch == '"' || ch == '\'') && last == '=') {
      quote = ch;
    } else if (afterSpace && last != '=' && ch != '=' && ch != '/') {
      if (++count > RichTextHtmlReader::kMaxAttributesPerTag) return true;
    }
    last = ch;
    afterSpace = false;
  }
  return false;
}

void ensureParserReady() {
  static const bool ready = [] {
    xmlInitParser();
    return true;
  }();
  (void)ready;
}

}  // namespace

std::vector<RichTextHtmlNode> RichTextHtmlReader::read(std::string_view html) {
  std::vector<RichTextHtmlNode> nodes;
  if (html.empty()) return nodes;
  if (html.size() > kMaxInputBytes) {
    KOX_DEBUG("富文本过长 ", html.size());
    return nodes;
  }
  if (tooManyAttributes(html)) {
    KOX_DEBUG("富文本属性过多");
    return nodes;
  }
  ensureParserReady();

  // No HTML_PARSE_HUGE: libxml2's default depth and text-size limits stay in force.
  const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
  if (!doc) return nodes;

  // Document order, without recursion: down to the first child, else to the next sibling of
  // the nearest node that has one. Nested rows repeat their inner text, so the text taken
  // in all is capped at a few times the input.
  const std::size_t textBudget = 4 * html.size() + 4096;
  std::size_t textTaken = 0;
  int tbodies = 0;
  xmlNode* node = doc->children;
  while (node) {
    if (wanted(node, tbodies) && node->name) {
      RichTextHtmlNode out;
      out.name = toString(node->name);
      if (isText(node)) {
        out.content = toString(node->content);
      } else {
        XmlText content(xmlNodeGetContent(node));
        out.content = toString(content.get());
        out.hasHref = attribute(node, "href", out.href);
        out.hasSrc = attribute(node, "src", out.src);
      }
      textTaken += out.content.size();
      if (textTaken > textBudget) {
        KOX_DEBUG("富文本嵌套过深");
        return {};
      }
      nodes.push_back(std::move(out));
    }
    if (node->type == XML_ELEMENT_NODE && node->children) {
      if (named(node, "tbody")) ++tbodies;
      node = node->children;
      continue;
    }
    while (node && !node->next) {
      node = node->parent;
      if (!node || node->type != XML_ELEMENT_NODE) node = nullptr;
      if (node && named(node, "tbody")) --tbodies;
    }
    if (node) node = node->next;
  }
  return nodes;
}

}  // namespace ovra
