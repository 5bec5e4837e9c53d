// The sortable list: texts, numbers and dates in the order a reader expects, the three states of
// a column and the arrow that shows them, rows without item data of their own, clicks on the
// header, selected and checked rows, making the window; rows the list draws itself.

#include "framework/dialogs/CQVListCtrl.h"

#include "platform/core/collation.h"

#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/core/tests/TestFolder.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

using Column = std::vector<std::string>;

class SortableList : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, u"AfxWnd", u"list host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 520, 300),
                              nullptr, 0));
    list.AddColumnInfo(u"Name", LVCFMT_LEFT, 120, TRUE);
    list.AddColumnInfo(u"Pages", LVCFMT_RIGHT, 80, TRUE);
    list.AddColumnInfo(u"Scanned", LVCFMT_LEFT, 120, TRUE);
    list.AddColumnInfo(u"Note", LVCFMT_LEFT, 120, FALSE);
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, CRect(0, 0, 500, 280),
                            &host, 100));
    // Rows as a program adds them: no item data of their own (all 0).
    const char16_t* rows[][4] = {
        {u"cherry", u"10", u"05.03.2024", u"c"},   {u"Banana", u"9", u"12.11.2023", u"b"},
        {u"apple", u"100", u"01.01.2025", u"a"},   {u"", u"", u"", u"-"},
        {u"banana", u"9.5", u"28.02.2024", u"bb"},
    };
    for (int i = 0; i < 5; ++i) {
      list.InsertItem(i, rows[i][0]);
      for (int c = 1; c < 4; ++c) list.SetItemText(i, c, rows[i][c]);
    }
  }
  void TearDown() override { host.DestroyWindow(); }

  // Fills the first column with the texts, in their order.
  void SetNames(const std::vector<const char*>& names) {
    list.DeleteAllItems();
    for (size_t i = 0; i < names.size(); ++i) list.InsertItem(static_cast<int>(i), CString::FromUtf8(names[i]));
  }

  Column Texts(int column) {
    Column texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(list.GetItemText(i, column).ToUtf8());
    return texts;
  }
  int State(int column) { return list.GetColumnInfo(column)->m_nSortState; }
  // The arrow the header shows on a column: 0 none, 1 up, 2 down.
  int Arrow(int column) {
    HDITEMW item {};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    list.GetHeaderCtrl()->GetItem(column, &item);
    if (!(item.fmt & HDF_BITMAP)) return 0;
    EXPECT_TRUE(item.fmt & HDF_BITMAP_ON_RIGHT);
    if (item.hbm == CQVListCtrl::SortArrow(FALSE).GetSafeHandle()) return 1;
    if (item.hbm == CQVListCtrl::SortArrow(TRUE).GetSafeHandle()) return 2;
    return -1;
  }

  // Texts sort in the user's language's order: English, unless a test says otherwise.
  ScopedEnvironment locale {"LC_ALL", "en_US.UTF-8"};
  CWnd host;
  CQVListCtrl list;
};

