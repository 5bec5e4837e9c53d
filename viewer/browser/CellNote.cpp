#include "viewer/browser/CellNote.h"

#include <algorithm>

namespace {

constexpr const char16_t* kEllipsis = u"...";

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A cut before `at` that leaves a surrogate pair whole.
int WholeCut(const CString& text, int at) {
  return at > 0 && at < text.GetLength() && IsLowSurrogate(text[at]) ? at - 1 : at;
}

// How much of `word`, wider than `width`, goes on a line of its own: the longest start that fits
// and ends with a hyphen of the word, else the longest that fits; 0 when not even one character
// fits. A longer start is never narrower, so the search stops at the first that is too wide.
int WordCut(const CString& word, int width, const std::function<int(const CString&)>& measure) {
  int fits = 0, afterHyphen = 0;
  for (int at = 1; at < word.GetLength(); ++at) {
    if (WholeCut(word, at) != at) continue;
    if (measure(word.Left(at)) > width) break;
    fits = at;
    if (word[at - 1] == u'-') afterHyphen = at;
  }
  return afterHyphen > 0 ? afterHyphen : fits;
}

// Appends the lines of one paragraph; FALSE when a character is wider than the box.
BOOL WrapParagraph(const CString& paragraph, int width, const std::function<int(const CString&)>& measure,
                   std::vector<CString>& lines) {
  CString line;
  int at = 0;
  const int length = paragraph.GetLength();
  while (at < length) {
    while (at < length && paragraph[at] == u' ') ++at;
    if (at >= length) break;
    int end = at;
    while (end < length && paragraph[end] != u' ') ++end;
    CString word = paragraph.Mid(at, end - at);
    at = end;
    const CString joined = line.IsEmpty() ? word : line + u" " + word;
    if (measure(joined) <= width) {
      line = joined;
      continue;
    }
    if (!line.IsEmpty()) {
      // A hyphen is a place to break too: what fits of the word up to one ends the line.
      for (int cut = word.GetLength() - 1; cut > 0; --cut) {
        if (word[cut - 1] != u'-' || measure(line + u" " + word.Left(cut)) > width) continue;
        line += u" " + word.Left(cut);
        word = word.Mid(cut);
        break;
      }
      lines.push_back(line);
    }
    while (measure(word) > width) {
      const int cut = WordCut(word, width, measure);
      if (cut == 0) return FALSE;
      lines.push_back(word.Left(cut));
      word = word.Mid(cut);
    }
    line = word;
  }
  if (!line.IsEmpty()) lines.push_back(line);
  return TRUE;
}

}  // namespace

std::vector<CString> WrapCellNote(const CString& text, int width, int mostLines,
                                  const std::function<int(const CString&)>& measure) {
  std::vector<CString> lines;
  if (width <= 0 || mostLines <= 0) return lines;
  int start = 0;
  for (int i = 0; i <= text.GetLength(); ++i) {
    if (i < text.GetLength() && text[i] != u'\n' && text[i] != u'\r') continue;
    if (!WrapParagraph(text.Mid(start, i - start), width, measure, lines)) return {};
    if (i + 1 < text.GetLength() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (static_cast<int>(lines.size()) <= mostLines) return lines;
  lines.resize(static_cast<size_t>(mostLines));
  // The last line that fits says that more was to come.
  CString& last = lines.back();
  while (!last.IsEmpty() && measure(last + kEllipsis) > width) last = last.Left(WholeCut(last, last.GetLength() - 1));
  last.TrimRight();
  if (measure(last + kEllipsis) > width) lines.pop_back();
  else last += kEllipsis;
  return lines;
}

std::vector<CellNoteLine> LayOutCellNote(CDC& dc, const CString& text, const CRect& area, BOOL centreDown) {
  TEXTMETRIC metrics {};
  if (!dc.GetTextMetrics(&metrics) || metrics.tmHeight <= 0) return {};
  const int lineHeight = metrics.tmHeight;
  const std::vector<CString> wrapped = WrapCellNote(text, area.Width(), area.Height() / lineHeight,
                                                    [&dc](const CString& part) { return dc.GetTextExtent(part).cx; });
  const int block = static_cast<int>(wrapped.size()) * lineHeight;
  int top = centreDown ? area.top + (area.Height() - block) / 2 : area.top;
  std::vector<CellNoteLine> lines;
  for (const CString& line : wrapped) {
    lines.push_back({line, CRect(area.left, top, area.right, top + lineHeight)});
    top += lineHeight;
  }
  return lines;
}
