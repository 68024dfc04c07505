#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
  void operator()(htmlParserCtxt* parser) const { htmlFreeParserCtxt(parser); }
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

// Whether the '<' at at opens markup as libxml2's HTML reader takes it: a tag, an end tag, a
// comment or declaration, or a processing instruction; any other '<' is text.
bool opensMarkup(std::string_view html, std::size_t at) {
  const char next = at + 1 < html.size() ? html[at + 1] : '\0';
  return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' ||
         next == '!' || next == '?';
}

// libxml2 compares each attribute of a tag with every one before it, so a tag with a huge
// number of them costs quadratic time. Counts them as libxml2 sees them (a quote opens a value
// only right after '=') and returns where the first tag with too many starts, or npos.
std::size_t tagWithTooManyAttributes(std::string_view html) {
  std::size_t count = 0;
  std::size_t tagStart = 0;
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
        tagStart = i;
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
      if (++count > RichTextHtmlReader::kMaxAttributesPerTag) return tagStart;
    }
    last = ch;
    afterSpace = false;
  }
  return std::string_view::npos;
}

bool isReferenceChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '#';
}

// Where HTML longer than bound is cut, so that what is read is its beginning in whole tags and
// whole characters: before the tag the bound falls into, else before the character or the
// character reference ("&amp;", "&#x4E2D;") it falls into.
std::size_t cutPoint(std::string_view html, std::size_t bound) {
  std::size_t open = html.rfind('<', bound - 1);
  while (open != std::string_view::npos && !opensMarkup(html, open)) {
    open = open == 0 ? std::string_view::npos : html.rfind('<', open - 1);
  }
  if (open != std::string_view::npos &&
      html.substr(open, bound - open).find('>') == std::string_view::npos) {
    return open;
  }
  std::size_t at = bound;
  while (at > 0 && (static_cast<unsigned char>(html[at]) & 0xC0) == 0x80) --at;
  // The longest named reference is 33 bytes with its '&' and ';'.
  constexpr std::size_t kLongestReference = 40;
  const std::size_t from = at > kLongestReference ? at - kLongestReference : 0;
  const std::size_t amp = html.substr(from, at - from).rfind('&');
  if (amp == std::string_view::npos) return at;
  const std::string_view name = html.substr(from + amp + 1, at - from - amp - 1);
  return std::all_of(name.begin(), name.end(), isReferenceChar) ? from + amp : at;
}

// The beginning of html that the reader reads: within its size bound and before the first
// tag with too many attributes. cut tells whether that is less than the whole.
std::string_view readablePart(std::string_view html, bool& cut) {
  if (html.size() > RichTextHtmlReader::kMaxInputBytes) {
    KOX_DEBUG("富文本过长 ", html.size());
    html = html.substr(0, cutPoint(html, RichTextHtmlReader::kMaxInputBytes));
    cut = true;
  }
  const std::size_t crowded = tagWithTooManyAttributes(html);
  if (crowded != std::string_view::npos) {
    KOX_DEBUG("富文本属性过多");
    html = html.substr(0, crowded);
    cut = true;
  }
  return html;
}

void ensureParserReady() {
  static const bool ready = [] {
    xmlInitParser();
    return true;
  }();
  (void)ready;
}

}  // namespace

RichTextHtmlReader::Result RichTextHtmlReader::read(std::string_view whole) {
  Result result;
  const std::string_view html = readablePart(whole, result.cut);
  if (html.empty()) return result;
  ensureParserReady();

  // No HTML_PARSE_HUGE: libxml2's default depth and text-size limits stay in force.
  const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<htmlParserCtxt, ParserFree> parser(htmlNewParserCtxt());
  if (!parser) return result;
  std::unique_ptr<xmlDoc, DocFree> doc(htmlCtxtReadMemory(
      parser.get(), html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
  if (!doc) return result;
  // A limit of libxml2's own (the nesting depth) halts the parser, which then keeps the
  // document read so far: the beginning, in whole nodes.
  if (parser->disableSAX != 0) {
    KOX_DEBUG("富文本嵌套过深");
    result.cut = true;
  }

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
        result.cut = true;
        return result;
      }
      result.nodes.push_back(std::move(out));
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
  return result;
}

}  // namespace ovra
