// How every text path the service or the visitor feeds grows with its input: link, phone,
// order and mail detection, the emoji scan, font-emoji fitting, emoji codes to pictures, HTML
// import (plain, many elements, and each kind of markup that once grew faster), plainTextOfHtml,
// a row's text layout and measure, a one-line label's draw, edits of the input box, the
// failed-text store keeping a text and reading it back, and a rich-text message read and laid
// out as its row. Each path is timed at N and at 10·N units in the calling thread's CPU time (N
// doubled until the short run takes a millisecond; the best of several runs after a warm-up) and
// the ratio is printed: a path linear in its input prints about 10, a quadratic one about 100.
// Rows "<path>\t<N>\t<ms at N>\t<ms at 10·N>\t<ratio>"; figures only, nothing is asserted.
// A row named "goal: ..." is timed at its one size alone and printed beside its goal:
// "<goal>\t<N>\t<ms>\tgoal < <ms> ms"; so is a row "... at its bound", the dearest HTML of its
// kind that imports whole, where Qt's own work grows faster than the markup below the bound.
//   kit_text_growth_bench          full run
//   kit_text_growth_bench --smoke  fewer runs
//   kit_text_growth_bench --path emoji   only the paths whose name holds "emoji"
#include <malloc.h>
#include <time.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxFailedTextStore.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionHelper.h"
#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "platform/foundation/Json.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextLayoutCache.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace {

using namespace ovra;
using Work = std::function<void()>;

constexpr double kShortRunMs = 1.0;
constexpr double kRunBudgetMs = 3000;   // past it a size gets no more runs
constexpr double kHtmlBoundGoalMs = 8;  // the dearest HTML just inside an import bound

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double timed(const Work& work) {
  const double start = threadCpuMs();
  work();
  return threadCpuMs() - start;
}

// One text path: make(n) builds an input of n units and returns the work to time on it.
struct Path {
  std::string name;
  std::size_t firstN = 1;
  std::size_t maxLongN = 0;  // the most units the long run may hold (a cap of the path); 0: none
  std::function<Work(std::size_t)> make;
  double goalMs = 0;  // a figure with a goal: timed at firstN alone and printed beside its goal
};

QString repeated(const QString& unit, std::size_t n) { return unit.repeated(qsizetype(n)); }
std::string repeated(const std::string& unit, std::size_t n) {
  std::string out;
  out.reserve(unit.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

volatile double sink = 0;

const QString kBoxEmoji = QString::fromUtf8("😀");

const QFont& rowFont() {
  static const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 16);
  return font;
}

std::string firstCode() {
  const auto catalogue = NoxFaceManager::customEmotion();
  return catalogue && !catalogue->empty() ? (*catalogue)[0]->face_name : std::string("[微笑]");
}

// n units of the catalogue's codes in turn, a character after each.
std::string everyCode(std::size_t n) {
  const auto catalogue = NoxFaceManager::customEmotion();
  std::string out;
  std::size_t units = 0;
  for (std::size_t i = 0; catalogue && !catalogue->empty(); ++i) {
    const std::string unit = (*catalogue)[i % catalogue->size()]->face_name + "好";
    units += std::size_t(QString::fromStdString(unit).size());
    if (units > n) break;
    out += unit;
  }
  return out;
}

Work detection(const std::string& text) {
  return [text] {
    const QFont& font = rowFont();
    sink = sink + double(KitTextEngine::messageText(text, font, Qt::black,
                                                    KitTextEngine::lineHeight(font), nullptr)
                             .length());
  };
}

// A row's text of font emoji laid out as the row shows it and measured as its frame does.
double fontEmojiRow(const std::string& text) {
  return KoxRowTexts::messageText(text, Qt::black, 235)->size().height() +
         KitTextEngine::sizeWithMaxWidth(text, 235, rowFont()).height();
}

// The most units of html that import whole, found by doubling then halving; 0 when even a
// text of four times a row's source imports whole (no bound to stay under).
std::size_t unitsImportedWhole(const std::function<std::string(std::size_t)>& html) {
  const auto whole = [&html](std::size_t n) {
    bool cut = false;
    (void)KitTextEngine::importHtml(html(n), &cut);
    return !cut;
  };
  std::size_t low = 1;
  while (whole(low * 2)) {
    low *= 2;
    if (html(low).size() > 4 * KoxRowLimits::kMaxTextSourceBytes) return 0;
  }
  std::size_t high = low * 2;  // cut
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    (whole(mid) ? low : high) = mid;
  }
  return low;
}

