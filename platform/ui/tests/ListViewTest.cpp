// Report lists and their headers.

#include "platform/ui/afx/CListCtrl.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

// One notification as the owner recorded it: its code, the row and column it names, and the new
// state. Divider double-clicks fill only the item, with the header item index, and leave subItem
// and newState at 0.
struct Heard {
  UINT code;
  int item;
  int subItem;
  UINT newState;
};

// The list's parent: records notifications, answers text requests, draws owner-drawn rows.
class Owner : public CWnd {
public:
  // Every recorded notification in arrival order; tests count them by code with Lists::Heard or
  // clear them before a step.
  std::vector<Heard> heard;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<DRAWITEMSTRUCT> drawnHeaders;
  std::vector<HGDIOBJ> rowFonts;  // the font in each row's DC while it is drawn
  std::vector<HGDIOBJ> headerFonts;  // and in each header item's
  // Counts LVN_GETDISPINFOW requests; tests compare it before and after a call to tell whether the
  // list asked its parent for text.
  int textRequests = 0;
  std::vector<int> askedRows;  // the row of each text request

protected:
  // Dispatches by notification code. Text requests are answered in place through Answer. Divider
  // double-clicks are recorded with the header item index. Item changes, column clicks and
  // deletions are recorded from their NMLISTVIEW. Any other code is ignored, yet still reported as
  // handled.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == LVN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
      ++textRequests;
      askedRows.push_back(info->item.iItem);
      Answer(info->item);
    } else if (hdr->code == HDN_DIVIDERDBLCLICKW) {
      heard.push_back({hdr->code, reinterpret_cast<NMHEADERW*>(lParam)->iItem, 0, 0});
    } else if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_COLUMNCLICK || hdr->code == LVN_DELETEITEM) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
      heard.push_back({hdr->code, nm->iItem, nm->iSubItem, nm->uNewState});
    }
    // The answer to a text request travels in the item's buffer, not in the result, so every
    // notification gets 0 here.
    if (result) *result = 0;
    return TRUE;
  }
  // Keeps a copy of each WM_DRAWITEM structure, sorted by CtlType into header or row drawings,
  // together with the font selected into its DC at that moment, which the font tests compare with
  // the list's font.
  LRESULT OnDraw(WPARAM, LPARAM lParam) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    (dis->CtlType == ODT_HEADER ? drawnHeaders : drawn).push_back(*dis);
    (dis->CtlType == ODT_LISTVIEW ? rowFonts : headerFonts).push_back(GetCurrentObject(dis->hDC, OBJ_FONT));
    return TRUE;
  }
  // "row <data>" for the item's text, "<data>:<column>" for a sub-item's.
  static void Answer(LVITEMW& item) {
    // The data and the column are written as one character each, so the tests keep both from 0 to
    // 9: data 7 gives "row 7" for the item and "7:1" for sub-item 1.
    std::u16string data(1, static_cast<char16_t>(u'0' + item.lParam));
    std::u16string text = item.iSubItem == 0 ? u"row " + data : data + u":" + std::u16string(1, static_cast<char16_t>(u'0' + item.iSubItem));
    // Leaves room for the terminator. With cchTextMax 4, "row 7" is cut to "row".
    int n = std::min<int>(static_cast<int>(text.size()), item.cchTextMax - 1);
    std::copy_n(text.c_str(), n, item.pszText);
    item.pszText[n] = 0;
  }
  // Only WM_DRAWITEM goes through the map; notifications reach the OnNotify override instead.
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Owner, CWnd)
  ON_MESSAGE(WM_DRAWITEM, &Owner::OnDraw)
END_MESSAGE_MAP()

class Lists : public ::testing::Test {
protected:
  // The owner is a visible 400x300 popup, and the list fills it with id 9. The two columns, 120
  // wide on the left and 80 wide on the right, are widths several tests rely on: column 1 starts
  // at x 120, and the fitted widths start with 120 and 80.
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, u"AfxWnd", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 300), &owner, 9));
    list.InsertColumn(0, u"Batch", LVCFMT_LEFT, 120);
    list.InsertColumn(1, u"Document", LVCFMT_RIGHT, 80);
  }
  // Counts the recorded notifications with this code since the owner was made or its record was
  // last cleared.
  int Heard(UINT code) const {
    int n = 0;
    for (const auto& h : owner.heard) n += h.code == code;
    return n;
  }
  // A press and release of the left button on a row, as the view receives them; the modifier keys
  // are let go afterwards.
  void Click(int row, Qt::KeyboardModifiers modifiers) {
    // The row's bounds, in the list's client coordinates.
    CRect r;
    ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
    // The point 5 px in from the row's left lies in the first column. The child found under it is
    // the widget that takes the mouse, and the point is mapped into that widget's coordinates.
    QWidget* pane = ClientOf(list.GetSafeHwnd());
    QWidget* viewport = pane->childAt(QPoint(r.left + 5, r.CenterPoint().y));
    ASSERT_NE(viewport, nullptr);
    QPoint at = viewport->mapFrom(pane, QPoint(r.left + 5, r.CenterPoint().y));
    // The press carries the left button as held; the release carries no button. Both carry the
    // modifiers.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
      QCoreApplication::sendEvent(viewport, &e);
    }
    // A move with no button and no modifier at the same point, so the view's last-known keyboard
    // state is plain before the next click.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
  }
  // Declared before the list, so the list, as the later member, is destroyed first while its
  // parent still exists.
  Owner owner;
  CListCtrl list;
};