TEST_F(SortableList, ColumnsSortAsTextNumbersOrDatesAndCycleThroughTheirThreeStates) {
  struct Step {
    const char* what;
    int column;
    BOOL result;
    Column names;  // the first column afterwards
    int state;     // of the column
    int arrows[3];
  } steps[] = {
      {"names up", 0, TRUE, {"", "apple", "banana", "Banana", "cherry"}, 2, {1, 0, 0}},
      {"names down", 0, TRUE, {"cherry", "Banana", "banana", "apple", ""}, 3, {2, 0, 0}},
      {"names unsorted: the rows stay", 0, TRUE, {"cherry", "Banana", "banana", "apple", ""}, 1, {0, 0, 0}},
      {"pages by value", 1, TRUE, {"", "Banana", "banana", "cherry", "apple"}, 2, {0, 1, 0}},
      {"pages down", 1, TRUE, {"apple", "cherry", "banana", "Banana", ""}, 3, {0, 2, 0}},
      {"dates, and the other column falls back", 2, TRUE, {"", "Banana", "banana", "cherry", "apple"}, 2, {0, 0, 1}},
      {"the note is not sortable", 3, FALSE, {"", "Banana", "banana", "cherry", "apple"}, 0, {0, 0, 1}},
      {"no such column", 7, FALSE, {"", "Banana", "banana", "cherry", "apple"}, -1, {0, 0, 1}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(list.SortItems(s.column, TRUE), s.result) << s.what;
    EXPECT_EQ(Texts(0), s.names) << s.what;
    if (s.state >= 0) {
      EXPECT_EQ(State(s.column), s.state) << s.what;
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Arrow(c), s.arrows[c]) << s.what << ", column " << c;
  }
  EXPECT_EQ(State(0), 1);
  EXPECT_EQ(State(1), 1);
  int state = 0;
  EXPECT_EQ(list.GetSortColumn(state), 2);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(Texts(3), Column({"-", "b", "bb", "c", "a"})) << "whole rows move";
}

// A column of few values, as the batch of a search's hits: equal texts, next to each other or
// apart, with blanks around them or not, sort together and keep their rows' order among them;
// numbers that repeat still sort by value.
TEST_F(SortableList, RepeatedTextsSortTogetherAndKeepTheirOrder) {
  list.DeleteAllItems();
  const char16_t* rows[][2] = {
      {u"b", u"10"}, {u"b", u"10"}, {u"a", u"9"}, {u"b", u"10"}, {u" a ", u"9"}, {u"a", u"100"}, {u"", u""}, {u"b", u"9"},
  };
  for (int i = 0; i < 8; ++i) {
    list.InsertItem(i, rows[i][0]);
    list.SetItemText(i, 1, rows[i][1]);
    list.SetItemText(i, 3, CString(std::u16string(1, static_cast<char16_t>(u'0' + i))));
  }
  EXPECT_TRUE(list.SortItems(0, TRUE));
  EXPECT_EQ(Texts(3), Column({"6", "2", "4", "5", "0", "1", "3", "7"}));
  EXPECT_TRUE(list.SortItems(0, TRUE));
  EXPECT_EQ(Texts(3), Column({"0", "1", "3", "7", "2", "4", "5", "6"}));
  EXPECT_TRUE(list.SortItems(1, TRUE));
  EXPECT_EQ(Texts(3), Column({"6", "7", "2", "4", "0", "1", "3", "5"}));
}

// Texts that begin alike, one the start of another, and letters beyond ASCII: the whole texts
// decide, in the language's order: an umlaut with its vowel, case only between texts otherwise
// equal (small letters first, as the language's order has it).
TEST_F(SortableList, TextsThatBeginAlikeSortByTheirWholeText) {
  list.DeleteAllItems();
  const char* texts[] = {"Fallarchiv S\xC3\xBC" "d", "fallarchiv nord", "\xC3\xA4rger", "Fallarchiv Nord", "Fall",
                         "",  "FALLARCHIV OST", "fallarchiv", "\xC3\x84rger"};
  for (int i = 0; i < 9; ++i) list.InsertItem(i, CString::FromUtf8(texts[i]));
  const Column up = {"", "\xC3\xA4rger", "\xC3\x84rger", "Fall", "fallarchiv", "fallarchiv nord", "Fallarchiv Nord",
                     "FALLARCHIV OST", "Fallarchiv S\xC3\xBC" "d"};
  ASSERT_TRUE(list.SortItems(0, TRUE));
  EXPECT_EQ(Texts(0), up);
  ASSERT_TRUE(list.SortItems(0, TRUE));
  EXPECT_EQ(Texts(0), Column(up.rbegin(), up.rend()));
}

TEST_F(SortableList, RowsKeepTheirOwnItemDataAndNewRowsSortIntoPlace) {
  for (int i = 0; i < 5; ++i) list.SetItemData(i, static_cast<DWORD_PTR>(500 + i));
  ASSERT_TRUE(list.SortItems(1, TRUE));
  Column data;
  for (int i = 0; i < 5; ++i) data.push_back(std::to_string(list.GetItemData(i)));
  EXPECT_EQ(data, Column({"503", "501", "504", "500", "502"}));

  list.InsertItem(5, u"date");
  list.SetItemText(5, 1, u"-2");
  ASSERT_TRUE(list.SortItems());
  EXPECT_EQ(Texts(1), Column({"", "-2", "9", "9.5", "10", "100"}));

  // A caller's own comparison gets the rows' own data; none is refused.
  EXPECT_FALSE(list.SortItems(nullptr, 1));
  ASSERT_TRUE(list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }, 0));
  EXPECT_EQ(list.GetItemData(0), 504u);
}