// The input box under its controller in a window, its text view first responder.
class InputBox {
 public:
  explicit InputBox(test::UiTestDriver& ui) : ui_(ui) {
    host_ = std::make_shared<platform::ViewController>();
    ui_.setRootViewController(host_);
    box_ = std::make_shared<KoxChatBoxViewController>();
    host_->addChildViewController(box_);
    host_->view()->addSubview(box_->view());
    box_->view()->setFrame(QRectF(0, 400, 375, 812));
    box_->setDelegate(&delegate_);
    box_->viewWillAppear(false);
    ui_.advance(std::chrono::milliseconds(400));
    ui_.layout();
    textView()->becomeFirstResponder();
    ui_.drain();
  }
  platform::TextView* textView() { return box_->chatBox()->textView(); }
  test::UiTestDriver& ui() { return ui_; }

 private:
  test::UiTestDriver& ui_;
  KoxChatBoxViewControllerDelegate delegate_;
  std::shared_ptr<platform::ViewController> host_;
  std::shared_ptr<KoxChatBoxViewController> box_;
};

// One key press in the box and the box drawn again, as the screen shows it after the press.
void keyPressDrawn(InputBox& box) {
  box.ui().typeText(QStringLiteral("a"));
  (void)box.ui().render(box.textView(), 2);
}

// Runs with no break opportunity, a line long many times over: a number, one long word, a
// row of quoted letters. Each wraps anywhere once it is wider than a line. A row's text and a
// system notice keep 10,000 units, a measure reads 64 KiB, the input box 5,000 units: the long
// runs stay under those.
void unbreakableRuns(std::vector<Path>& all, const std::function<InputBox&()>& freshBox) {
  struct Run {
    const char* name;
    QString unit;
  };
  const Run runs[] = {{"digits", QStringLiteral("1234567890")},
                      {"one long word", QStringLiteral("abcdefghijklmnopqrstuvwxyz")},
                      {"quotes", QString::fromUtf8("“a”")}};
  const std::size_t rowMax = 9000;
  const std::size_t measureMax = 60000;
  const auto textOf = [](const QString& unit, std::size_t n) {
    return repeated(unit, n / std::size_t(unit.size()) + 1).left(qsizetype(n)).toStdString();
  };
  const auto frameOf = [](std::string_view type, platform::Any content, platform::Any extra) {
    NoxMessageHelper::FrameArgs a;
    a.type = std::string(type);
    a.content = std::move(content);
    a.extra = std::move(extra);
    a.from = "agent-7";
    a.to = "visitor-1";
    a.msgId = "0A1B2C3D-0000-4000-8000-000000000001";
    return a;
  };
  for (const Run& run : runs) {
    const std::string kind = std::string(", ") + run.name;
    const QString unit = run.unit;
    all.push_back({"row text layout" + kind, 64, rowMax, [textOf, unit](std::size_t n) {
                     const std::string text = textOf(unit, n);
                     return Work([text] {
                       sink =
                           sink + KoxRowTexts::messageText(text, Qt::black, 235)->size().height();
                     });
                   }});
    all.push_back({"row text measure" + kind, 64, measureMax, [textOf, unit](std::size_t n) {
                     const std::string text = textOf(unit, n);
                     return Work([text] {
                       sink = sink + KitTextEngine::sizeWithMaxWidth(text, 235, rowFont()).height();
                     });
                   }});
    all.push_back({"system notice row" + kind, 64, rowMax, [textOf, unit, frameOf](std::size_t n) {
                     const auto args = frameOf(TypeSystem, textOf(unit, n), {});
                     return Work([args] {
                       sink = sink + NoxMessageHelper::createMessageFrame(args)->cellHight;
                     });
                   }});
    all.push_back({"reply quote" + kind, 64, measureMax, [textOf, unit, frameOf](std::size_t n) {
                     auto quoted = std::make_shared<RepliedMessageModel>();
                     quoted->messageType = 1;
                     quoted->content = textOf(unit, n);
                     const auto args = frameOf(HuvRichText, std::string("<p>回复</p>"), quoted);
                     return Work([args] {
                       sink = sink + NoxMessageHelper::createMessageFrame(args)->cellHight;
                     });
                   }});
    all.push_back({"robot titles" + kind, 64, measureMax, [textOf, unit, frameOf](std::size_t n) {
                     const std::string title = textOf(unit, n);
                     const auto args = frameOf(
                         TypeRobotCombinationList,
                         platform::Json{{"text", title}, {"cards", platform::Json::array()}}.dump(),
                         {});
                     return Work([args] {
                       sink = sink + NoxMessageHelper::createMessageFrame(args)->cellHight;
                     });
                   }});
    // A text view with no cap of its own (the picture editor's text, the input bar's).
    all.push_back({"text view: a run of N set, laid out and measured" + kind, 64, measureMax,
                   [textOf, unit](std::size_t n) {
                     const QString text = QString::fromStdString(textOf(unit, n));
                     auto view = std::make_shared<platform::TextView>(QRectF(0, 0, 315, 200));
                     return Work([view, text] {
                       view->setText(text);
                       sink = sink + view->contentSize().height() +
                              view->sizeThatFits(QSizeF(315, 1e6)).height();
                     });
                   }});
    all.push_back({"input box: one key press after a run of N, drawn" + kind, 64, 4500,
                   [textOf, unit, freshBox](std::size_t n) {
                     InputBox& b = freshBox();
                     b.textView()->setText(QString::fromStdString(textOf(unit, n)));
                     b.ui().drain();
                     (void)b.ui().render(b.textView(), 2);
                     return Work([&b] { keyPressDrawn(b); });
                   }});
    all.push_back(
        {"input box: pasting a run of N" + kind, 64, 4500, [textOf, unit, freshBox](std::size_t n) {
           InputBox& b = freshBox();
           const QString pasted = QString::fromStdString(textOf(unit, n));
           return Work([&b, pasted] {
             b.textView()->setText(QString());
             platform::Pasteboard::general().setString(pasted);
             b.textView()->paste();
             b.ui().drain();
           });
         }});
  }
}