// Orders rows by their item data: negative when a comes first. Ascending, data 1 against 3 gives
// -2. A nonzero third argument swaps the operands for descending order.
int CompareData(LPARAM a, LPARAM b, LPARAM descending) { return descending ? int(b - a) : int(a - b); }

TEST_F(Lists, RowsKeepTheirTextsDataAndStatesAndSortStably) {
  // Two rows share data 1 and carry the column-1 texts b and d, so the sorted order shows whether
  // equal rows kept their places.
  const LPARAM data[] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) {
    // The fields in order are mask, iItem, iSubItem, state, stateMask, pszText, cchTextMax, iImage
    // and lParam: text "x", data from the table.
    LVITEMW item {LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, const_cast<LPWSTR>(u"x"), 0, 0, data[i]};
    list.InsertItem(&item);
    list.SetItemText(i, 1, std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str());
  }
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetItemText(2, 1), CString(u"c"));
  EXPECT_EQ(list.GetColumnWidth(0), 120);
  // Asks only for the format, so the other fields are not filled.
  LVCOLUMNW column {LVCF_FMT, 0, 0, nullptr, 0, 0};
  list.GetColumn(1, &column);
  EXPECT_EQ(column.fmt, LVCFMT_RIGHT);

  // A state change made by the program itself, which still has to produce LVN_ITEMCHANGED.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  ASSERT_GE(Heard(LVN_ITEMCHANGED), 1) << "state changes are reported, also the program's";

  // The third argument is 0, so the sort is ascending.
  list.SortItems(&CompareData, 0);
  // 1(b), 1(d), 2(c), 3(a): equal data keep their order, the selection stays with its row.
  const char16_t* order[] = {u"b", u"d", u"c", u"a"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItemText(i, 1), CString(order[i])) << "row " << i;
  // The selected row b had data 1 and moved from place 1 to place 0.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  // The fields are flags, psz, lParam, pt and vkDirection. Data 3 belongs to row a, last after the
  // sort.
  LVFINDINFOW byData {LVFI_PARAM, nullptr, 3, {}, 0};
  EXPECT_EQ(list.FindItem(&byData), 3);
  // No row has data 9.
  LVFINDINFOW missing {LVFI_PARAM, nullptr, 9, {}, 0};
  EXPECT_EQ(list.FindItem(&missing), -1);

  // Deleting b moves d to place 0.
  list.DeleteItem(0);
  EXPECT_EQ(Heard(LVN_DELETEITEM), 1);
  EXPECT_EQ(list.GetItemText(0, 1), CString(u"d"));
  // The three remaining rows are reported one by one, making four deletions with the earlier one.
  list.DeleteAllItems();
  EXPECT_EQ(Heard(LVN_DELETEITEM), 4) << "each row is reported when all go";
  EXPECT_EQ(list.GetItemCount(), 0);
}