TEST_F(SortableList, NumbersWithADecimalCommaOrDigitGroupingSortByValue) {
  struct Case {
    const char* what;
    std::vector<const char16_t*> texts;  // the column, in the order given
    Column sorted;                        // ascending
  } cases[] = {
      {"grouping with commas, a decimal point",
       {u"1,500", u"2", u"1,234,567.5", u"-3.25", u"999"},
       {"-3.25", "2", "999", "1,500", "1,234,567.5"}},
      {"grouping with dots, a decimal comma",
       {u"1.234,56", u"12,5", u"0,500", u"1.000.000", u"7"},
       {"0,500", "7", "12,5", "1.234,56", "1.000.000"}},
      {"a single dot is a decimal point, a single comma before three digits groups",
       {u"1.500", u"1,500", u"1,25", u"+2", u",75"},
       {",75", "1,25", "1.500", "+2", "1,500"}},
      {"amounts with a currency sign before or after, blanks between or not",
       {u"19968,60 \u20AC", u"2106,99 \u20AC", u"1.234,50\u00A0\u20AC", u"-5,00 \u20AC", u"\u20AC 0,99"},
       {"-5,00 \xE2\x82\xAC", "\xE2\x82\xAC 0,99", "1.234,50\xC2\xA0\xE2\x82\xAC", "2106,99 \xE2\x82\xAC", "19968,60 \xE2\x82\xAC"}},
      {"dollars, a sign before or after the currency",
       {u"$1,234.50", u"$999.99", u"-$3.50", u"$-4", u"$12"},
       {"$-4", "-$3.50", "$12", "$999.99", "$1,234.50"}},
      {"blanks group digits in threes",
       {u"1 234,56", u"999,5", u"12\u202F000", u"7"},
       {"7", "999,5", "1 234,56", "12\xE2\x80\xAF" "000"}},
      {"blanks out of place or a sign on both sides: the column is of texts",
       {u"12 34", u"$5$", u"1 234 \u20AC", u"5"},
       {"$5$", "1 234 \xE2\x82\xAC", "12 34", "5"}},
      {"separators out of place make texts",
       {u"1,2,3", u"1.234,5,6", u"12,34.5", u"b", u"a"},
       {"1,2,3", "1.234,5,6", "12,34.5", "a", "b"}},
  };
  for (const Case& c : cases) {
    list.DeleteAllItems();
    for (int i = 0; i < static_cast<int>(c.texts.size()); ++i) {
      list.InsertItem(i, u"row");
      list.SetItemText(i, 1, c.texts[static_cast<size_t>(i)]);
    }
    list.GetColumnInfo(1)->m_nSortState = CQVListColumnInfo::stateAscending;
    ASSERT_TRUE(list.SortItems()) << c.what;
    EXPECT_EQ(Texts(1), c.sorted) << c.what;
  }
}

// Customers and towns of a German batch, in the order of the user's language, up and down.
TEST_F(SortableList, TextsSortInTheOrderOfTheUsersLanguage) {
  const std::vector<const char*> customers = {"Zo\xC3\xAB", "\xC3\x9C" "bersee", "Stra\xC3\x9F" "enbau", "\xC3\x84rztehaus",
                                              "\xC3\x96zt\xC3\xBCrk", "Strasse", "Arzt"};
  const std::vector<const char*> towns = {"Saarbr\xC3\xBC" "cken", "\xC3\x96sterreich/Graz", "Aachen", "Zwickau", "Oberhausen"};
  struct Case {
    const char* what;
    const char* locale;
    const std::vector<const char*>& names;
    Column up;
  } cases[] = {
      {"German customers", "de_DE.UTF-8", customers,
       {"Arzt", "\xC3\x84rztehaus", "\xC3\x96zt\xC3\xBCrk", "Strasse", "Stra\xC3\x9F" "enbau", "\xC3\x9C" "bersee", "Zo\xC3\xAB"}},
      {"German towns", "de_DE.UTF-8", towns,
       {"Aachen", "Oberhausen", "\xC3\x96sterreich/Graz", "Saarbr\xC3\xBC" "cken", "Zwickau"}},
      {"English towns", "en_GB.UTF-8", towns,
       {"Aachen", "Oberhausen", "\xC3\x96sterreich/Graz", "Saarbr\xC3\xBC" "cken", "Zwickau"}},
      {"Swedish towns: \xC3\x96 after Z", "sv_SE.UTF-8", towns,
       {"Aachen", "Oberhausen", "Saarbr\xC3\xBC" "cken", "Zwickau", "\xC3\x96sterreich/Graz"}},
  };
  for (const Case& c : cases) {
    ScopedEnvironment user("LC_ALL", c.locale);
    SetNames(c.names);
    list.GetColumnInfo(0)->m_nSortState = CQVListColumnInfo::stateAscending;
    ASSERT_TRUE(list.SortItems()) << c.what;
    EXPECT_EQ(Texts(0), c.up) << c.what;
    list.GetColumnInfo(0)->m_nSortState = CQVListColumnInfo::stateDescending;
    ASSERT_TRUE(list.SortItems()) << c.what;
    EXPECT_EQ(Texts(0), Column(c.up.rbegin(), c.up.rend())) << c.what << ", down";
  }
}

