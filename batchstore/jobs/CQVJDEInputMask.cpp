// Input masks: the parser of the mask and of its date/time sub-masks, and the matching of an
// input text against a parsed mask.

#include "batchstore/jobs/CQVJDEInputMask.h"

#include "batchstore/jobs/CQVJDEHelper.h"
#include "foundation/util/CQVGEI.h"

#include <climits>

// Registers the four classes for creation at run time, which the two Parse methods rely on when
// they call AddNewTail with RUNTIME_CLASS to append a fresh item.
IMPLEMENT_DYNCREATE(__CQVJDEInputMaskTimeItem, CObject)
IMPLEMENT_DYNCREATE(__CQVJDEInputMaskTimeItemList, CDPXObList)
IMPLEMENT_DYNCREATE(__CQVJDEInputMaskItem, CObject)
IMPLEMENT_DYNCREATE(__CQVJDEInputMaskItemList, CDPXObList)

using namespace QVJDE;

namespace {

using TimeItem = __CQVJDEInputMaskTimeItem;

// A date/time letter written exactly `length` times in a row stands for `kind`; the length is also
// how many input characters that kind takes.
struct TimeRun {
  WCHAR letter;
  int length;
  int kind;
};

// Parse matches both the letter and the exact run length, so "yyy", "MMM" or "hhh" has no entry
// and is a syntax error. Each kind appears once, so GetWidth finds at most one row.
const TimeRun kTimeRuns[] = {
  { u'y', 4, TimeItem::kindYear4 },    { u'y', 2, TimeItem::kindYear2 },    { u'M', 2, TimeItem::kindMonth },
  { u'd', 2, TimeItem::kindDay },      { u'D', 3, TimeItem::kindDayOfYear }, { u'H', 2, TimeItem::kindHour24 },
  { u'h', 2, TimeItem::kindHour12 },   { u'm', 2, TimeItem::kindMinute },   { u's', 2, TimeItem::kindSecond },
  { u'T', 2, TimeItem::kindMarkerTT }, { u'T', 1, TimeItem::kindMarkerT },  { u't', 2, TimeItem::kindMarkertt },
  { u't', 1, TimeItem::kindMarkert },
};

// The field a kind fills, for the once-only rule, and the code of a second one.
int FieldOf(int kind) {
  // The result indexes the seven-slot `seen` array in Parse. Both year kinds share slot 0, so a
  // mask with "yyyy" and "yy" is refused as a year given twice. All four markers share slot 6. A
  // literal (-1) is never looked up there, because Parse takes its own branch for literals.
  switch (kind) {
    case TimeItem::kindYear4: case TimeItem::kindYear2: return 0;
    case TimeItem::kindMonth: return 1;
    case TimeItem::kindDay: case TimeItem::kindDayOfYear: return 2;
    case TimeItem::kindHour24: case TimeItem::kindHour12: return 3;
    case TimeItem::kindMinute: return 4;
    case TimeItem::kindSecond: return 5;
    case TimeItem::kindLiteral: return -1;
    default: return 6;
  }
}

BOOL IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }
BOOL IsUpper(WCHAR c) { return c >= u'A' && c <= u'Z'; }
BOOL IsLower(WCHAR c) { return c >= u'a' && c <= u'z'; }

// A letter's position is the class number that InClass tests: '?' is 0 (any), '9' is 1, 'Z' is 2
// and so on up to 'X' at 7. The loop in ParseElement stops at the terminating null.
const char16_t kClassLetters[] = u"?9ZzACcX";

// Only ASCII letters and digits count. Any other character passes only class 0.
BOOL InClass(int cls, WCHAR c) {
  switch (cls) {
    case 0: return TRUE;
    case 1: return IsDigit(c);
    case 2: return IsUpper(c);
    case 3: return IsLower(c);
    case 4: return IsUpper(c) || IsLower(c);
    case 5: return IsUpper(c) || IsDigit(c);
    case 6: return IsLower(c) || IsDigit(c);
    default: return IsUpper(c) || IsLower(c) || IsDigit(c);
  }
}