// Rows appended while the list does not redraw reach its view together; any other use of the
// list in between, and redrawing again, first lets the view know of them.
TEST_F(Lists, RowsAppendedWhileRedrawIsOffReachTheViewWholeAndInOrder) {
  // Reserves room for seven rows without creating any.
  EXPECT_TRUE(list.SetItemCount(7)) << "room for the rows to come";
  EXPECT_EQ(list.GetItemCount(), 0) << "room, not rows";
  list.SendMessage(WM_SETREDRAW, FALSE);
  // Appends at the current count, which is the end. State and stateMask are the same bits, so
  // exactly the given bits are set.
  auto append = [&](const char16_t* text, LPARAM data, UINT state = 0) {
    LVITEMW item {LVIF_TEXT | LVIF_PARAM | (state ? LVIF_STATE : 0u), list.GetItemCount(), 0, state, state,
                  const_cast<LPWSTR>(text), 0, 0, data};
    return list.InsertItem(&item);
  };
  // Traced: b and c go to places 0 and 1. Then a goes in before them at place 0, and d through g
  // follow at 3 to 6, giving a to g in order.
  EXPECT_EQ(append(u"b", 2), 0);
  EXPECT_EQ(append(u"c", 3), 1);
  // A count read in the middle of the batch already includes the appended rows.
  EXPECT_EQ(list.GetItemCount(), 2);
  LVITEMW first {LVIF_TEXT | LVIF_PARAM, 0, 0, 0, 0, const_cast<LPWSTR>(u"a"), 0, 0, 1};
  EXPECT_EQ(list.InsertItem(&first), 0) << "an insertion before the end comes after the appended rows";
  EXPECT_EQ(append(u"d", 4), 3);
  EXPECT_EQ(append(u"e", 5, LVIS_SELECTED), 4) << "a row appended selected";
  EXPECT_EQ(append(u"f", 6), 5);
  // A selection read in the middle of the batch finds the row that was appended selected.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
  EXPECT_EQ(append(u"g", 7), 6);
  list.SendMessage(WM_SETREDRAW, TRUE);

  ASSERT_EQ(list.GetItemCount(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(list.GetItemText(i, 0), CString(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str())) << "row " << i;
    EXPECT_EQ(list.GetItemData(i), static_cast<DWORD_PTR>(i + 1)) << "row " << i;
    // No column-1 text was ever set, so the text comes from Answer with the row's data: row 0,
    // data 1, gives "1:1".
    EXPECT_EQ(list.GetItemText(i, 1), CString(std::u16string(1, static_cast<char16_t>(u'1' + i)).c_str()) + u":1")
        << "sub-items never set are the parent's";
  }
  // The first and last rows both have bounds, with the last one below the first.
  CRect top, bottom;
  ASSERT_TRUE(list.GetItemRect(0, &top, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(6, &bottom, LVIR_BOUNDS));
  EXPECT_FALSE(bottom.IsRectEmpty()) << "the view shows the last row";
  EXPECT_GT(bottom.top, top.top);
}

// Columns appended while the list does not redraw reach its view together, with the widths they
// were given; any other use of the list in between, and redrawing again, first lets the view know
// of them, and a column inserted before the end takes its place among them.
TEST_F(Lists, ColumnsAppendedWhileRedrawIsOffReachTheViewWithTheirWidths) {
  // Callback texts with data 1 and 2, so every text, in any column, comes from the owner's Answer.
  for (int i = 0; i < 2; ++i) {
    LVITEMW item {LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, const_cast<LPWSTR>(LPSTR_TEXTCALLBACKW), 0, 0, i + 1};
    list.InsertItem(&item);
  }
  list.SendMessage(WM_SETREDRAW, FALSE);
  // Traced: C and D are appended at 2 and 3, and F at 4. E is then inserted at 4, which pushes F
  // to 5, and G is appended at 6. The order becomes Batch, Document, C, D, E, F, G.
  EXPECT_EQ(list.InsertColumn(2, u"C", LVCFMT_LEFT, 50), 2);
  EXPECT_EQ(list.InsertColumn(3, u"D", LVCFMT_LEFT, 60), 3);
  EXPECT_EQ(list.GetColumnWidth(3), 60) << "a column asked for in between";
  EXPECT_EQ(list.InsertColumn(4, u"F", LVCFMT_LEFT, 80), 4);
  EXPECT_EQ(list.InsertColumn(4, u"E", LVCFMT_LEFT, 70), 4) << "an insertion before the end";
  EXPECT_EQ(list.InsertColumn(6, u"G", LVCFMT_RIGHT, 90), 6);
  list.SendMessage(WM_SETREDRAW, TRUE);

  // The widths in the final column order. They add up to 550.
  const int widths[] = {120, 80, 50, 60, 70, 80, 90};
  ASSERT_EQ(list.GetHeaderCtrl()->GetItemCount(), 7);
  int total = 0;
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(list.GetColumnWidth(column), widths[column]) << "column " << column;
    total += widths[column];
    // Column 0 holds the item text, "row 2", not a "data:column" text.
    if (column == 0) continue;
    // Row 1 has data 2, so column 3 reads "2:3".
    EXPECT_EQ(list.GetItemText(1, column), CString(u"2:") + CString(std::u16string(1, static_cast<char16_t>(u'0' + column)).c_str()))
        << "column " << column;
  }
  CRect row;
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
  EXPECT_EQ(row.Width(), total) << "the view shows every column at its width";
  // The fields are mask, cxy, pszText, hbm, cchTextMax, fmt, lParam, iImage and iOrder. Only the
  // text is asked for, into an 8-character buffer.
  HDITEMW title {HDI_TEXT, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
  WCHAR text[8] {};
  title.pszText = text;
  title.cchTextMax = 8;
  ASSERT_TRUE(list.GetHeaderCtrl()->GetItem(4, &title));
  EXPECT_EQ(CString(text), CString(u"E"));
}

// The comparison of LVM_SORTITEMSEX gets the rows' places before the sort, whatever their data.
TEST_F(Lists, SortingByPlaceComparesTheRowsIndices) {
  // The keys are indexed by each row's place before the sort. The data 100 + i tells where each
  // row came from.
  const std::vector<int> keys = {30, 10, 20, 10};
  for (int i = 0; i < 4; ++i) {
    LVITEMW item {LVIF_TEXT | LVIF_PARAM, i, 0, 0, 0, const_cast<LPWSTR>(u"x"), 0, 0, 100 + i};
    list.InsertItem(&item);
  }
  const auto byKey = [](LPARAM a, LPARAM b, LPARAM table) {
    const auto& k = *reinterpret_cast<const std::vector<int>*>(table);
    // Any argument outside 0 to 3, such as the item data 100 to 103, gets 99, which cannot give
    // the expected order.
    if (a < 0 || b < 0 || a >= LPARAM(k.size()) || b >= LPARAM(k.size())) return 99;
    return k[size_t(a)] - k[size_t(b)];
  };
  ASSERT_TRUE(list.SortItemsEx(byKey, reinterpret_cast<DWORD_PTR>(&keys)));
  // Keys 10 (place 1), 10 (place 3), 20 (place 2) and 30 (place 0): equal keys keep their order.
  const DWORD_PTR order[] = {101, 103, 102, 100};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItemData(i), order[i]) << "row " << i;
}

// An owner-data list is told how many rows there are and asks the parent for each text it needs
// by the row's place; it keeps the rows' selection, takes no rows one by one and does not sort.
TEST_F(Lists, AnOwnerDataListAsksItsParentForTheRowsItNeeds) {
  CListCtrl rows;
  // A second list, id 10, whose rows live only as a count.
  ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 400, 300), &owner, 10));
  rows.InsertColumn(0, u"Batch", LVCFMT_LEFT, 120);
  rows.InsertColumn(1, u"Document", LVCFMT_LEFT, 80);
  // Sets the number of rows; no row data is stored.
  EXPECT_TRUE(rows.SetItemCount(200000));
  EXPECT_EQ(rows.GetItemCount(), 200000);
  EXPECT_EQ(owner.textRequests, 0) << "no row is asked for before it is needed";
  Pump(20);
  EXPECT_LT(owner.textRequests, 200) << "painting asks for the rows in view only";
  // The list passes lParam 0 in its request, so Answer gives "0:1" for row 7.
  EXPECT_EQ(rows.GetItemText(7, 1), CString(u"0:1")) << "asked by place, without item data";
  EXPECT_EQ(rows.GetItemData(7), 0u);
  LVITEMW item {LVIF_TEXT, 0, 0, 0, 0, const_cast<LPWSTR>(u"x"), 0, 0, 0};
  // Single insertions are refused and leave the count alone.
  EXPECT_EQ(rows.InsertItem(&item), -1);
  EXPECT_EQ(rows.GetItemCount(), 200000);
  const auto byPlace = [](LPARAM a, LPARAM b, LPARAM) { return int(b - a); };
  // Sorting is refused in owner-data mode.
  EXPECT_FALSE(rows.SortItemsEx(byPlace, 0));

  rows.SetItemState(199999, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(rows.GetSelectedCount(), 1u);
  EXPECT_EQ(rows.GetNextItem(-1, LVNI_SELECTED), 199999);
  // Setting a new count drops the selection of row 199999, which no longer exists.
  EXPECT_TRUE(rows.SetItemCount(3)) << "a new count";
  EXPECT_EQ(rows.GetItemCount(), 3);
  EXPECT_EQ(rows.GetSelectedCount(), 0u);
  rows.DeleteAllItems();
  EXPECT_EQ(rows.GetItemCount(), 0);
  // Destroyed before the CListCtrl object leaves scope.
  rows.DestroyWindow();
}