// More distinct texts than the list makes sort keys for at a time, so that their keys are made in
// several shares on several threads: every row ends up in the language's order, each row whole.
TEST_F(SortableList, ManyDistinctTextsSortInTheLanguagesOrderAcrossShares) {
  ScopedEnvironment user("LC_ALL", "de_DE.UTF-8");
  list.DeleteAllItems();
  const char16_t* syllables[] = {u"\u00e4r", u"Ar", u"stra\u00df", u"Stras", u"\u00f6z", u"oz", u"\u00dcb", u"ub", u"zo\u00eb", u"Zoe"};
  constexpr int kRows = 80000;
  uint32_t seed = 12345;
  for (int i = 0; i < kRows; ++i) {
    std::u16string text;
    for (int part = 0; part < 5; ++part) {
      seed = seed * 1103515245u + 12345u;
      text += syllables[(seed >> 16) % 10];
    }
    text += u" " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    list.InsertItem(i, CString(text));
    list.SetItemText(i, 1, CString(text));  // the whole row must move with its text
  }
  for (const int state : {CQVListColumnInfo::stateAscending, CQVListColumnInfo::stateDescending}) {
    list.GetColumnInfo(0)->m_nSortState = state;
    ASSERT_TRUE(list.SortItems());
    ASSERT_EQ(list.GetItemCount(), kRows);
    const int wrong = state == CQVListColumnInfo::stateAscending ? CSTR_GREATER_THAN : CSTR_LESS_THAN;
    int misplaced = 0, torn = 0;
    CString before = list.GetItemText(0, 0);
    for (int i = 1; i < kRows; ++i) {
      const CString text = list.GetItemText(i, 0);
      if (CompareStringW(LOCALE_USER_DEFAULT, 0, before.GetString(), -1, text.GetString(), -1) == wrong) ++misplaced;
      if (text != list.GetItemText(i, 1)) ++torn;
      before = text;
    }
    EXPECT_EQ(misplaced, 0) << "state " << state;
    EXPECT_EQ(torn, 0) << "state " << state;
  }
}

TEST_F(SortableList, AClickOnTheHeaderSortsByThatColumn) {
  list.ShowWindow(SW_SHOW);
  Pump(30);
  ClickControl(list.GetHeaderCtrl()->GetSafeHwnd());
  Pump(30);
  EXPECT_EQ(State(0), 2);
  EXPECT_EQ(Texts(0), Column({"", "apple", "banana", "Banana", "cherry"}));
}

