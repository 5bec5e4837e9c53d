#include "framework/dialogs/CQVListCtrl.h"

#include "platform/core/collation.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/MessageMap.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

IMPLEMENT_DYNAMIC(CQVListColumnInfo, CObject)
IMPLEMENT_DYNAMIC(CQVListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CQVListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, &CQVListCtrl::OnColumnClick)
  ON_WM_SYSCOLORCHANGE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

// What a sort text may have around it.
constexpr std::u16string_view kBlanks = u" \t\r\n\v\f";

// Digits at p as a number; moves p past them. -1 when there is none.
int Digits(const char16_t*& p, int most) {
  int value = 0, count = 0;
  for (; count < most && *p >= u'0' && *p <= u'9'; ++p, ++count) value = value * 10 + (*p - u'0');
  return count ? value : -1;
}

// Digits in groups of three after a first group of one to three that does not start with 0, as
// "1,234,567" or "1.234".
bool IsGrouped(std::u16string_view digits, char16_t separator) {
  size_t group = digits.find(separator);
  if (group == 0 || group > 3 || digits[0] == u'0') return false;
  for (size_t at = group; at != std::u16string_view::npos; at = digits.find(separator, at + 1)) {
    const size_t next = digits.find(separator, at + 1);
    const size_t length = (next == std::u16string_view::npos ? digits.size() : next) - at - 1;
    if (length != 3) return false;
  }
  return true;
}

// A blank within a written number: a space, a no-break space, a narrow no-break or a thin space.
bool IsNumberBlank(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009; }

// A number as people write it, without sign or currency: digits, a decimal point or a decimal
// comma, and digit grouping with the other of the two ("1,234.5", "1.234,56", "1.234.567") or with
// blanks ("1 234,56", as French and Swiss write it, often with a no-break space).
// A single comma before exactly three digits groups them ("1,500" is 1500); otherwise a single
// separator is the decimal mark ("1,5", "0,500", "1.500").
bool ParseUnsignedNumber(std::u16string_view s, double& value) {
  std::u16string spaced;
  if (std::any_of(s.begin(), s.end(), IsNumberBlank)) {
    // Blanks only group the whole part in threes, beside one decimal mark at most.
    spaced.assign(s);
    std::replace_if(spaced.begin(), spaced.end(), IsNumberBlank, u' ');
    const size_t mark = spaced.find_first_of(u".,");
    if (mark != std::u16string::npos && spaced.find_first_of(u"., ", mark + 1) != std::u16string::npos) return false;
    if (!IsGrouped(std::u16string_view(spaced).substr(0, mark), u' ')) return false;
    std::erase(spaced, u' ');
    s = spaced;
  }
  size_t dots = 0, commas = 0;
  for (const char16_t c : s) {
    if (c == u'.') ++dots;
    else if (c == u',') ++commas;
    else if (c < u'0' || c > u'9') return false;
  }
  char16_t decimal = 0;
  if (dots && commas) decimal = s[s.find_last_of(u".,")];
  else if (dots == 1) decimal = u'.';
  else if (commas == 1 && !IsGrouped(s, u',')) decimal = u',';
  const char16_t group = decimal == u'.' ? u',' : decimal == u',' ? u'.' : dots ? u'.' : u',';
  const size_t mark = decimal ? s.find(decimal) : s.size();
  if (decimal && s.find(decimal, mark + 1) != std::u16string_view::npos) return false;
  const std::u16string_view whole = s.substr(0, mark);
  const std::u16string_view fraction = decimal ? s.substr(mark + 1) : std::u16string_view();
  if (fraction.find(group) != std::u16string_view::npos) return false;
  if (whole.find(group) != std::u16string_view::npos && !IsGrouped(whole, group)) return false;
  if (whole.empty() && fraction.empty()) return false;
  std::string plain = whole.empty() ? "0" : "";
  for (const char16_t c : whole)
    if (c != group) plain += static_cast<char>(c);
  if (!fraction.empty()) plain += '.';
  for (const char16_t c : fraction) plain += static_cast<char>(c);
  // from_chars reads the same in every locale, unlike strtod.
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return error == std::errc() && end == plain.data() + plain.size();
}