// The parent of an owner-data list keeps the rows and their order: when it says they changed, in
// whichever way it says so, every row in view is drawn anew, wherever the list is scrolled, so that
// what is shown is what a click picks.
TEST_F(Lists, AnOwnerDataListDrawsEveryRowInViewAgainWhenToldItsRowsChanged) {
  // A way to say the rows changed, with a description for failure messages. It receives the first
  // and last rows in view.
  struct Way {
    const char* what;
    std::function<void(CListCtrl&, int top, int bottom)> tell;
  };
  const Way ways[] = {
      {"the whole list invalidated", [](CListCtrl& l, int, int) { l.Invalidate(); }},
      {"a part of the list invalidated", [](CListCtrl& l, int top, int bottom) {
         // Covers from the first visible row's top-left to the last visible row's bottom-right,
         // without erasing.
         CRect first, last;
         l.GetItemRect(top, &first, LVIR_BOUNDS);
         l.GetItemRect(bottom, &last, LVIR_BOUNDS);
         l.InvalidateRect(CRect(first.TopLeft(), last.BottomRight()), FALSE);
       }},
      {"the rows in view redrawn", [](CListCtrl& l, int top, int bottom) { l.RedrawItems(top, bottom); }},
      {"the same count set again", [](CListCtrl& l, int, int) { l.SetItemCount(l.GetItemCount()); }},
      {"a redraw of the window", [](CListCtrl& l, int, int) { l.RedrawWindow(); }},
  };
  list.ShowWindow(SW_HIDE);  // the fixture's list would cover this one
  // Runs once with the list drawing its own rows, seen through its text requests, and once with
  // LVS_OWNERDRAWFIXED, seen through WM_DRAWITEM.
  for (DWORD drawing : {0ul, static_cast<unsigned long>(LVS_OWNERDRAWFIXED)}) {
    CListCtrl rows;
    ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | drawing, CRect(0, 0, 400, 300), &owner, 10));
    rows.InsertColumn(0, u"Batch", LVCFMT_LEFT, 120);
    rows.InsertColumn(1, u"Document", LVCFMT_LEFT, 80);
    rows.SetItemCount(3000);
    // Scrolls straight to the end of 3000 rows that were just counted, before any paint.
    rows.EnsureVisible(2999, FALSE);
    Pump(20);
    const int top = rows.GetTopIndex();
    // The visible rows run from top to top + count per page - 1.
    const int bottom = top + rows.GetCountPerPage() - 1;
    ASSERT_GT(top, 2000) << "brought to the end at once, the rows just given";
    for (const Way& way : ways) {
      // Lets pending paints finish before the records are cleared, so only drawing caused by this
      // way is seen.
      Pump(20);
      owner.askedRows.clear();
      owner.drawn.clear();
      way.tell(rows, top, bottom);
      Pump(20);
      // A row counts as drawn if its text was asked for or the parent drew it.
      std::set<int> shown(owner.askedRows.begin(), owner.askedRows.end());
      for (const DRAWITEMSTRUCT& d : owner.drawn) shown.insert(static_cast<int>(d.itemID));
      for (int row = top; row <= bottom; ++row)
        EXPECT_TRUE(shown.count(row)) << way.what << (drawing ? ", drawn by the parent" : "") << ": row " << row << " not drawn";
    }
    rows.DestroyWindow();
  }
}