TEST_F(SortableList, SelectedAndCheckedRowsAreCountedAndFoundInIndexOrder) {
  EXPECT_EQ(list.CountSelectedItem(), 0);
  EXPECT_EQ(list.GetSelectedItem(0), -1);
  EXPECT_FALSE(list.IsItemSelected(-1));
  EXPECT_FALSE(list.IsItemSelected(5));
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetCheck(4, TRUE);
  list.SetCheck(0, TRUE);
  struct Query {
    const char* what;
    int got, expected;
  } queries[] = {
      {"selected", list.CountSelectedItem(), 2},  {"first selected", list.GetSelectedItem(0), 1},
      {"second selected", list.GetSelectedItem(1), 3}, {"third selected", list.GetSelectedItem(2), -1},
      {"negative n", list.GetSelectedItem(-1), -1},    {"row 3 selected", list.IsItemSelected(3), TRUE},
      {"row 2 selected", list.IsItemSelected(2), FALSE}, {"checked", list.CountCheckedItem(), 2},
      {"first checked", list.GetCheckedItem(0), 0},   {"second checked", list.GetCheckedItem(1), 4},
      {"third checked", list.GetCheckedItem(2), -1},  {"row 4 checked", list.IsItemChecked(4), TRUE},
      {"row 9 checked", list.IsItemChecked(9), FALSE},
  };
  for (const Query& q : queries) EXPECT_EQ(q.got, q.expected) << q.what;
  // Sorting keeps what is selected with its row.
  ASSERT_TRUE(list.SortItems(0, TRUE));
  EXPECT_EQ(list.GetItemText(list.GetSelectedItem(0), 0).ToUtf8(), "");
  EXPECT_EQ(list.GetItemText(list.GetSelectedItem(1), 0).ToUtf8(), "Banana");
}

TEST(SortableListMaking, NeedsColumnsAndTheArrowsPointTheirWay) {
  CQVListCtrl empty;
  HWND parent = MakeParentWindow(u"SortableListParent", ::DefWindowProcW);
  EXPECT_FALSE(empty.Create(WS_CHILD | LVS_REPORT, 0, CRect(0, 0, 100, 100), CWnd::FromHandle(parent), 1));
  EXPECT_EQ(empty.GetSafeHwnd(), nullptr);
  EXPECT_EQ(empty.AddColumnInfo(u"A", LVCFMT_LEFT, 50, FALSE), 0);
  EXPECT_EQ(empty.AddColumnInfo(u"B", LVCFMT_LEFT, 50, TRUE), 1);
  EXPECT_EQ(empty.GetColumnInfo(2), nullptr);
  EXPECT_EQ(empty.GetColumnInfo(-1), nullptr);
  EXPECT_EQ(empty.GetColumnInfo(1)->m_nIndex, 1);
  EXPECT_EQ(empty.GetColumnInfo(1)->m_nSortState, 1);
  ASSERT_TRUE(empty.Create(WS_CHILD | LVS_REPORT, LVS_EX_GRIDLINES, CRect(0, 0, 100, 100), CWnd::FromHandle(parent), 1));
  EXPECT_EQ(empty.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_GRIDLINES));
  EXPECT_EQ(empty.GetHeaderCtrl()->GetItemCount(), 2);
  ::DestroyWindow(parent);

  CQVListCtrl::CreateSortIndicator(TRUE);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Which pixels of the top and bottom rows are drawn, as a string of x and dots.
  auto rows = [face](CBitmap& bitmap) {
    uint8_t bits[7 * 7 * 4] {};
    EXPECT_EQ(bitmap.GetBitmapBits(sizeof bits, bits), sizeof bits);
    std::string drawn[2];
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 7; ++x) {
        const uint8_t* px = bits + ((r ? 6 : 0) * 7 + x) * 4;
        drawn[r] += RGB(px[2], px[1], px[0]) == face ? '.' : 'x';
      }
    return drawn[0] + "|" + drawn[1];
  };
  EXPECT_EQ(rows(CQVListCtrl::SortArrow(FALSE)), "...x...|xxxxxxx") << "up: tip on top";
  EXPECT_EQ(rows(CQVListCtrl::SortArrow(TRUE)), "xxxxxxx|...x...") << "down: tip below";
}

// ---- Rows the list draws itself ---------------------------------------------------------------