// A rich-text message of the history, read and laid out as its row: a list of N items, a table
// of N rows. The long run ends at the reader's byte bound; past it a message is cut there.
void richTextMessages(std::vector<Path>& all) {
  struct Markup {
    const char* name;
    std::string before;
    std::string unit;
    std::string after;
  };
  const Markup markups[] = {
      {"list items", "<ul>", "<li>退货请在订单页申请</li>", "</ul>"},
      {"table rows", "<table><tbody>", "<tr><td>订单号</td><td>A2025121500</td></tr>",
       "</tbody></table>"},
  };
  for (const Markup& m : markups) {
    const std::size_t most =
        (RichTextHtmlReader::kMaxInputBytes - m.before.size() - m.after.size()) / m.unit.size();
    all.push_back({std::string("rich-text message at its byte bound, N ") + m.name, most / 10, most,
                   [m](std::size_t n) {
                     auto record = OnlineChatRecordModel::fields().make(platform::Json::object());
                     record->messageType = "5";
                     record->senderType = "1";
                     record->sender = "agent-7";
                     record->uniqueId = "mu-1";
                     record->createTime = "1700000000000";
                     record->content = m.before + repeated(m.unit, n) + m.after;
                     return Work([record] {
                       NoxMessageRowMapper::Context context;
                       context.layoutWidth = 375;
                       const auto mapped = NoxMessageRowMapper(context).mapRecord(*record);
                       sink = sink + (mapped.rows.empty() ? 0 : mapped.rows[0].frame->cellHight);
                     });
                   }});
  }
}