TEST_F(Lists, CallbackTextsAndSubItemsNeverSetComeFromTheParent) {
  // Callback text with data 7, so the item text is "row 7".
  LVITEMW item {LVIF_TEXT | LVIF_PARAM, 0, 0, 0, 0, LPSTR_TEXTCALLBACKW, 0, 0, 7};
  ASSERT_EQ(list.InsertItem(&item), 0);
  // Only data, no LVIF_TEXT.
  LVITEMW plain {LVIF_PARAM, 1, 0, 0, 0, nullptr, 0, 0, 5};
  ASSERT_EQ(list.InsertItem(&plain), 1);
  EXPECT_EQ(list.GetItemText(0, 0), CString(u"row 7"));
  EXPECT_EQ(list.GetItemText(0, 1), CString(u"7:1")) << "a sub-item never set is the parent's";
  EXPECT_EQ(list.GetItemText(1, 0), CString(u"")) << "an item inserted without text has an empty one";

  list.SetItemText(0, 1, u"fixed");
  // Records the request count, so any request made for a text that was set shows as a change.
  int asked = owner.textRequests;
  EXPECT_EQ(list.GetItemText(0, 1), CString(u"fixed"));
  EXPECT_EQ(owner.textRequests, asked) << "a text set is not asked for";
  list.SetItemText(0, 1, LPSTR_TEXTCALLBACKW);
  EXPECT_EQ(list.GetItemText(0, 1), CString(u"7:1")) << "setting the callback mark gives the text back to the parent";
  // iItem 0 and iSubItem 0: the callback mark is set on the item's own text.
  LVITEMW back {LVIF_TEXT, 0, 0, 0, 0, LPSTR_TEXTCALLBACKW, 0, 0, 0};
  list.SetItem(&back);
  EXPECT_EQ(list.GetItemText(0, 0), CString(u"row 7"));
}

TEST_F(Lists, SingleSelectionCanBeSwitchedOnAndOffAtRunTime) {
  // Three rows for the clicks below.
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"row");
  // A plain click, then a Ctrl-click, selects rows 0 and 2.
  Click(0, Qt::NoModifier);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  // With single selection switched on, the same clicks leave only the last row clicked.
  list.ModifyStyle(0, LVS_SINGLESEL);
  Click(0, Qt::NoModifier);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  // Switched off again, a Ctrl-click on row 0 adds it to row 2.
  list.ModifyStyle(LVS_SINGLESEL, 0);
  Click(0, Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
}