// Owner-drawn rows: their highlight, texts, focus rectangle, and the rows repainted as the focus
// comes and goes. The list's rows are read from a picture of it.
class OwnerDrawnList : public ::testing::Test {
protected:
  // A list that notes which rows it is asked to repaint.
  class WatchedList : public CQVListCtrl {
  public:
    std::vector<int> redrawn;
    int textsAsked { 0 };

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == LVM_GETITEMTEXTW) ++textsAsked;
      if (message == LVM_REDRAWITEMS)
        for (int item = static_cast<int>(wParam); item <= static_cast<int>(lParam); ++item) redrawn.push_back(item);
      return CQVListCtrl::WindowProc(message, wParam, lParam);
    }
  };

  void Make(DWORD extraStyle) {
    ASSERT_TRUE(host.CreateEx(0, u"AfxWnd", u"owner-drawn list", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CRect(0, 0, 420, 260), nullptr, 0));
    list.ClearColumnInfoList();
    list.AddColumnInfo(u"Name", LVCFMT_LEFT, 110, TRUE);
    list.AddColumnInfo(u"Note", LVCFMT_LEFT, 90, TRUE);
    list.AddColumnInfo(u"Pages", LVCFMT_RIGHT, 70, TRUE);
    list.AddColumnInfo(u"Kind", LVCFMT_CENTER, 90, TRUE);
    list.SetOwnerDraw(TRUE);
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT | extraStyle, LVS_EX_FULLROWSELECT, CRect(0, 0, 400, 240), &host, 100));
    const char16_t* rows[][4] = {
        {u"alpha", u"short", u"7", u"scan"},
        {u"beta", u"HHHHHHHHHHHHHHHHHHHHHHHH", u"", u"fax"},
        {u"&", u"", u"1234", u""},
    };
    for (int i = 0; i < 3; ++i) {
      list.InsertItem(i, rows[i][0]);
      for (int c = 1; c < 4; ++c) list.SetItemText(i, c, rows[i][c]);
    }
  }
  void TearDown() override { host.DestroyWindow(); }

  // Fills the first column with the texts, in their order.
  void SetNames(const std::vector<const char*>& names) {
    list.DeleteAllItems();
    for (size_t i = 0; i < names.size(); ++i) list.InsertItem(static_cast<int>(i), CString::FromUtf8(names[i]));
  }

  QImage Picture() { return ClientOf(list.GetSafeHwnd())->grab().toImage(); }
  static COLORREF At(const QImage& picture, int x, int y) {
    const QColor c(picture.pixel(x, y));
    return RGB(c.red(), c.green(), c.blue());
  }
  CRect Bounds(int item) {
    CRect r;
    EXPECT_TRUE(list.GetItemRect(item, &r, LVIR_BOUNDS));
    return r;
  }
  // The columns' left and right edges in the row.
  std::pair<int, int> Column(int column) {
    int left = Bounds(0).left;
    for (int c = 0; c < column; ++c) left += list.GetColumnWidth(c);
    return {left, left + list.GetColumnWidth(column)};
  }
  // The ink of a part of a row: the pixels that are not the fill, as left, right and top extents
  // (left > right when there is none).
  struct Ink {
    int left {INT_MAX}, right {INT_MIN}, top {INT_MAX};
    bool Any() const { return left <= right; }
  };
  static Ink InkOf(const QImage& picture, int left, int right, int top, int bottom, COLORREF fill) {
    Ink ink;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (At(picture, x, y) != fill) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
        }
    return ink;
  }

  CWnd host;
  WatchedList list;
};

TEST_F(OwnerDrawnList, ASelectedRowIsHighlightedWhileTheListHasTheFocusOrAlwaysShowsItOrIsADropTarget) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  struct Case {
    const char* what;
    DWORD style;
    UINT state;
    bool focus;
    bool highlighted;
    bool focusRectangle;
  } cases[] = {
      {"selected, list focused", 0, LVIS_SELECTED | LVIS_FOCUSED, true, true, true},
      {"selected, focus elsewhere", 0, LVIS_SELECTED | LVIS_FOCUSED, false, false, false},
      {"selected, shown always, focus elsewhere", LVS_SHOWSELALWAYS, LVIS_SELECTED, false, true, false},
      {"drop target, focus elsewhere", 0, LVIS_DROPHILITED, false, true, false},
      {"only focused, list focused", 0, LVIS_FOCUSED, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.style);
    list.SetItemState(1, c.state, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    if (c.focus) list.SetFocus();
    else host.SetFocus();
    const QImage picture = Picture();
    const CRect row = Bounds(1);
    const COLORREF fill = c.highlighted ? highlight : window;
    const int middle = row.CenterPoint().y;
    // The fill runs from the label to the row's end, the texts of every column on it.
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(At(picture, Column(column).second - 3, middle), fill) << "column " << column;
    EXPECT_EQ(InkOf(picture, Column(3).first, Column(3).second, row.top + 1, row.bottom - 1, fill).Any(), true)
        << "the last column's text is drawn on the fill";
    if (c.highlighted) {
      const Ink kind = InkOf(picture, Column(3).first, Column(3).second, row.top + 1, row.bottom - 1, highlight);
      COLORREF brightest = 0;
      for (int x = kind.left; x <= kind.right; ++x)
        for (int y = row.top + 1; y < row.bottom - 1; ++y) {
          const COLORREF pixel = At(picture, x, y);
          auto sum = [](COLORREF p) { return GetRValue(p) + GetGValue(p) + GetBValue(p); };
          if (sum(pixel) > sum(brightest)) brightest = pixel;
        }
      // Smoothed thin strokes come near the text colour (white) without always reaching it.
      EXPECT_GE(std::min({GetRValue(brightest), GetGValue(brightest), GetBValue(brightest)}), 0xE0)
          << "highlighted texts are in the highlight's text colour";
    }
    const bool rectangle = InkOf(picture, row.left + 4, row.right - 4, row.top, row.top + 1, fill).Any();
    EXPECT_EQ(rectangle, c.focusRectangle) << "the focus rectangle's top edge";
    // The other rows stay as they are.
    EXPECT_EQ(At(picture, Column(0).second - 3, Bounds(0).CenterPoint().y), window);
    host.DestroyWindow();
  }
}