// A number or an amount of money: an optional sign, and a currency sign before or after the number
// with or without a blank between ("19.968,60 €", "$1,234.50", "-12,50 €", "€ -5", "£3").
bool ParseNumber(std::u16string_view s, double& value) {
  const auto isCurrency = [](char16_t c) { return c == u'$' || (c >= 0x00A2 && c <= 0x00A5) || (c >= 0x20A0 && c <= 0x20CF); };
  bool negative = false, sign = false;
  const auto takeSign = [&] {
    if (sign || s.empty() || (s[0] != u'-' && s[0] != u'+' && s[0] != 0x2212)) return;
    negative = s[0] != u'+';
    sign = true;
    s.remove_prefix(1);
  };
  takeSign();
  if (!s.empty() && isCurrency(s.front())) {
    s.remove_prefix(1);
    while (!s.empty() && IsNumberBlank(s.front())) s.remove_prefix(1);
    takeSign();
  } else if (!s.empty() && isCurrency(s.back())) {
    s.remove_suffix(1);
    while (!s.empty() && IsNumberBlank(s.back())) s.remove_suffix(1);
  }
  double number = 0;
  if (!ParseUnsignedNumber(s, number)) return false;
  value = negative ? -number : number;
  return true;
}

// A date as yyyymmddhhmmss: yyyy-mm-dd, dd.mm.yyyy or mm/dd/yyyy, then optionally a blank or "T"
// and hh:mm or hh:mm:ss.
bool ParseDate(const char16_t* p, double& value) {
  const int a = Digits(p, 4);
  if (a < 0 || !*p) return false;
  const char16_t separator = *p++;
  const int b = Digits(p, 2);
  if (b < 0 || *p++ != separator) return false;
  const int c = Digits(p, 4);
  int year = 0, month = 0, day = 0;
  if (separator == u'-') year = a, month = b, day = c;
  else if (separator == u'.') day = a, month = b, year = c;
  else if (separator == u'/') month = a, day = b, year = c;
  else return false;
  if (year < 1000 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  int hour = 0, minute = 0, second = 0;
  if (*p == u' ' || *p == u'T') {
    ++p;
    hour = Digits(p, 2);
    if (hour < 0 || hour > 23 || *p++ != u':') return false;
    minute = Digits(p, 2);
    if (minute < 0 || minute > 59) return false;
    if (*p == u':') {
      ++p;
      second = Digits(p, 2);
      if (second < 0 || second > 59) return false;
    }
  }
  if (*p) return false;
  value = ((((year * 100.0 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
  return true;
}

// The 7 x 7 arrows: a triangle outlined in dark grey whose lit side (and, pointing up, base) is
// drawn over in white, on the button face.
void DrawLine(COLORREF (&pixels)[7][7], POINT from, POINT to, COLORREF colour) {
  const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
  // The share i / steps of a distance, rounded half away from zero.
  auto part = [steps](int distance, int i) {
    const int n = std::abs(distance) * i;
    const int rounded = steps ? (2 * n + steps) / (2 * steps) : 0;
    return distance < 0 ? -rounded : rounded;
  };
  for (int i = 0; i <= steps; ++i) pixels[from.y + part(to.y - from.y, i)][from.x + part(to.x - from.x, i)] = colour;
}

bool MakeArrow(CBitmap& bitmap, bool descending) {
  COLORREF pixels[7][7];
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (auto& row : pixels) std::fill(std::begin(row), std::end(row), face);
  const COLORREF dark = RGB(0x40, 0x40, 0x40), white = RGB(255, 255, 255);
  const POINT tip = descending ? POINT {3, 6} : POINT {3, 0};
  const POINT left = descending ? POINT {0, 0} : POINT {0, 6};
  const POINT right = descending ? POINT {6, 0} : POINT {6, 6};
  DrawLine(pixels, tip, left, dark);
  DrawLine(pixels, left, right, dark);
  DrawLine(pixels, right, tip, dark);
  DrawLine(pixels, right, tip, white);
  if (!descending) DrawLine(pixels, left, right, white);
  uint8_t bits[7 * 7 * 4];
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      uint8_t* px = bits + (y * 7 + x) * 4;
      px[0] = GetBValue(pixels[y][x]);
      px[1] = GetGValue(pixels[y][x]);
      px[2] = GetRValue(pixels[y][x]);
      px[3] = 0;
    }
  if (bitmap.GetSafeHandle()) bitmap.DeleteObject();
  return bitmap.CreateBitmap(7, 7, 1, 32, bits);
}

}  // namespace

CQVListCtrl::~CQVListCtrl() { ClearColumnInfoList(); }

int CQVListCtrl::AddColumnInfo(LPCWSTR title, UINT format, UINT width, BOOL sortable) {
  try {
    auto column = std::make_unique<CQVListColumnInfo>();
    column->m_strTitle = title ? title : u"";
    column->m_nIndex = static_cast<int>(m_columns.size());
    column->m_nFormat = static_cast<int>(format);
    column->m_nWidth = static_cast<int>(width);
    column->m_nSortState = sortable ? CQVListColumnInfo::stateSortable : CQVListColumnInfo::stateNone;
    m_columns.push_back(std::move(column));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(m_columns.size()) - 1;
}

CQVListColumnInfo* CQVListCtrl::GetColumnInfo(int column) {
  return column >= 0 && column < GetColumnInfoCount() ? m_columns[static_cast<size_t>(column)].get() : nullptr;
}

BOOL CQVListCtrl::Create(DWORD style, DWORD exStyle, CRect rect, CWnd* parent, UINT id) {
  if (m_columns.empty()) return FALSE;
  if (!CListCtrl::Create(m_bOwnerDraw ? style | LVS_OWNERDRAWFIXED : style, rect, parent, id)) return FALSE;
  SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle));
  for (const auto& column : m_columns) {
    LVCOLUMNW description {LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM, column->m_nFormat, column->m_nWidth,
                           const_cast<LPWSTR>(column->m_strTitle.GetString()), 0, column->m_nIndex};
    if (InsertColumn(column->m_nIndex, &description) != column->m_nIndex) {
      DestroyWindow();
      return FALSE;
    }
  }
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CQVListCtrl::GetSortColumn(int& state) const {
  for (const auto& column : m_columns)
    if (column->m_nSortState == CQVListColumnInfo::stateAscending ||
        column->m_nSortState == CQVListColumnInfo::stateDescending) {
      state = column->m_nSortState;
      return column->m_nIndex;
    }
  return -1;
}

BOOL CQVListCtrl::SortItems(int column, BOOL toggle) {
  CQVListColumnInfo* info = GetColumnInfo(column);
  if (!info) return FALSE;
  int& state = info->m_nSortState;
  if (state < CQVListColumnInfo::stateSortable || state > CQVListColumnInfo::stateDescending) {
    state = CQVListColumnInfo::stateNone;
    return FALSE;
  }
  if (toggle) state = state == CQVListColumnInfo::stateDescending ? CQVListColumnInfo::stateSortable : state + 1;
  for (const auto& other : m_columns) {
    if (other.get() == info) continue;
    const bool sortable = other->m_nSortState >= CQVListColumnInfo::stateSortable &&
                          other->m_nSortState <= CQVListColumnInfo::stateDescending;
    other->m_nSortState = sortable ? CQVListColumnInfo::stateSortable : CQVListColumnInfo::stateNone;
  }
  UpdateHeader();
  return SortByTexts();
}

BOOL CQVListCtrl::SortItems() {
  UpdateHeader();
  return SortByTexts();
}

BOOL CQVListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  if (!compare || !GetSafeHwnd()) return FALSE;
  return CListCtrl::SortItems(compare, data);
}

BOOL CQVListCtrl::SortByTexts() {
  if (!GetSafeHwnd()) return FALSE;
  int state = CQVListColumnInfo::stateSortable;
  const int column = GetSortColumn(state);
  const int count = GetItemCount();
  SortedRows order;
  try {
    if (column >= 0 && count > 1) order = SortedOrder(column, count, state == CQVListColumnInfo::stateDescending);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!order.ranges.empty()) return ArrangeRowRanges(order.ranges);
  return ArrangeRows(std::move(order.places));
}

BOOL CQVListCtrl::ArrangeRowRanges(const std::vector<RowRange>& ranges) {
  std::vector<uint32_t> places;
  try {
    size_t rows = 0;
    for (const RowRange& range : ranges) rows += range.count;
    places.reserve(rows);
    for (const RowRange& range : ranges)
      for (uint32_t place = range.first; place < range.first + range.count; ++place) places.push_back(place);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return ArrangeRows(std::move(places));
}

std::u16string_view CQVListCtrl::GetSortText(int item, int column, std::u16string& scratch) const {
  scratch = GetItemText(item, column).Str();
  return scratch;
}

namespace {

// The processors this thread may run on (its affinity, as taskset leaves it); at least 1.
size_t ProcessorsAtHand() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
}

// The keys of a column as the sort compares them. Texts are held as they are while the column may
// still be of numbers or dates; once it is of texts, their collation sort keys are made instead, a
// share of the texts at a time on as many threads as there are processors, so that the texts of
// no more than one share are held beside the keys.
class ColumnKeys {
public:
  // The texts of this many keys at most wait for their sort keys.
  static constexpr size_t kShare = 1 << 15;

  size_t size() const { return m_count; }
  bool MakesSortKeys() const { return m_collator.has_value(); }
  // Appends the next key's text.
  void Add(std::u16string_view text) {
    m_texts.append(text);
    m_textEnds.push_back(m_texts.size());
    ++m_count;
    if (m_collator && m_textEnds.size() >= kShare) MakeSortKeys();
  }
  // Makes the sort keys of the texts held, and of every text added from now on.
  void MakeSortKeys() {
    if (!m_collator) m_collator.emplace();
    const size_t keys = m_textEnds.size();
    if (!keys) return;
    const size_t threads = std::min(ProcessorsAtHand(), (keys + 4095) / 4096);
    const size_t first = m_blocks.size();
    m_blocks.resize(first + threads);
    std::atomic<bool> failed {false};
    const auto make = [&](size_t t) {
      try {
        Block& block = m_blocks[first + t];
        const size_t from = keys * t / threads, to = keys * (t + 1) / threads;
        block.ends.reserve(to - from);
        for (size_t k = from; k < to; ++k) {
          const size_t begin = k ? m_textEnds[k - 1] : 0;
          m_collator->Append(std::u16string_view(m_texts).substr(begin, m_textEnds[k] - begin), block.bytes);
          if (block.bytes.size() > UINT32_MAX) throw std::bad_alloc();
          block.ends.push_back(static_cast<uint32_t>(block.bytes.size()));
        }
        // The room left over from growing is given back: the keys stay until the sort ends.
        block.bytes.shrink_to_fit();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    };
    std::vector<std::thread> workers;
    try {
      for (size_t t = 1; t < threads; ++t) workers.emplace_back(make, t);
    } catch (const std::system_error&) {
      // Fewer threads: this one makes the shares no thread took.
      for (size_t t = workers.size() + 1; t < threads; ++t) make(t);
    }
    make(0);
    for (std::thread& worker : workers) worker.join();
    if (failed) throw std::bad_alloc();
    m_texts.clear();
    m_textEnds.clear();
  }
  // The texts held (all of them unless sort keys are made), with their keys' numbers.
  template <class Visit>
  void ForEachText(Visit visit) const {
    for (size_t k = 0, begin = 0; k < m_textEnds.size(); begin = m_textEnds[k++])
      visit(m_count - m_textEnds.size() + k, std::u16string_view(m_texts).substr(begin, m_textEnds[k] - begin));
  }
  // The sort keys made, with their keys' numbers, in key order; each stays in place while this lives.
  template <class Visit>
  void ForEachSortKey(Visit visit) const {
    size_t k = 0;
    for (const Block& block : m_blocks)
      for (size_t i = 0, begin = 0; i < block.ends.size(); begin = block.ends[i++])
        visit(k++, std::string_view(block.bytes).substr(begin, block.ends[i] - begin));
  }

private:
  struct Block {
    std::string bytes;
    std::vector<uint32_t> ends;
  };
  std::optional<collation::SortKeys> m_collator;
  std::u16string m_texts;
  std::vector<size_t> m_textEnds;
  // The sort keys made, share by share and thread by thread, in key order.
  std::deque<Block> m_blocks;
  size_t m_count { 0 };
};

}  // namespace

// A run is a stretch of neighbouring rows of one text; a key is a text the column holds, one per run
// of a text unlike the last non-empty one before it (a column of few values, such as the batch of a
// search's hits, has a few keys however many rows it has). Keys are put in order once and ranked,
// equal texts equal; the runs then take their rows' places by rank, in their order among equals,
// so that the whole sort is a pass over the rows and a sort of the keys.
//
// Texts are ordered as the user's language orders them, without regard to case first and by case
// between texts otherwise equal. Comparing texts with the collator at every step of a sort would
// read whole texts at scattered places again and again; instead each key's collation sort key is
// made once, and the sort compares the first eight bytes of the sort keys, held beside the keys, and
// the rest of two sort keys only where those are alike.
CQVListCtrl::SortedRows CQVListCtrl::SortedOrder(int column, int count, bool descending) const {
  struct Run {
    uint32_t first;  // the run's first row
    uint32_t key;    // 0 for the empty text, else 1 + the key's number in `keys`
  };
  // Room that is never written costs nothing: enough for a run a row.
  std::vector<Run> runs;
  runs.reserve(static_cast<size_t>(count));
  ColumnKeys keys;
  bool numbers = true, dates = true;
  std::u16string scratch, last;
  for (int row = 0; row < count;) {
    const int length = std::clamp(GetSortTextRun(row, column), 1, count - row);
    std::u16string_view text = GetSortText(row, column, scratch);
    const size_t first = text.find_first_not_of(kBlanks);
    text = first == std::u16string_view::npos ? std::u16string_view() : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    uint32_t key = 0;
    if (!text.empty()) {
      if (keys.size() == 0 || last != text) {
        last = text;
        if (!keys.MakesSortKeys()) {
          double value = 0;
          numbers = numbers && ParseNumber(text, value);
          dates = dates && ParseDate(last.c_str(), value);
        }
        keys.Add(text);
        if (!numbers && !dates && !keys.MakesSortKeys()) keys.MakeSortKeys();
      }
      key = static_cast<uint32_t>(keys.size());
    }
    if (runs.empty() || runs.back().key != key) runs.push_back(Run {static_cast<uint32_t>(row), key});
    row += length;
  }
  if (keys.MakesSortKeys()) keys.MakeSortKeys();

  struct Ranked {
    uint64_t head;  // a number's or date's value, or the first eight bytes of a sort key, in an order that compares as integers
    const char* rest { nullptr };  // the sort key after its head
    uint32_t restLength { 0 };
    uint32_t key;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(keys.size());
  if (keys.MakesSortKeys()) {
    // Sort keys hold no 0 byte, so a head filled with 0 comes before every longer key that starts alike.
    keys.ForEachSortKey([&](size_t k, std::string_view sortKey) {
      uint64_t head = 0;
      for (size_t i = 0; i < 8; ++i) head = head << 8 | (i < sortKey.size() ? static_cast<uint8_t>(sortKey[i]) : 0u);
      const std::string_view rest = sortKey.substr(std::min<size_t>(8, sortKey.size()));
      ranked.push_back(Ranked {head, rest.data(), static_cast<uint32_t>(rest.size()), static_cast<uint32_t>(k + 1)});
    });
  } else {
    keys.ForEachText([&](size_t k, std::u16string_view text) {
      double value = 0;
      if (numbers) ParseNumber(text, value);
      else ParseDate(std::u16string(text).c_str(), value);
      // A double's bits as an integer that orders as the double does (no text gives a NaN).
      uint64_t head = 0;
      std::memcpy(&head, &value, sizeof head);
      head = head >> 63 ? ~head : head | 1ULL << 63;
      ranked.push_back(Ranked {head, nullptr, 0, static_cast<uint32_t>(k + 1)});
    });
  }
  const auto less = [](const Ranked& a, const Ranked& b) {
    if (a.head != b.head) return a.head < b.head;
    const uint32_t common = std::min(a.restLength, b.restLength);
    const int order = common ? std::memcmp(a.rest, b.rest, common) : 0;
    return order ? order < 0 : a.restLength < b.restLength;
  };
  std::sort(ranked.begin(), ranked.end(), less);
  // The empty text ranks first, 0.
  std::vector<uint32_t> ranks(keys.size() + 1, 0);
  uint32_t rank = 0;
  for (size_t i = 0; i < ranked.size(); ++i) {
    if (i == 0 || less(ranked[i - 1], ranked[i])) ++rank;
    ranks[ranked[i].key] = rank;
  }
  std::vector<Ranked>().swap(ranked);
  keys = ColumnKeys();
  if (descending)
    for (uint32_t& r : ranks) r = rank - r;

  const auto rankOf = [&](const Run& run) { return ranks[run.key]; };
  if (std::is_sorted(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return rankOf(a) < rankOf(b); })) return {};
  const auto endOf = [&](size_t r) { return r + 1 < runs.size() ? runs[r + 1].first : static_cast<uint32_t>(count); };
  SortedRows order;
  // Runs of many rows each move as wholes, rank by rank in their order among equals; otherwise each
  // rank's rows begin where the rows of the ranks before end, and the runs' rows go there.
  constexpr size_t kRowsPerRange = 16;
  const bool inRanges = runs.size() * kRowsPerRange <= static_cast<size_t>(count);
  std::vector<uint32_t> start(static_cast<size_t>(rank) + 2, 0);
  for (size_t r = 0; r < runs.size(); ++r) start[rankOf(runs[r]) + 1] += inRanges ? 1 : endOf(r) - runs[r].first;
  std::partial_sum(start.begin(), start.end(), start.begin());
  if (inRanges) {
    order.ranges.resize(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) order.ranges[start[rankOf(runs[r])]++] = RowRange {runs[r].first, endOf(r) - runs[r].first};
    return order;
  }
  order.places.resize(static_cast<size_t>(count));
  for (size_t r = 0; r < runs.size(); ++r) {
    uint32_t& place = start[rankOf(runs[r])];
    const uint32_t rows = endOf(r) - runs[r].first;
    std::iota(order.places.begin() + place, order.places.begin() + place + rows, runs[r].first);
    place += rows;
  }
  return order;
}

BOOL CQVListCtrl::ArrangeRows(std::vector<uint32_t> order) {
  // The window sorts by a comparison of places: each row compares by the place it is to take.
  m_sortPlaceOfRow.assign(order.size(), 0);
  for (size_t place = 0; place < order.size(); ++place) m_sortPlaceOfRow[order[place]] = static_cast<uint32_t>(place);
  const BOOL sorted = SortItemsEx(&SortProc, reinterpret_cast<DWORD_PTR>(this));
  m_sortPlaceOfRow.clear();
  return sorted;
}

int CQVListCtrl::SortProc(LPARAM first, LPARAM second, LPARAM list) {
  const auto* self = reinterpret_cast<const CQVListCtrl*>(list);
  if (!self) return 0;
  const auto& places = self->m_sortPlaceOfRow;
  if (first < 0 || second < 0 || static_cast<size_t>(first) >= places.size() || static_cast<size_t>(second) >= places.size())
    return 0;
  const uint32_t a = places[static_cast<size_t>(first)], b = places[static_cast<size_t>(second)];
  return a < b ? -1 : a > b ? 1 : 0;
}

// ---- The header's arrows ----------------------------------------------------------------------

void CQVListCtrl::CreateSortIndicator(BOOL force) {
  if (!force && s_bmpSortAsc.GetSafeHandle() && s_bmpSortDesc.GetSafeHandle()) return;
  if (!MakeArrow(s_bmpSortAsc, false) || !MakeArrow(s_bmpSortDesc, true)) {
    if (s_bmpSortAsc.GetSafeHandle()) s_bmpSortAsc.DeleteObject();
    if (s_bmpSortDesc.GetSafeHandle()) s_bmpSortDesc.DeleteObject();
  }
}

void CQVListCtrl::UpdateHeader() {
  CreateSortIndicator(FALSE);
  CHeaderCtrl* header = GetSafeHwnd() ? GetHeaderCtrl() : nullptr;
  if (!header || !header->GetSafeHwnd()) return;
  const int count = header->GetItemCount();
  for (const auto& column : m_columns) {
    if (column->m_nIndex < 0 || column->m_nIndex >= count) continue;
    HDITEMW item {};
    item.mask = HDI_FORMAT;
    header->GetItem(column->m_nIndex, &item);
    item.mask = HDI_FORMAT | HDI_BITMAP;
    const int state = column->m_nSortState;
    if (state == CQVListColumnInfo::stateAscending || state == CQVListColumnInfo::stateDescending) {
      item.hbm = static_cast<HBITMAP>(SortArrow(state == CQVListColumnInfo::stateDescending).GetSafeHandle());
      item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
    } else {
      item.hbm = nullptr;
      item.fmt &= ~HDF_BITMAP;
    }
    header->SetItem(column->m_nIndex, &item);
  }
}

BOOL CQVListCtrl::OnColumnClick(UINT, NMHDR* nmhdr, LRESULT*) {
  const auto* click = reinterpret_cast<const NMLISTVIEW*>(nmhdr);
  if (click) SortItems(click->iSubItem, TRUE);
  return FALSE;  // the parent hears of the click as well
}

void CQVListCtrl::OnSysColorChange() {
  Default();
  m_clrTextBk = ::GetSysColor(COLOR_WINDOW);
  CreateSortIndicator(TRUE);
  UpdateHeader();
}

// ---- Owner drawing ----------------------------------------------------------------------------

void CQVListCtrl::SetOwnerDraw(BOOL ownerDraw) {
  m_bOwnerDraw = ownerDraw;
  if (!GetSafeHwnd()) return;
  // The lock is one for all windows: another window's lock is not ours to release.
  const BOOL locked = LockWindowUpdate();
  ModifyStyle(ownerDraw ? 0 : LVS_OWNERDRAWFIXED, ownerDraw ? LVS_OWNERDRAWFIXED : 0);
  if (locked) UnlockWindowUpdate();
  if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT) Invalidate();
}

// A selected row is highlighted from its label to the row's end, so that every text drawn in the
// highlight's text colour stands on the highlight.
void CQVListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis || (GetStyle() & LVS_TYPEMASK) != LVS_REPORT) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  const int item = static_cast<int>(dis->itemID);
  const UINT state = GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
  const BOOL focused = GetFocus() == this;
  const BOOL selected = (state & LVIS_DROPHILITED) ||
                        ((state & LVIS_SELECTED) && (focused || (GetStyle() & LVS_SHOWSELALWAYS)));
  CRect label, bounds;
  if (!GetItemRect(item, &label, LVIR_LABEL) || !GetItemRect(item, &bounds, LVIR_BOUNDS)) return;
  const CRect area(label.left, bounds.top, bounds.right, bounds.bottom);

  const COLORREF oldText = dc->GetTextColor();
  const COLORREF oldBk = dc->GetBkColor();
  const COLORREF fill = selected ? ::GetSysColor(COLOR_HIGHLIGHT) : m_clrTextBk;
  if (selected) dc->SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
  dc->FillSolidRect(&area, fill);
  dc->SetBkColor(fill);

  const int margin = 2 * dc->GetTextExtent(u" ", 1).cx;
  // Data may hold "&": it is shown, never taken for a mnemonic.
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  WCHAR text[520];
  GetItemText(item, 0, text, 520);
  CRect cell(label.left + margin, label.top, label.right - margin, label.bottom);
  dc->DrawText(text, -1, &cell, format);
  // Only the columns the device context shows are asked for their texts and drawn: a row of
  // thousands of columns shows a few of them at a time.
  CRect shown;
  const bool clipped = dc->GetClipBox(&shown) != ERROR;
  int left = bounds.left;
  LVCOLUMNW column {};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  for (int sub = 0; GetColumn(sub, &column); ++sub, left += column.cx) {
    if (sub == 0) continue;
    if (clipped && left >= shown.right) break;
    if (clipped && left + column.cx <= shown.left) continue;
    const int align = column.fmt & LVCFMT_JUSTIFYMASK;
    GetItemText(item, sub, text, 520);
    cell = CRect(left + margin, bounds.top, left + column.cx - margin, bounds.bottom);
    dc->DrawText(text, -1, &cell,
                 format | (align == LVCFMT_RIGHT ? DT_RIGHT : align == LVCFMT_CENTER ? DT_CENTER : DT_LEFT));
  }
  if ((state & LVIS_FOCUSED) && focused) dc->DrawFocusRect(&area);
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBk);
}