// The selection mark is where the user last clicked or moved to with a key: the row that Enter
// or a command for "the marked row" acts on. A range made with Shift keeps it at its start.
TEST_F(Lists, TheUsersClicksAndKeysMoveTheSelectionMark) {
  // Focus goes to the list so that the WM_KEYDOWN messages act as the user's keys.
  for (int i = 0; i < 5; ++i) list.InsertItem(i, u"row");
  list.SetFocus();
  EXPECT_EQ(list.GetSelectionMark(), -1);
  // An action, and the mark and selected count expected right after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    int mark;
    int selected;
  };
  // Builds an action that sends a key-down with repeat count 1.
  auto key = [this](UINT vk) { return [this, vk] { list.SendMessage(WM_KEYDOWN, vk, 1); }; };
  // Traced: Home on row 0 marks 0. A click marks 1, and Down moves to 2. F5 changes nothing. A
  // Shift-click on 4 selects 2 to 4 and keeps the mark at 2. A Ctrl-click on 0 adds row 0, four
  // selected, and moves the mark to 0. A plain click marks 3. Home marks 0, and End marks 4. In
  // the first step the comma operator runs SetItemState before Home.
  const Step steps[] = {
      {"Home on the focused row", [&] { list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED), key(VK_HOME)(); }, 0, 1},
      {"a click on a row", [this] { Click(1, Qt::NoModifier); }, 1, 1},
      {"Down", key(VK_DOWN), 2, 1},
      {"a key that moves nothing", key(VK_F5), 2, 1},
      {"Shift and a click extend from the mark", [this] { Click(4, Qt::ShiftModifier); }, 2, 3},
      {"Ctrl and a click", [this] { Click(0, Qt::ControlModifier); }, 0, 4},
      {"a plain click again", [this] { Click(3, Qt::NoModifier); }, 3, 1},
      {"Home", key(VK_HOME), 0, 1},
      {"End", key(VK_END), 4, 1},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(list.GetSelectionMark(), step.mark) << step.what;
    EXPECT_EQ(static_cast<int>(list.GetSelectedCount()), step.selected) << step.what;
  }
  // The caller's own marking stands until the user moves.
  list.SetSelectionMark(3);
  // A mark set by the program is read back as it is.
  EXPECT_EQ(list.GetSelectionMark(), 3);
  list.DeleteAllItems();
  // Removing every row leaves no mark.
  EXPECT_EQ(list.GetSelectionMark(), -1);
}

TEST_F(Lists, AClickOnAColumnTitleIsReportedAsAColumnClick) {
  CHeaderCtrl* control = list.GetHeaderCtrl();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetItemCount(), 2);
  CRect second;
  ASSERT_TRUE(control->GetItemRect(1, &second));
  // The second item starts where the 120-wide first column ends.
  EXPECT_EQ(second.left, 120);
  QWidget* header = ClientOf(control->GetSafeHwnd());
  QPoint at(second.CenterPoint().x, second.CenterPoint().y);
  // The header may have no child at that point, in which case the header itself takes the mouse.
  QWidget* widget = header->childAt(at) ? header->childAt(at) : header;
  at = widget->mapFrom(header, at);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
  // Exactly one column click, naming column 1.
  ASSERT_EQ(Heard(LVN_COLUMNCLICK), 1);
  EXPECT_EQ(owner.heard.back().subItem, 1);
}

TEST_F(Lists, OwnerDrawnRowsAndHeaderItemsAreDrawnByTheParent) {
  // The rows are then drawn by the owner through WM_DRAWITEM.
  list.ModifyStyle(0, LVS_OWNERDRAWFIXED);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"row");
  // HDI_FORMAT sets the whole fmt, so item 0 becomes owner drawn.
  HDITEMW item {HDI_FORMAT, 0, nullptr, nullptr, 0, HDF_OWNERDRAW, 0, 0, 0};
  list.GetHeaderCtrl()->SetItem(0, &item);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // A row far wider than the list is drawn as far as the list shows it: its owner draws only the
  // columns in that part.
  list.SetColumnWidth(0, 20000);
  // QWidget::grab paints the widget into a pixmap at once, so the owner's drawings are recorded
  // before the next line.
  ClientOf(list.GetSafeHwnd())->grab();
  ClientOf(list.GetHeaderCtrl()->GetSafeHwnd())->grab();
  ASSERT_GE(owner.drawn.size(), 3u);
  CRect client;
  list.GetClientRect(&client);
  // Even with column 0 20000 px wide, each drawn rectangle fits within the client width.
  for (const auto& d : owner.drawn) EXPECT_LE(CRect(d.rcItem).Width(), client.Width()) << "row " << d.itemID;
  // Keeps the last drawing of row 1.
  const DRAWITEMSTRUCT* second = nullptr;
  for (const auto& d : owner.drawn)
    if (d.itemID == 1) second = &d;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->CtlType, static_cast<UINT>(ODT_LISTVIEW));
  EXPECT_TRUE(second->itemState & ODS_SELECTED);
  CRect bounds;
  ASSERT_TRUE(list.GetItemRect(1, &bounds, LVIR_BOUNDS));
  EXPECT_EQ(CRect(second->rcItem).top, bounds.top) << "the row is drawn where the list has it";
  EXPECT_GE(owner.drawnHeaders.size(), 1u);
}

TEST_F(Lists, OwnerDrawnRowsAreDrawnInTheListsFont) {
  list.ModifyStyle(0, LVS_OWNERDRAWFIXED);
  list.InsertItem(0, u"row");
  ClientOf(list.GetSafeHwnd())->grab();
  ASSERT_FALSE(owner.rowFonts.empty());
  // A list given no font draws with the stock GUI font selected.
  EXPECT_EQ(owner.rowFonts.back(), GetStockObject(DEFAULT_GUI_FONT)) << "a list without a font of its own";
  CFont font;
  // CreatePointFont takes tenths of a point, so this is 14 point.
  ASSERT_TRUE(font.CreatePointFont(140, u"Liberation Serif"));
  list.SetFont(&font);
  // Cleared, so back() comes from the repaint in the new font.
  owner.rowFonts.clear();
  ClientOf(list.GetSafeHwnd())->grab();
  ASSERT_FALSE(owner.rowFonts.empty());
  EXPECT_EQ(owner.rowFonts.back(), font.GetSafeHandle()) << "the font it was given";
}