// The value of a text of decimal digits only; -1 for any other text.
int Digits(const CString& text) {
  // An empty piece gives -1, so a date/time field with no characters fails like a non-digit one.
  if (text.IsEmpty()) return -1;
  int value = 0;
  for (WCHAR c : text.View()) {
    if (!IsDigit(c)) return -1;
    // A run of digits past the range of int counts as the largest value, not as an overflow.
    value = value > (INT_MAX - 9) / 10 ? INT_MAX : value * 10 + (c - u'0');
  }
  // Values saturate rather than wrap. (INT_MAX - 9) / 10 is 214748363, and once the value is above
  // that, every further digit yields INT_MAX.
  return value;
}

// "<" n [, m] ">" after a class letter; `c` is the character after the letter.
int ParseRunBounds(CQVGEI& reader, WCHAR& c, __CQVJDEInputMaskItem& item) {
  // Without "<...>" a run takes exactly one character.
  item.m_nMinLength = item.m_nMaxLength = 1;
  if (c != u'<') return 0;
  int n = 0, m = 0;
  c = reader.Get();
  // Get_Int leaves in `c` the character after the number, and that character is what the following
  // separator checks look at.
  if (reader.Get_Int(c, n) != 0) return errInRunSyntax;
  const BOOL two = c == u',';
  if (two) {
    c = reader.Get();
    if (reader.Get_Int(c, m) != 0) return errInRunSyntax;
  }
  if (c != u'>') return errInRunSyntax;
  c = reader.Get();
  if (n < 0 || m < 0) return errInRunNegative;
  // A maximum of 0 means no maximum, so "<3,0>" passes this check.
  if (two && m != 0 && m < n) return errInRunMaxBelowMin;
  // "<n>" gives 0 to n characters and "<n,m>" gives n to m. For example, "9<2,5>" takes 2 to 5
  // digits and "9<4>" takes up to 4, so neither has a fixed width.
  item.m_nMinLength = two ? n : 0;
  item.m_nMaxLength = two ? m : n;
  return 0;
}

// A bound of a number element: "*" for none, or a value.
int ParseBound(CQVGEI& reader, WCHAR& c, BOOL integer, BOOL& given, double& value) {
  // "*" leaves the bound unset: `given` is FALSE and `value` keeps whatever it held.
  given = c != u'*';
  if (!given) {
    c = reader.Get();
    return 0;
  }
  if (integer) {
    int number = 0;
    if (reader.Get_Int(c, number) != 0) return errInRangeSyntax;
    value = number;
    return 0;
  }
  return reader.Get_Float(c, value) != 0 ? errInRangeSyntax : 0;
}

int ParseNumberRange(CQVGEI& reader, WCHAR& c, __CQVJDEInputMaskItem& item) {
  // Without a range both bound kinds stay boundNone, and Validate then accepts any value that
  // parses.
  if (c != u'[' && c != u'(') return 0;
  // The brackets may be mixed. "i[0,10)" accepts 0 through 9, and "n(*,1]" accepts anything up to
  // and including 1.
  const int lowerKind = c == u'[' ? __CQVJDEInputMaskItem::boundInclusive : __CQVJDEInputMaskItem::boundExclusive;
  const BOOL integer = item.m_nKind == __CQVJDEInputMaskItem::kindInteger;
  BOOL hasLower = FALSE, hasUpper = FALSE;
  c = reader.Get();
  if (int code = ParseBound(reader, c, integer, hasLower, item.m_dLower)) return code;
  if (c != u',') return errInRangeSyntax;
  c = reader.Get();
  if (int code = ParseBound(reader, c, integer, hasUpper, item.m_dUpper)) return code;
  if (c != u']' && c != u')') return errInRangeSyntax;
  const int upperKind = c == u']' ? __CQVJDEInputMaskItem::boundInclusive : __CQVJDEInputMaskItem::boundExclusive;
  c = reader.Get();
  item.m_nLowerKind = hasLower ? lowerKind : __CQVJDEInputMaskItem::boundNone;
  item.m_nUpperKind = hasUpper ? upperKind : __CQVJDEInputMaskItem::boundNone;
  // The order is checked only when both bounds are given. Equal bounds pass this check.
  if (hasLower && hasUpper && item.m_dUpper < item.m_dLower) return errInRangeOrder;
  return 0;
}