void CQVListCtrl::OnSetFocus(CWnd* old) {
  Default();
  RedrawFocusDependentRows(old);
}

void CQVListCtrl::OnKillFocus(CWnd* next) {
  Default();
  RedrawFocusDependentRows(next);
}

// The focus rectangle follows the focus, and so does the highlight unless it is always shown.
void CQVListCtrl::RedrawFocusDependentRows(CWnd* other) {
  const DWORD style = GetStyle();
  if (!(style & LVS_OWNERDRAWFIXED) || (style & LVS_TYPEMASK) != LVS_REPORT) return;
  if (other && IsChild(other)) return;
  const int focused = GetNextItem(-1, LVNI_FOCUSED);
  if (focused >= 0) RedrawItems(focused, focused);
  if (style & LVS_SHOWSELALWAYS) return;
  for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED))
    if (item != focused) RedrawItems(item, item);
}

// ---- Selected and checked rows ----------------------------------------------------------------

int CQVListCtrl::CountSelectedItem() const {
  int count = 0;
  for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED)) ++count;
  return count;
}

int CQVListCtrl::GetSelectedItem(int n) const {
  if (n < 0) return -1;
  for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED))
    if (n-- == 0) return item;
  return -1;
}

BOOL CQVListCtrl::IsItemSelected(int item) const {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  return (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

int CQVListCtrl::CountCheckedItem() const {
  int count = 0;
  for (int item = 0; item < GetItemCount(); ++item) count += GetCheck(item) ? 1 : 0;
  return count;
}

int CQVListCtrl::GetCheckedItem(int n) const {
  if (n < 0) return -1;
  for (int item = 0; item < GetItemCount(); ++item)
    if (GetCheck(item) && n-- == 0) return item;
  return -1;
}

BOOL CQVListCtrl::IsItemChecked(int item) const {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  return GetCheck(item);
}