// The parent draws an owner-drawn header item as the header draws the others: in the font the
// header shows, which is the list's.
TEST_F(Lists, OwnerDrawnHeaderItemsAreDrawnInTheHeadersFont) {
  HDITEMW item {HDI_FORMAT, 0, nullptr, nullptr, 0, HDF_OWNERDRAW, 0, 0, 0};
  list.GetHeaderCtrl()->SetItem(0, &item);
  // Paints the header and returns the font of the last header item drawn, or null if none was
  // drawn.
  const auto drawnIn = [&] {
    owner.headerFonts.clear();
    ClientOf(list.GetHeaderCtrl()->GetSafeHwnd())->grab();
    return owner.headerFonts.empty() ? nullptr : owner.headerFonts.back();
  };
  EXPECT_EQ(drawnIn(), GetStockObject(DEFAULT_GUI_FONT)) << "a list without a font of its own";
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(140, u"Liberation Serif"));
  list.SetFont(&font);
  EXPECT_EQ(drawnIn(), font.GetSafeHandle()) << "the list's font";
}

TEST_F(Lists, APressedOwnerDrawnHeaderItemIsDrawnSelected) {
  CHeaderCtrl* control = list.GetHeaderCtrl();
  HDITEMW item {HDI_FORMAT, 0, nullptr, nullptr, 0, HDF_OWNERDRAW, 0, 0, 0};
  // Item 1, the column that the press below falls on.
  control->SetItem(1, &item);
  CRect second;
  ASSERT_TRUE(control->GetItemRect(1, &second));
  QWidget* header = ClientOf(control->GetSafeHwnd());
  QWidget* widget = header->childAt(QPoint(second.CenterPoint().x, second.CenterPoint().y));
  if (!widget) widget = header;
  QPoint at = widget->mapFrom(header, QPoint(second.CenterPoint().x, second.CenterPoint().y));
  // Paints the header and returns the state of item 1's drawing. It returns UINT max if the item
  // was not drawn, so a missing drawing fails every comparison.
  auto state = [&] {
    owner.drawnHeaders.clear();
    header->grab();
    for (const auto& d : owner.drawnHeaders)
      if (d.itemID == 1) return d.itemState;
    return static_cast<UINT>(-1);
  };
  // Unpressed, the state is 0.
  EXPECT_EQ(state(), 0u);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  EXPECT_EQ(state(), static_cast<UINT>(ODS_SELECTED)) << "the item held down is drawn pressed";
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
  // The release clears the pressed state.
  EXPECT_EQ(state(), 0u);
}

TEST_F(Lists, CheckBoxesAreTheStateImage) {
  // Check boxes are an extended style, set here together with full-row selection.
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  list.InsertItem(0, u"a");
  list.InsertItem(1, u"b");
  EXPECT_FALSE(list.GetCheck(0));
  // SetCheck's check flag is left at its default.
  list.SetCheck(1);
  EXPECT_TRUE(list.GetCheck(1));
  // Checking row 1 leaves row 0 unchecked.
  EXPECT_FALSE(list.GetCheck(0));
}

// A bitmap on the right of a title follows the title, which keeps its room: only an item too narrow
// for both cuts the title short, and the bitmap still shows whole.
TEST_F(Lists, AHeaderItemShowsItsBitmapBesideItsTitleUntilTheFormatDropsIt) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  CBitmap arrow;
  CDC memory;
  // A 7x7 bitmap compatible with the screen is filled solid red through a memory DC, then
  // deselected, so only the header uses it afterwards.
  memory.CreateCompatibleDC(nullptr);
  HDC screen = ::GetDC(nullptr);
  arrow.Attach(::CreateCompatibleBitmap(screen, 7, 7));
  ::ReleaseDC(nullptr, screen);
  CBitmap* old = memory.SelectObject(&arrow);
  memory.FillSolidRect(0, 0, 7, 7, RGB(255, 0, 0));
  memory.SelectObject(old);
  // Reads the current format first, so the alignment bits stay when the bitmap flags are added.
  HDITEMW item {HDI_FORMAT, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
  header->GetItem(0, &item);
  item.mask = HDI_FORMAT | HDI_BITMAP;
  item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
  item.hbm = static_cast<HBITMAP>(arrow.GetSafeHandle());
  header->SetItem(0, &item);
  CRect first;
  ASSERT_TRUE(header->GetItemRect(0, &first));
  // Returns the x positions, along item 0's vertical middle, whose pixel is exactly red. The whole
  // bitmap gives 7.
  auto redColumns = [&] {
    QImage shown = ClientOf(header->GetSafeHwnd())->grab().toImage();
    std::vector<int> columns;
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, first.CenterPoint().y) == QColor(255, 0, 0)) columns.push_back(x);
    return columns;
  };
  // The width of the title "Batch" in the header's font.
  const int title = QFontMetrics(ClientOf(header->GetSafeHwnd())->font()).horizontalAdvance(QStringLiteral("Batch"));
  std::vector<int> red = redColumns();
  ASSERT_EQ(red.size(), 7u) << "the bitmap, once";
  EXPECT_GT(red.front(), first.left + title) << "after the title";
  EXPECT_LT(red.front(), first.left + title + 20) << "beside it, not at the far end of a wide item";
  // Ten pixels more than the title, too narrow for the title and the bitmap together.
  list.SetColumnWidth(0, title + 10);
  ASSERT_TRUE(header->GetItemRect(0, &first));
  red = redColumns();
  ASSERT_EQ(red.size(), 7u) << "in an item too narrow for both the bitmap shows whole";
  EXPECT_LT(red.back(), first.right);
  // The bitmap handle is read back as it was set.
  HDITEMW read {HDI_FORMAT | HDI_BITMAP, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
  header->GetItem(0, &read);
  EXPECT_EQ(read.hbm, item.hbm);
  // Only HDF_BITMAP is cleared; the format alone is written.
  read.mask = HDI_FORMAT;
  read.fmt &= ~HDF_BITMAP;
  header->SetItem(0, &read);
  EXPECT_TRUE(redColumns().empty()) << "without HDF_BITMAP no bitmap shows";
}

}  // namespace

