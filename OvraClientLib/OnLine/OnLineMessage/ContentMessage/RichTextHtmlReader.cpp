#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>
#include <memory>

namespace ovra {

namespace {

constexpr const char* kQuery = "//a | //img | //video | //text() | //tbody//tr";

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XPathContextFree {
  void operator()(xmlXPathContext* ctx) const { xmlXPathFreeContext(ctx); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObject* obj) const { xmlXPathFreeObject(obj); }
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
  if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return nodes;
  ensureParserReady();

  // No HTML_PARSE_HUGE: libxml2's default depth and text-size limits stay in force.
  const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
  if (!doc) return nodes;

  std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(doc.get()));
  if (!ctx) return nodes;
  std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(kQuery), ctx.get()));
  if (!result || !result->nodesetval) return nodes;

  const xmlNodeSet* set = result->nodesetval;
  nodes.reserve(static_cast<std::size_t>(set->nodeNr));
  for (int i = 0; i < set->nodeNr; ++i) {
    xmlNode* node = set->nodeTab[i];
    if (!node || !node->name) continue;
    RichTextHtmlNode out;
    out.name = toString(node->name);
    XmlText content(xmlNodeGetContent(node));
    out.content = toString(content.get());
    if (node->type == XML_ELEMENT_NODE) {
      out.hasHref = attribute(node, "href", out.href);
      out.hasSrc = attribute(node, "src", out.src);
    }
    nodes.push_back(std::move(out));
  }
  return nodes;
}

}  // namespace ovra