std::vector<Path> paths(test::UiTestDriver& ui) {
  std::vector<Path> all;
  const std::string mixed =
      "请致电13812345678或0755-12345678，订单AB12345678，邮箱 li.ming@example.com，"
      "官网 https://www.example.com/a?b=1 与 www.example.cn，";
  all.push_back({"link, phone, order and mail detection, mixed text", 1, 0,
                 [mixed](std::size_t n) { return detection(repeated(mixed, n)); }});
  all.push_back({"detection, address-like run without @", 8, 0, [](std::size_t n) {
                   return detection(repeated(std::string("ab1.c-d_e%f+"), n));
                 }});
  all.push_back({"detection, run of www- groups", 8, 0,
                 [](std::size_t n) { return detection(repeated(std::string("www-"), n)); }});
  all.push_back(
      {"emoji scan", 8, 0, [](std::size_t n) {
         const QString text = repeated(
             QString::fromUtf8("😀👍🏻❤️👨‍👩‍👧🇨🇳1️⃣a©"), n);
         return Work([text] { sink = sink + double(platform::emojitext::emojiRuns(text).size()); });
       }});
  all.push_back({"font-emoji fitting of a measured text", 8, 0, [](std::size_t n) {
                   const std::string text = repeated(std::string("好😀👍🏻"), n);
                   return Work([text] {
                     sink = sink + double(KitTextEngine::measuredText(text, rowFont()).length());
                   });
                 }});
  all.push_back({"emoji codes to pictures", 8, 0, [](std::size_t n) {
                   const std::string text = repeated("你好" + firstCode(), n);
                   return Work([text] {
                     const QFont& font = rowFont();
                     sink =
                         sink + double(NoxFaceManager::transferMessageString(
                                           text, font, Qt::black, KitTextEngine::lineHeight(font))
                                           .length());
                   });
                 }});
  all.push_back({"HTML import, plain text", 8, 0, [](std::size_t n) {
                   const std::string text =
                       repeated(std::string("您好，这是一段普通的文字 plain words 123。"), n);
                   return Work(
                       [text] { sink = sink + double(KitTextEngine::importHtml(text).length()); });
                 }});
  all.push_back(
      {"HTML import, many elements", 4, 0, [](std::size_t n) {
         const std::string text =
             repeated(std::string("<p><b>粗体</b><i>斜体</i><a href=\"https://e.com/x\">链接</a>"
                                  "<span style=\"color:#f00\">红字</span><br/>行</p>"),
                      n);
         return Work([text] { sink = sink + double(KitTextEngine::importHtml(text).length()); });
       }});
  // Markup Qt's importer reads in time growing with the square of its count: pictures in one
  // paragraph, style blocks, nesting, list items, distinct font families and ids (left out),
  // tables with their own column widths, and wide cells. The import budget cuts each past its
  // bound, so each row's long run holds at most what imports whole: the growth below the bound.
  using HtmlText = std::function<std::string(std::size_t)>;
  const auto importOf = [](const std::string& prefix, const std::string& unit,
                           const std::string& suffix) {
    return HtmlText(
        [prefix, unit, suffix](std::size_t n) { return prefix + repeated(unit, n) + suffix; });
  };
  const auto numbered = [](const std::string& before, const std::string& after) {
    return HtmlText([before, after](std::size_t n) {
      std::string text;
      for (std::size_t i = 0; i < n; ++i)
        text.append(before).append(std::to_string(i)).append(after);
      return text;
    });
  };
  // With a bound B, N = B / 10: the long run is the most that imports whole.
  const auto bounded = [&all](const char* name, const HtmlText& html) {
    const std::size_t most = unitsImportedWhole(html);
    all.push_back(
        {name, std::max<std::size_t>(1, most / 10), most, [html](std::size_t n) {
           const std::string text = html(n);
           return Work([text] { sink = sink + double(KitTextEngine::importHtml(text).length()); });
         }});
  };
  // Where Qt's own step grows with the square of what the text holds and no way of giving
  // it the text avoids that, the row shows the dearest text just inside the bound: imported
  // and laid out as a row shows it, against a goal of a few milliseconds.
  const auto atBound = [&all](const char* name, const HtmlText& html) {
    const std::size_t most = std::max<std::size_t>(1, unitsImportedWhole(html));
    all.push_back({std::string(name) + " at its bound, imported and laid out", most, 0,
                   [html](std::size_t n) {
                     const std::string text = html(n);
                     return Work([text] {
                       sink =
                           sink + KoxRowTexts::messageText(text, Qt::black, 235)->size().height();
                     });
                   },
                   kHtmlBoundGoalMs});
  };
  // Qt analyses the paragraph again at each picture.
  atBound("HTML import, many <img> in one paragraph",
          importOf("<p>", "图<img src=\"a.png\" width=\"20\" height=\"20\">", "</p>"));
  // Pictures the budget lets through whole, each losing its name after the import.
  bounded("HTML import, many <img> each in its own paragraph",
          importOf("", "<p>图<img src=\"a.png\" width=\"20\" height=\"20\"></p>", ""));
  // Each element matches every rule before it.
  atBound("HTML import, many <style> blocks",
          importOf("", "<style>p{color:red}</style><p>段</p>", ""));
  bounded("HTML import, nested <span>", importOf("", "<span style=\"color:red\">字", ""));
  bounded("HTML import, nested <div>", importOf("", "<div>字", ""));
  bounded("HTML import, nested tables", importOf("", "<table><tr><td>字", ""));
  // Qt lays a table out twice for each table round it.
  atBound("HTML import, tables inside tables", importOf("", "<table><tr><td>字", ""));
  // And what its cells hold with it.
  atBound("HTML import, paragraphs inside four tables",
          importOf("<table><tr><td><table><tr><td><table><tr><td><table><tr><td>",
                   "<p>这是一段很长的文字，没有任何标记。</p>", ""));
  bounded("HTML import, nested lists", importOf("", "<ul><li>字", ""));
  bounded("HTML import, unclosed <wbr>", importOf("", "<wbr>字", ""));
  // Each item marks every item of its list before it changed.
  atBound("HTML import, one list of many items", importOf("<ul>", "<li>项</li>", "</ul>"));
  bounded("HTML import, distinct font families",
          numbered("<span style=\"font-family:f", "\">字</span>"));
  bounded("HTML import, distinct ids", numbered("<p id=\"n", "\">字</p>"));
  bounded("HTML import, tables with their own column widths",
          numbered("<table><tr><td width=\"", "\">字</td></tr></table>"));
  // The document holds N² cells.
  atBound("HTML import, N rows under a cell N columns wide", [](std::size_t n) {
    return "<table><tr><td colspan=\"" + std::to_string(n) + "\">宽</td></tr>" +
           repeated(std::string("<tr><td>格</td></tr>"), n) + "</table>";
  });
  // A table as office programs write it, text in each of its 8 columns.
  bounded("HTML import, an office table of N rows", [](std::size_t n) {
    std::string html = "<table class=MsoTableGrid border=1 cellspacing=0 cellpadding=0>";
    for (std::size_t r = 0; r < n; ++r) {
      html += "<tr>";
      for (int c = 0; c < 8; ++c) {
        html +=
            "<td width=69 valign=top style='width:51.85pt;padding:0cm 5.4pt'>"
            "<p class=MsoNormal><span lang=EN-US>A2025-";
        html.append(std::to_string(r)).append("</span></p></td>");
      }
      html += "</tr>";
    }
    return html + "</table>";
  });
  // Ordinary HTML the budget once cut: unclosed titles and spans, an office style sheet.
  bounded("HTML import, paragraphs with an unclosed bold title",
          importOf("", "<p><b>标题<p>正文", ""));
  bounded("HTML import, list items with unclosed spans", importOf("<ul>", "<li><span>项", "</ul>"));
  bounded("HTML import, an office style sheet and N paragraphs", [](std::size_t n) {
    std::string html = "<html><head><style>\n";
    for (int i = 0; i < 120; ++i) {
      const std::string s = std::to_string(i);
      html.append("p.MsoStyle").append(s).append(", li.MsoStyle").append(s);
      html.append(", div.MsoStyle").append(s);
      html += " {margin:0cm; font-size:11pt; font-family:\"Microsoft YaHei\",sans-serif;}\n";
    }
    html += "</style></head><body>";
    for (std::size_t i = 0; i < n; ++i) {
      html.append("<p class=MsoStyle").append(std::to_string(i % 120));
      html += "><span style='font-size:11pt'>正文，包括<b>重点</b>。</span></p>\n";
    }
    return html + "</body></html>";
  });
  all.push_back(
      {"plainTextOfHtml", 8, 0, [](std::size_t n) {
         const std::string text = repeated(std::string("<p>第<b>一</b>段 &amp; text</p>"), n);
         return Work([text] { sink = sink + double(KitTextEngine::plainTextOfHtml(text).size()); });
       }});
  // A row keeps 10,000 units of its text: the long run stays under that.
  const std::string sentence = "您好，订单已发货[微笑]，详见 https://e.com/o 。";
  const std::size_t rowMax =
      9000 / static_cast<std::size_t>(QString::fromStdString(sentence).size());
  // A message naming N people, each named in its text (the names are the service's).
  all.push_back(
      {"row text layout, N mentions", 2, 1000, [](std::size_t n) {
         auto record = std::make_shared<KoxNoxMessage>();
         std::string text;
         std::string names;
         for (std::size_t i = 0; i < n; ++i) {
           const std::string name = "客服" + std::to_string(i);
           text += "请@" + name + "看，";
           names += (i ? "," : "") + name;
         }
         record->content = text;
         record->extra = platform::Json{{"atNameList", names}}.dump();
         return Work([record, text] {
           sink =
               sink + KoxRowTexts::messageText(text, Qt::black, 235, record.get())->size().height();
         });
       }});
  // A touch on the last of N lines, each a link; asked 100 times, so the time stands above
  // the clock's grain.
  all.push_back(
      {"rich label: a touch on the last of N lines of links", 2, 20000, [](std::size_t n) {
         auto label = std::make_shared<platform::RichLabel>(QRectF(0, 0, 235, 10));
         platform::AttributedString text;
         text.edits([&](platform::AttributedString& made) {
           for (std::size_t i = 0; i < n; ++i) {
             platform::TextAttributes link;
             link.highlight = std::make_shared<platform::TextHighlight>();
             if (i) made.append(platform::AttributedString(QStringLiteral("\n")));
             made.append(platform::AttributedString(QStringLiteral("电话 ")));
             made.append(platform::AttributedString(QStringLiteral("13812345678"), link));
           }
         });
         label->setFont(rowFont());
         label->setAttributedText(text);
         label->setFrame(QRectF(0, 0, 235, label->sizeThatFits(QSizeF(235, 0)).height()));
         const auto last = text.highlights().back().first;
         const QPointF point = label->glyphRectsForRange(last).front().center();
         return Work([label, point] {
           for (int i = 0; i < 100; ++i) {
             sink = sink + double(label->highlightAtPoint(point).has_value());
           }
         });
       }});
  // Each picture's paragraph is laid out again once the pictures have their handler.
  all.push_back(
      {"row text layout, N emoji pictures each on a line of its own", 2, rowMax, [](std::size_t n) {
         const std::string text = repeated(std::string("好[微笑]\n"), n);
         return Work([text] {
           sink = sink + KoxRowTexts::messageText(text, Qt::black, 235)->size().height();
         });
       }});
  all.push_back({"row text layout", 2, rowMax, [sentence](std::size_t n) {
                   const std::string text = repeated(sentence, n);
                   return Work([text] {
                     sink = sink + KoxRowTexts::messageText(text, Qt::black, 235)->size().height();
                   });
                 }});
  all.push_back(
      {"row text layout, the visitor's own bubble", 2, rowMax, [sentence](std::size_t n) {
         const std::string text = repeated(sentence, n);
         return Work([text] {
           sink = sink +
                  KoxRowTexts::messageText(text, Qt::white, 235, nullptr, 0, true)->size().height();
         });
       }});
  all.push_back({"row text measure", 2, rowMax, [sentence](std::size_t n) {
                   const std::string text = repeated(sentence, n);
                   return Work([text] {
                     sink = sink + KitTextEngine::sizeWithMaxWidth(text, 235, rowFont()).height();
                   });
                 }});
  // A card field's one-line label keeps 10,000 units: laid out and drawn as a cell shows it.
  all.push_back({"one-line label: lay out and draw N emoji", 2, 5000, [](std::size_t n) {
                   auto label = std::make_shared<platform::Label>(QRectF(0, 0, 200, 21));
                   label->setFont(rowFont());
                   label->setNumberOfLines(1);
                   auto canvas =
                       std::make_shared<QImage>(400, 42, QImage::Format_ARGB32_Premultiplied);
                   const QString text = repeated(kBoxEmoji, n);
                   return Work([label, canvas, text] {
                     platform::TextLayoutCache::shared().clear();
                     label->setText(QString());
                     label->setText(text);
                     QPainter painter(canvas.get());
                     painter.scale(2, 2);
                     label->draw(painter);
                   });
                 }});
  // The box keeps 5,000 units.
  auto box = std::make_shared<std::unique_ptr<InputBox>>();
  const auto freshBox = [&ui, box]() -> InputBox& {
    box->reset();
    *box = std::make_unique<InputBox>(ui);
    return **box;
  };
  all.push_back({"input box: one key press beside N emoji", 2, 2000, [freshBox](std::size_t n) {
                   InputBox& b = freshBox();
                   b.textView()->setText(repeated(kBoxEmoji, n));
                   b.ui().drain();
                   return Work([&b] { b.ui().typeText(QStringLiteral("a")); });
                 }});
  all.push_back(
      {"input box: an emoji from the board beside N emoji", 2, 2000, [freshBox](std::size_t n) {
         InputBox& b = freshBox();
         b.textView()->setText(repeated(kBoxEmoji, n));
         b.ui().drain();
         auto emotion = std::make_shared<YodEmotion>();
         emotion->face_name = firstCode();
         return Work([&b, emotion] {
           sw_insertEmoticon(*b.textView(), *emotion);
           b.ui().drain();
         });
       }});
  all.push_back({"input box: pasting N emoji", 2, 2000, [freshBox](std::size_t n) {
                   InputBox& b = freshBox();
                   const QString pasted = repeated(kBoxEmoji, n);
                   return Work([&b, pasted] {
                     b.textView()->setText(QString());
                     platform::Pasteboard::general().setString(pasted);
                     b.textView()->paste();
                     b.ui().drain();
                   });
                 }});
  all.push_back(
      {"input box: a draft of N emoji codes restored", 2, 4000, [freshBox](std::size_t n) {
         InputBox& b = freshBox();
         const QString draft = QString::fromStdString(repeated(firstCode() + "好", n));
         return Work([&b, draft] {
           transalteStringEmoticonAttributedWithString(*b.textView(), draft);
           b.ui().drain();
         });
       }});
  // Up to the box's own size: a draft of N units, codes with a character between them.
  all.push_back({"input box: a draft of N units of emoji codes, up to the box's size", 500,
                 NoxChatBox::longestSentText(), [freshBox](std::size_t n) {
                   InputBox& b = freshBox();
                   const QString draft = QString::fromStdString(everyCode(n));
                   return Work([&b, draft] {
                     transalteStringEmoticonAttributedWithString(*b.textView(), draft);
                     b.ui().drain();
                     b.ui().layout();
                     (void)b.ui().render();
                   });
                 }});
  // The input bar's plain text of a box holding N pictures, as its send reads it.
  all.push_back({"input bar: plain text of N emoji pictures", 8, 0, [](std::size_t n) {
                   auto view = std::make_shared<platform::TextView>(QRectF(0, 0, 300, 100));
                   platform::AttributedString text;
                   text.edits([&](platform::AttributedString& made) {
                     const platform::AttributedString piece =
                         platform::AttributedString::withAttachment(QEmotionAttachment::make(
                             platform::Image::filled(Qt::red, QSizeF(4, 4)),
                             QString::fromStdString(firstCode()), rowFont()));
                     for (std::size_t i = 0; i < n; ++i) made.append(piece);
                   });
                   view->setAttributedText(text);
                   return Work([view] { sink = sink + qemotion::normalText(*view).size(); });
                 }});
  all.push_back({"emoji helper: N codes to pictures", 8, 0, [](std::size_t n) {
                   auto& helper = QEmotionHelper::sharedEmotionHelper();
                   const QString code = QString::fromStdString(firstCode());
                   if (helper.emotionArray().empty()) {
                     auto item = QEmotion::emotionWithIdentifier(code, code);
                     item->image = platform::Image::filled(Qt::red, QSizeF(4, 4));
                     helper.setEmotionArray({item});
                   }
                   const QString text = repeated(code + QStringLiteral("好"), n);
                   return Work([&helper, text] {
                     sink = sink + double(helper.attributedStringByText(text, rowFont()).length());
                   });
                 }});
  // Font emoji: rows, measures and the input box that give typed emoji the look of the emoji
  // pictures (a row keeps 10,000 units; the box 5,000).
  all.push_back({"font emoji: a row of N laid out and measured", 2, 4500, [](std::size_t n) {
                   const std::string text = repeated(std::string("😀"), n);
                   return Work([text] { sink = sink + fontEmojiRow(text); });
                 }});
  all.push_back(
      {"font emoji: a ZWJ chain of N joins laid out and measured", 2, 3000, [](std::size_t n) {
         const std::string text = "👨" + repeated(std::string("‍👩"), n);
         return Work([text] { sink = sink + fontEmojiRow(text); });
       }});
  all.push_back(
      {"font emoji: a key press beside N emoji, drawn", 2, 2000, [freshBox](std::size_t n) {
         InputBox& b = freshBox();
         b.textView()->setText(repeated(kBoxEmoji, n));
         b.ui().drain();
         (void)b.ui().render(b.textView(), 2);
         return Work([&b] { keyPressDrawn(b); });
       }});
  all.push_back({"goal: a row of 1,000 font emoji laid out and measured", 1000, 0,
                 [](std::size_t n) {
                   const std::string text = repeated(std::string("😀"), n);
                   return Work([text] { sink = sink + fontEmojiRow(text); });
                 },
                 50});
  all.push_back({"goal: a key press beside 200 emoji, drawn", 200, 0,
                 [freshBox](std::size_t n) {
                   InputBox& b = freshBox();
                   b.textView()->setText(repeated(kBoxEmoji, n));
                   b.ui().drain();
                   (void)b.ui().render(b.textView(), 2);
                   return Work([&b] { keyPressDrawn(b); });
                 },
                 16});
  // The store keeps the longest text the box can send; each change reads the file again first.
  const std::size_t kept = NoxChatBox::longestSentText();
  all.push_back(
      {"failed-text store: keep and read back N characters", 8, kept, [kept](std::size_t n) {
         const std::string text = repeated(firstCode() + "好\n", n / 6 + 1);
         const auto file = KoxFailedTextStore::fileForSession("bench", "visitor");
         return Work([text, kept, file] {
           KoxFailedTextStore store(file, kept);
           (void)store.add({"u-1", text, 1});
           sink = sink + double(KoxFailedTextStore(file, kept).texts().size());
           (void)store.remove("u-1");
         });
       }});
  unbreakableRuns(all, freshBox);
  richTextMessages(all);
  return all;
}