TEST_F(OwnerDrawnList, TextsStayInTheirColumnsWithTheirAlignment) {
  Make(0);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const QImage picture = Picture();
  // The list has no font of its own: its rows are drawn in the default one.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  const int margin = 2 * dc.GetTextExtent(u" ", 1).cx;

  const CRect first = Bounds(0), second = Bounds(1), third = Bounds(2);
  const auto [pagesLeft, pagesRight] = Column(2);
  const Ink pages = InkOf(picture, pagesLeft, pagesRight, third.top + 1, third.bottom - 1, window);
  ASSERT_TRUE(pages.Any());
  EXPECT_GT(pages.left, pagesLeft + margin + 4) << "right-aligned";
  EXPECT_LE(pages.right, pagesRight - margin);
  EXPECT_GE(pages.right, pagesRight - margin - 3);

  const auto [kindLeft, kindRight] = Column(3);
  const Ink kind = InkOf(picture, kindLeft, kindRight, first.top + 1, first.bottom - 1, window);
  ASSERT_TRUE(kind.Any());
  EXPECT_NEAR((kind.left + kind.right) / 2, (kindLeft + kindRight) / 2, 3) << "centred";

  const Ink name = InkOf(picture, Column(0).first, Column(0).second, first.top + 1, first.bottom - 1, window);
  EXPECT_GE(name.left, Column(0).first + margin) << "two spaces before the first column's text";

  // Too long for its column: shortened with an ellipsis, whose dots sit low, and nothing spills
  // into the next column (empty in this row).
  const auto [noteLeft, noteRight] = Column(1);
  const Ink note = InkOf(picture, noteLeft, noteRight, second.top + 1, second.bottom - 1, window);
  ASSERT_TRUE(note.Any());
  EXPECT_LE(note.right, noteRight - margin);
  EXPECT_GT(InkOf(picture, note.right - 5, note.right + 1, second.top + 1, second.bottom - 1, window).top,
            second.CenterPoint().y)
      << "the text ends in dots, not in a cut letter";
  EXPECT_FALSE(InkOf(picture, pagesLeft, pagesRight, second.top + 1, second.bottom - 1, window).Any());

  // A text that is only "&" is shown, not taken for a mnemonic.
  EXPECT_TRUE(InkOf(picture, Column(0).first, Column(0).second, third.top + 1, third.bottom - 1, window).Any());
}

TEST_F(OwnerDrawnList, UnselectedRowsUseTheCallersTextColourAndTheColoursAreGivenBack) {
  Make(0);
  CRect client;
  list.GetClientRect(&client);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  dc.SetTextColor(red);
  dc.SetBkColor(green);
  for (UINT state : {0u, static_cast<UINT>(LVIS_DROPHILITED)}) {
    list.SetItemState(0, state, LVIS_DROPHILITED);
    const CRect row = Bounds(0);
    DRAWITEMSTRUCT dis {ODT_LISTVIEW, 100, 0, ODA_DRAWENTIRE, 0, list.GetSafeHwnd(), dc.GetSafeHdc(), row, 0};
    list.DrawItem(&dis);
    EXPECT_EQ(dc.GetTextColor(), red) << state;
    EXPECT_EQ(dc.GetBkColor(), green) << state;
    if (state) continue;
    // Smoothed glyphs blend the colour into the fill: any reddish pixel is the text's.
    bool redInk = false;
    for (int x = row.left; x < Column(1).first && !redInk; ++x)
      for (int y = row.top; y < row.bottom && !redInk; ++y) {
        const COLORREF pixel = dc.GetPixel(x, y);
        redInk = GetRValue(pixel) > 200 && GetGValue(pixel) < 120 && GetBValue(pixel) < 120;
      }
    EXPECT_TRUE(redInk) << "an unselected row's text is in the device context's colour";
  }
  dc.SelectObject(old);
}