// The text between "<" and ">" of a date/time element: blanks kept, quoted strings kept whole.
int ReadSubMask(CQVGEI& reader, WCHAR& c, CString& text) {
  // The character right after 'T' or 't' must be '<'.
  c = reader.Get();
  if (c != u'<') return errInTimeSyntax;
  WCHAR quote = 0;
  for (;;) {
    // Blanks are kept, so spaces inside the sub-mask reach its parser as written.
    c = reader.Get(TRUE);
    if (c == 0) return errInTimeSyntax;
    // A '>' inside double quotes belongs to the literal and does not end the sub-mask. The quote
    // characters themselves are kept so the sub-mask parser still sees quoted literals.
    if (!quote && c == u'>') break;
    if (c == u'"') quote = quote ? 0 : c;
    text += c;
  }
  c = reader.Get();
  return 0;
}

int ParseElement(CQVGEI& reader, WCHAR& c, __CQVJDEInputMaskItem& item) {
  // Quoted text is tested first, so the class and kind letters below only count outside quotes.
  if (CQVGEI::Is_StringDelimiter(c)) {
    item.m_nKind = __CQVJDEInputMaskItem::kindLiteral;
    return reader.Get_String(c, item.m_strText);
  }
  for (int cls = 0; kClassLetters[cls]; ++cls) {
    if (c != kClassLetters[cls]) continue;
    item.m_nKind = __CQVJDEInputMaskItem::kindRun;
    item.m_nClass = cls;
    c = reader.Get();
    return ParseRunBounds(reader, c, item);
  }
  if (c == u'i' || c == u'n') {
    item.m_nKind = c == u'i' ? __CQVJDEInputMaskItem::kindInteger : __CQVJDEInputMaskItem::kindNumber;
    c = reader.Get();
    return ParseNumberRange(reader, c, item);
  }
  // Both 't' and 'T' open a date/time element. Neither is among the class letters, so there is no
  // clash.
  if (c == u'T' || c == u't') {
    item.m_nKind = __CQVJDEInputMaskItem::kindTime;
    CString sub;
    if (int code = ReadSubMask(reader, c, sub)) return code;
    return __CQVJDEInputMaskTimeItemList::Parse(sub, item.m_time);
  }
  return errUnexpectedChar;
}

}  // namespace

int __CQVJDEInputMaskTimeItem::GetWidth() const {
  // A literal takes as many characters as its text. An unknown kind gives 0.
  if (m_nKind == kindLiteral) return m_strText.GetLength();
  for (const TimeRun& run : kTimeRuns)
    if (run.kind == m_nKind) return run.length;
  return 0;
}

int __CQVJDEInputMaskTimeItemList::GetWidth() const {
  long long width = 0;
  for (int i = 0; i < GetCount(); ++i) width += Item(i)->GetWidth();
  // The sum is made in 64 bits and clamped, so a very long sub-mask cannot wrap to a negative
  // width.
  return width > INT_MAX ? INT_MAX : static_cast<int>(width);
}