namespace {

// A column fitted to its texts shows every row's text and, where asked, its title whole: a double
// click on the divider at its right fits it with the title, as LVSCW_AUTOSIZE_USEHEADER does;
// LVSCW_AUTOSIZE fits the rows alone.
TEST_F(Lists, AColumnFitsItsTextsByADividerDoubleClickOrAFittingWidth) {
  // The widest of column 1's three texts.
  const std::u16string widest = u"a rather long text of a row";
  for (const char16_t* text : {u"short", widest.c_str(), u"mid length"}) {
    const int row = list.InsertItem(list.GetItemCount(), u"x");
    list.SetItemText(row, 1, text);
  }
  // Starts at 40 px, with a title wider than its "tiny" rows.
  list.InsertColumn(2, u"A title longer than any of its rows", LVCFMT_LEFT, 40);
  for (int row = 0; row < 3; ++row) list.SetItemText(row, 2, u"tiny");
  // The list's font measures the texts the fits are compared with.
  const QFontMetrics metrics(ClientOf(list.GetSafeHwnd())->font());
  const int widestRow = metrics.horizontalAdvance(QString::fromStdU16String(widest));
  const int title = metrics.horizontalAdvance(QStringLiteral("A title longer than any of its rows"));
  const int tiny = metrics.horizontalAdvance(QStringLiteral("tiny"));
  // A fit, and the range [atLeast, below) its width must fall in.
  struct Case {
    const char* what;
    int column;
    std::function<void()> fit;
    int atLeast, below;
  };
  auto* header = qobject_cast<QHeaderView*>(ClientOf(list.GetHeaderCtrl()->GetSafeHwnd()));
  ASSERT_NE(header, nullptr);
  // A double click on the section's last pixel, which lies on the divider at its right.
  // sectionViewportPosition takes any scrolling into account.
  const auto divider = [&](int column) {
    return [&, column] {
      const int x = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
      QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    };
  };
  // Traced: AUTOSIZE on column 2 fits "tiny", staying below the title's width. USEHEADER and the
  // divider double click both reach at least the title's width.
  const Case cases[] = {
      {"the rows, by LVSCW_AUTOSIZE", 1, [&] { list.SetColumnWidth(1, LVSCW_AUTOSIZE); }, widestRow, widestRow + 40},
      {"the rows without the title, by LVSCW_AUTOSIZE", 2, [&] { list.SetColumnWidth(2, LVSCW_AUTOSIZE); }, tiny, title},
      {"the title too, by LVSCW_AUTOSIZE_USEHEADER", 2, [&] { list.SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER); }, title, 10000},
      {"a double click on the divider", 1, divider(1), widestRow, widestRow + 40},
      {"a double click on the divider of a long title", 2, divider(2), title, title + 40},
  };
  // Each case starts from 30 px, so every fit has to widen the column. The record is cleared each
  // time, so the final count concerns the last case, a divider double click.
  for (const Case& c : cases) {
    list.SetColumnWidth(c.column, 30);
    owner.heard.clear();
    c.fit();
    Pump(10);
    EXPECT_GE(list.GetColumnWidth(c.column), c.atLeast) << c.what;
    EXPECT_LT(list.GetColumnWidth(c.column), c.below) << c.what;
    // The header's section shows the same width the list reports.
    EXPECT_EQ(header->sectionSize(c.column), list.GetColumnWidth(c.column)) << c.what << ": the header follows";
  }
  EXPECT_EQ(Heard(HDN_DIVIDERDBLCLICKW), 1) << "the parent hears of the double click too";
}

}  // namespace