TEST_F(OwnerDrawnList, AFocusChangeRepaintsTheRowsThatShowIt) {
  struct Case {
    const char* what;
    DWORD style;
    bool fromHeader;  // the focus comes from the list's own header
    std::vector<int> redrawn;  // ascending
  } cases[] = {
      {"focused and selected rows, each once", 0, false, {0, 2}},
      {"only the focused row when the selection always shows", LVS_SHOWSELALWAYS, false, {2}},
      {"nothing when the focus comes from a child of the list", 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.style);
    list.ModifyStyle(LVS_SINGLESEL, 0);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (c.fromHeader) list.GetHeaderCtrl()->SetFocus();
    else host.SetFocus();
    list.redrawn.clear();
    list.SetFocus();
    std::sort(list.redrawn.begin(), list.redrawn.end());
    EXPECT_EQ(list.redrawn, c.redrawn) << "getting the focus";
    list.redrawn.clear();
    if (c.fromHeader) list.GetHeaderCtrl()->SetFocus();
    else host.SetFocus();
    std::sort(list.redrawn.begin(), list.redrawn.end());
    EXPECT_EQ(list.redrawn, c.redrawn) << "losing it";
    // Without owner drawing the list shows the focus itself.
    list.SetOwnerDraw(FALSE);
    list.redrawn.clear();
    list.SetFocus();
    EXPECT_TRUE(list.redrawn.empty());
    host.DestroyWindow();
  }
}

// The update lock is one for all windows: switching owner drawing while another window holds it
// leaves it held.
TEST_F(OwnerDrawnList, SwitchingOwnerDrawingLeavesAnotherWindowsUpdateLockAlone) {
  Make(0);
  ASSERT_TRUE(host.LockWindowUpdate());
  list.SetOwnerDraw(FALSE);
  EXPECT_FALSE(list.GetStyle() & LVS_OWNERDRAWFIXED);
  EXPECT_FALSE(list.LockWindowUpdate()) << "the other window's lock is still held";
  host.UnlockWindowUpdate();
}

}  // namespace

// A row of a thousand columns shows a few of them at a time: only those the device context shows
// are asked for their texts and drawn, as a search of thousands of index fields lists its hits.
TEST_F(OwnerDrawnList, ARowOfManyColumnsAsksOnlyForTheTextsOfTheColumnsItsDeviceContextShows) {
  Make(0);
  for (int c = 4; c < 1004; ++c) ASSERT_EQ(list.InsertColumn(c, u"More", LVCFMT_LEFT, 90), c);
  list.SetItemText(0, 501, u"WWWW");
  const CRect row = Bounds(0);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(Column(1003).second + 10, row.bottom + 2, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, Column(1003).second + 10, row.bottom + 2, RGB(255, 255, 255));
  const auto [left, right] = Column(501);
  dc.IntersectClipRect(left - 5, row.top, right + 5, row.bottom);
  list.textsAsked = 0;
  DRAWITEMSTRUCT dis {ODT_LISTVIEW, 100, 0, ODA_DRAWENTIRE, 0, list.GetSafeHwnd(), dc.GetSafeHdc(), row, 0};
  list.DrawItem(&dis);
  // The first column's text, and those of the columns 500 to 502 that reach into the clip.
  EXPECT_EQ(list.textsAsked, 4);
  bool ink = false;
  for (int x = left; x < right && !ink; ++x)
    for (int y = row.top; y < row.bottom && !ink; ++y) ink = dc.GetPixel(x, y) != dc.GetPixel(left + 1, row.top + 1);
  EXPECT_TRUE(ink) << "the shown column's text is drawn";
  dc.SelectObject(old);
}