int __CQVJDEInputMaskTimeItemList::Parse(LPCWSTR mask, __CQVJDEInputMaskTimeItemList& list) {
  list.RemoveAll();
  CQVGEI reader;
  reader.SetExpression(mask);
  BOOL seen[7] = {};
  int code = 0;
  // The loop ends at the end of the mask (`c` is 0) or at the first error.
  for (WCHAR c = reader.Get(); c && !code;) {
    // The item is appended before its kind is known. On any error the whole list is cleared
    // further down, so no half-made item survives.
    auto* item = static_cast<TimeItem*>(list.AddNewTail(RUNTIME_CLASS(__CQVJDEInputMaskTimeItem)));
    if (!item) {
      code = errInternal;
      break;
    }
    if (CQVGEI::Is_StringDelimiter(c)) {
      item->m_nKind = TimeItem::kindLiteral;
      // Get_String reads the quoted text and leaves `c` on the character after it.
      code = reader.Get_String(c, item->m_strText);
      continue;
    }
    if (CString(u"yMdDHhmsTt").Find(c) < 0) {
      code = errUnexpectedChar;
      break;
    }
    const WCHAR letter = c;
    int length = 1;
    // The run is read as written: a blank ends it.
    while ((c = reader.Get(TRUE, TRUE, TRUE)) == letter) ++length;
    c = reader.Get(c);
    // Kinds start at 1, so 0 marks "no table row matched".
    item->m_nKind = 0;
    for (const TimeRun& run : kTimeRuns)
      if (run.letter == letter && run.length == length) item->m_nKind = run.kind;
    if (!item->m_nKind) {
      code = errInTimeSyntax;
      break;
    }
    const int field = FieldOf(item->m_nKind);
    // The error code is errInTimeYearTwice offset by the slot number. The nonzero code then ends
    // the loop.
    if (seen[field]) code = errInTimeYearTwice + field;
    seen[field] = TRUE;
  }
  if (!code) {
    BOOL dayOfYear = FALSE, month = FALSE, hour24 = FALSE, hour12 = FALSE, marker = FALSE, year = FALSE;
    for (int i = 0; i < list.GetCount(); ++i) {
      const int kind = list.Item(i)->m_nKind;
      dayOfYear |= kind == TimeItem::kindDayOfYear;
      month |= kind == TimeItem::kindMonth;
      hour24 |= kind == TimeItem::kindHour24;
      hour12 |= kind == TimeItem::kindHour12;
      year |= FieldOf(kind) == 0;
      marker |= FieldOf(kind) == 6;
    }
    // The checks are ordered, so only the first failing rule is reported. For example, "DDDMM"
    // without a year reports the missing year, not day-of-year with month. A sub-mask of literals
    // only is accepted.
    if (list.GetCount() == 0) code = errInTimeEmpty;
    else if (dayOfYear && !year) code = errInTimeDayOfYearNoYear;
    else if (dayOfYear && month) code = errInTimeDayOfYearAndMonth;
    else if (marker && hour24) code = errInTimeMarkerWith24Hours;
    else if (marker && !hour12) code = errInTimeMarkerWithout12Hours;
  }
  if (code) list.RemoveAll();
  return code;
}