// The best time of runs of work (the first run warms up), fewer when they are slow.
double best(const Work& work, int runs) {
  (void)timed(work);
  double least = timed(work);
  double spent = least;
  for (int i = 1; i < runs && spent < kRunBudgetMs; ++i) {
    const double t = timed(work);
    spent += t;
    least = std::min(least, t);
  }
  return least;
}

struct Growth {
  std::size_t n = 0;
  double shortMs = 0;
  double longMs = 0;
};

Growth measure(const Path& path, int runs) {
  Growth g;
  g.n = path.firstN;
  for (;;) {
    g.shortMs = best(path.make(g.n), 3);
    const bool roomToGrow = path.maxLongN == 0 || g.n * 20 <= path.maxLongN;
    if (g.shortMs >= kShortRunMs || !roomToGrow) break;
    g.n *= 2;
  }
  g.shortMs = best(path.make(g.n), runs);
  g.longMs = best(path.make(g.n * 10), runs);
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
    if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc) only = argv[++i];
  }
  const int runs = smoke ? 5 : 9;
  // Memory a run frees stays with the process: otherwise the allocator hands a long run's
  // megabytes back to the kernel after each run and the next one pays for fresh pages again,
  // while the short run reuses freed memory, and a row measures the allocator, not its path.
  mallopt(M_TOP_PAD, 256 << 20);
  ovra::platform::testing::TempDir sandbox;
  ovra::test::UiTestDriver ui(QSizeF(375, 812));
  for (const Path& path : paths(ui)) {
    if (!only.empty() && path.name.find(only) == std::string::npos) continue;
    if (path.goalMs > 0) {
      const double ms = best(path.make(path.firstN), runs);
      std::printf("%s\t%zu\t%.3f\tgoal < %.0f ms\n", path.name.c_str(), path.firstN, ms,
                  path.goalMs);
      std::fflush(stdout);
      continue;
    }
    const Growth g = measure(path, runs);
    const double ratio = g.shortMs > 0 ? g.longMs / g.shortMs : 0;
    std::printf("%s\t%zu\t%.3f\t%.3f\t%.1f\n", path.name.c_str(), g.n, g.shortMs, g.longMs, ratio);
    std::fflush(stdout);
  }
  return 0;
}