int __CQVJDEInputMaskTimeItemList::Validate(const __CQVJDEInputMaskTimeItemList& list, const CString& text, int& year,
                                            int& month, int& day, int& hour, int& minute, int& second) {
  if (list.GetCount() == 0) return errInTimeEmpty;
  // -1 marks a part this sub-mask did not read.
  year = month = day = hour = minute = second = -1;
  int dayOfYear = -1, hour24 = -1, hour12 = -1;
  BOOL pm = FALSE;
  const int length = text.GetLength();
  int pos = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const TimeItem* item = list.Item(i);
    const int width = item->GetWidth();
    // Each item takes exactly its width from the current position; there is no searching for
    // separators.
    if (pos >= length || width > length - pos) return errValTimeTooShort;
    const CString piece = text.Mid(pos, width);
    pos += width;
    // Every piece is converted, but only the numeric kinds use the value; markers and literals
    // compare the text itself.
    const int value = Digits(piece);
    switch (item->m_nKind) {
      case TimeItem::kindYear4:
        if ((year = value) < 0) return errValYear4;
        break;
      case TimeItem::kindYear2:
        if (value < 0) return errValYear2;
        // Two-digit years pivot at 80: "05" gives 2005, "79" gives 2079 and "80" gives 1980.
        year = value < 80 ? 2000 + value : 1900 + value;
        break;
      case TimeItem::kindMonth:
        if ((month = value) < 0) return errValMonth;
        break;
      case TimeItem::kindDay:
        if ((day = value) < 0) return errValDay;
        break;
      case TimeItem::kindDayOfYear:
        if ((dayOfYear = value) < 0) return errValDayOfYear;
        break;
      case TimeItem::kindHour24:
        // Only the hours are range-checked here. Month, day, minute and second are only required
        // to be digits and go on as read.
        if ((hour24 = value) < 0 || value > 23) return errValHour24;
        break;
      case TimeItem::kindHour12:
        if ((hour12 = value) < 1 || value > 12) return errValHour12;
        break;
      case TimeItem::kindMinute:
        if ((minute = value) < 0) return errValMinute;
        break;
      case TimeItem::kindSecond:
        if ((second = value) < 0) return errValSecond;
        break;
      case TimeItem::kindMarkerTT:
        // Markers are case-sensitive. 'TT' accepts only "AM" or "PM", and 'tt' only "am" or "pm".
        if (piece != u"AM" && piece != u"PM") return errValMarkerTT;
        pm = piece == u"PM";
        break;
      case TimeItem::kindMarkerT:
        if (piece != u"A" && piece != u"P") return errValMarkerT;
        pm = piece == u"P";
        break;
      case TimeItem::kindMarkertt:
        if (piece != u"am" && piece != u"pm") return errValMarkertt;
        pm = piece == u"pm";
        break;
      case TimeItem::kindMarkert:
        if (piece != u"a" && piece != u"p") return errValMarkert;
        pm = piece == u"p";
        break;
      default:
        if (piece != item->m_strText) return errValTimeLiteral;
        break;
    }
  }
  // Characters left after the last item are an error rather than being ignored.
  if (pos < length) return errValTimeTooLong;
  // `dayOfYear`, `hour24`, `hour12` and `pm` are local; they reach only the two helper checks and
  // are not returned.
  if (!CQVJDEHelper::CheckDate(year, month, day, dayOfYear)) return errValDate;
  if (!CQVJDEHelper::CheckTime(hour, minute, second, hour24, hour12, pm)) return errValTime;
  return 0;
}

int __CQVJDEInputMaskItem::GetFixedWidth() const {
  switch (m_nKind) {
    // A run is fixed only when its minimum equals its maximum and both are above 0. The plain "9"
    // (1..1) is fixed, while "9<4>" (0..4) is not.
    case kindRun: return m_nMinLength == m_nMaxLength && m_nMinLength > 0 ? m_nMinLength : -1;
    case kindTime: return m_time.GetWidth();
    case kindLiteral: return m_strText.GetLength();
    default: return -1;
  }
}

long long __CQVJDEInputMaskItem::GetMaxWidth() const {
  // A run's limit is its maximum even when it is not fixed, so "X<2,8>" gives 8. Integer and
  // number elements have no limit.
  if (m_nKind == kindRun) return m_nMaxLength > 0 ? m_nMaxLength : -1;
  return GetFixedWidth();
}

int __CQVJDEInputMaskItem::Validate(const CString& text, int& year, int& month, int& day, int& hour, int& minute,
                                    int& second) const {
  switch (m_nKind) {
    case kindRun: {
      const int length = text.GetLength();
      // A bound of 0 is not checked. "9<4>" therefore accepts the empty text and up to 4 digits.
      if ((m_nMinLength > 0 && m_nMinLength > length) || (m_nMaxLength > 0 && m_nMaxLength < length))
        return errValRunLength;
      for (WCHAR c : text.View())
        if (!InClass(m_nClass, c)) return errValRunClass;
      return 0;
    }
    case kindInteger:
    case kindNumber: {
      CQVGEI reader;
      reader.SetExpression(text);
      WCHAR c = reader.Get();
      double value = 0;
      if (m_nKind == kindInteger) {
        int number = 0;
        if (int code = reader.Get_Int(c, number)) return code;
        // Any character left after the number fails the element, so "12a" is not read as 12.
        if (c) return errReaderInt;
        value = number;
      } else {
        if (int code = reader.Get_Float(c, value)) return code;
        if (c) return errReaderFloat;
      }
      // A side whose bound kind is boundNone is skipped.
      if ((m_nLowerKind == boundInclusive && value < m_dLower) || (m_nLowerKind == boundExclusive && value <= m_dLower) ||
          (m_nUpperKind == boundInclusive && value > m_dUpper) || (m_nUpperKind == boundExclusive && value >= m_dUpper))
        return errValRange;
      return 0;
    }
    case kindTime:
      return __CQVJDEInputMaskTimeItemList::Validate(m_time, text, year, month, day, hour, minute, second);
    default:
      return text == m_strText ? 0 : errValLiteral;
  }
}

int __CQVJDEInputMaskItemList::Parse(LPCWSTR mask, __CQVJDEInputMaskItemList& list) {
  list.RemoveAll();
  CQVGEI reader;
  reader.SetExpression(mask);
  int code = 0;
  for (WCHAR c = reader.Get(); c && !code;) {
    auto* item = static_cast<__CQVJDEInputMaskItem*>(list.AddNewTail(RUNTIME_CLASS(__CQVJDEInputMaskItem)));
    // ParseElement consumes the element and leaves `c` on the first character of the next one.
    code = item ? ParseElement(reader, c, *item) : errInternal;
  }
  if (!code && list.GetCount() == 0) code = errInNoElement;
  // Only the last element may have a variable width, because Validate gives such an element the
  // whole rest of the text.
  for (int i = 0; !code && i + 1 < list.GetCount(); ++i)
    if (list.Item(i)->GetFixedWidth() < 0) code = errInVariableNotLast;
  if (code) list.RemoveAll();
  return code;
}

int __CQVJDEInputMaskItemList::Validate(const __CQVJDEInputMaskItemList& list, const CString& text, int& year,
                                        int& month, int& day, int& hour, int& minute, int& second) {
  if (list.GetCount() == 0) return errInNoElement;
  // Only a date/time element overwrites these -1 values.
  year = month = day = hour = minute = second = -1;
  const int length = text.GetLength();
  int pos = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const __CQVJDEInputMaskItem* item = list.Item(i);
    const int width = item->GetFixedWidth();
    CString piece;
    if (width >= 0) {
      // Fixed pieces are cut by width. For example, "99" followed by "A<1,3>" splits "42ab" into
      // "42" and "ab".
      if (width > length - pos) return errValTooShort;
      piece = text.Mid(pos, width);
      pos += width;
    } else {
      // A variable element is always the last one and takes everything left, including the empty
      // text.
      piece = text.Mid(pos);
      pos = length;
    }
    if (int code = item->Validate(piece, year, month, day, hour, minute, second)) return code;
  }
  // Reaching this point with text left over means every element had a fixed width and the text was
  // longer than their sum.
  return pos == length ? 0 : errValTooLong;
}

int __CQVJDEInputMaskItemList::GetMaxTextLength(LPCWSTR mask) {
  __CQVJDEInputMaskItemList list;
  if (Parse(mask, list) != 0) return -1;
  long long total = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const long long width = list.Item(i)->GetMaxWidth();
    if (width < 0) return -1;
    total += width;
  }
  // For example, "9" followed by "T<yyyyMMdd>" gives 1 + 8 = 9. A sum beyond INT_MAX counts as no
  // limit.
  return total > INT_MAX ? -1 : static_cast<int>(total);
}
