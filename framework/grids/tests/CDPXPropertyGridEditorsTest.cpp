// The grid's in-place editors: opening each kind over its cell, typing, committing with Enter, a
// chosen entry or the button, Esc giving the old value back, one end per edit however the editor
// loses the focus, free texts in editable and drop-down lists, read-only and password cells, and
// a row deleted while its editor has the focus.

#include "framework/grids/CDPXPropertyGridButtonItem.h"
#include "framework/grids/CDPXPropertyGridComboItem.h"
#include "framework/grids/CDPXPropertyGridEditItem.h"
#include "framework/grids/CDPXPropertyGridPane.h"
#include "framework/grids/tests/GridTestSupport.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Grid = CDPXPropertyGrid;

// Shared with FromButton: the button test sets the text and zeroes the call count before it
// clicks, so the count shows how often the owner was asked.
CString g_buttonText;
int g_buttonCalls = 0;
// The owner's answer is the stored text with the row's user value appended. With "chosen" and the
// value 7 given to SetCallback, the cell receives "chosen7".
CString FromButton(CDPXPropertyGridRow*, CDPXPropertyGridButtonItem*, LPARAM user) {
  ++g_buttonCalls;
  CString text = g_buttonText;
  text.AppendFormat(u"%d", static_cast<int>(user));
  return text;
}

// One group with rows of a name cell and a value cell of the kind under test; columns divide at 116.
class Editors : public ::testing::Test {
protected:
  // The grid is made with style 0, so there is no header row and no placeholder. The group is the
  // first displayed row at content y 0..17, and each row added below it follows at 18-pixel steps.
  void SetUp() override {
    ASSERT_TRUE(f.Make(0));
    group = f.grid->InsertRow(new CDPXPropertyGridRow);
    group->SetText(u"Index");
  }
  template <class Cell>
  Cell* AddRow(LPCWSTR name, Cell* value) {
    auto* row = new CDPXPropertyGridRow;
    f.grid->InsertRow(row, group);
    auto* nameCell = new CDPXPropertyGridEditItem;
    row->AddItem(nameCell);
    nameCell->SetText(name);
    nameCell->Create(CDPXPropertyGridEditItem::kReadOnlyText);
    row->AddItem(value);
    f.grid->ExpandAll();
    return value;
  }
  // Opens the value cell of the row `index` (0 the first data row) with a click.
  void ClickValue(int index) {
    // The row's centre in pane coordinates, with 18-pixel rows. Index 0 is the second displayed
    // row, so its content y is 18 + 9 = 27. Index 1 gives 45. Subtracting the scroll position
    // turns a content y into a pane y.
    const int y = 18 * (index + 1) + 9 - f.grid->GetScrollPosition();
    // The press and the release are sent straight to the pane. Pump then runs what they posted,
    // such as the focus change to the editor.
    f.grid->GetPane()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, y));
    f.grid->GetPane()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, y));
    Pump(10);
  }
  void KeyTo(CWnd* wnd, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the Qt widget that hosts the window, since QTest delivers events to widgets.
    QTest::keyClick(ClientOf(wnd->GetSafeHwnd()), key, modifiers);
    Pump(5);
  }
  void Type(CWnd* wnd, const char* text) {
    QTest::keyClicks(ClientOf(wnd->GetSafeHwnd()), QString::fromUtf8(text));
    Pump(5);
  }
  int Count(int code) const {
    int n = 0;
    // Counts the notifications of one code that the parent heard since it was last cleared.
    for (const Heard& h : f.parent.heard) n += h.code == code;
    return n;
  }
  static CString TextOf(CDPXPropertyGridItem* cell) {
    CString text;
    cell->GetText(text);
    return text;
  }
  // Repaints synchronously before grabbing, so the image shows the grid's state at this point.
  QImage Shot() {
    CWnd* pane = f.grid->GetPane();
    pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return HostOf(pane->GetSafeHwnd())->grab().toImage();
  }

  GridFixture f;
  CDPXPropertyGridRow* group {};
};

TEST_F(Editors, ATextCellOpensOverItsCellAndEnterCommitsOnce) {
  auto* cell = AddRow(u"Name", new CDPXPropertyGridEditItem);
  cell->SetText(u"old");
  ASSERT_TRUE(cell->Create());
  f.parent.Clear();
  ClickValue(0);
  ASSERT_TRUE(cell->IsWindowVisible());
  EXPECT_EQ(CWnd::GetFocus(), cell);
  EXPECT_TRUE(cell->IsEditing());
  CRect at;
  cell->GetWindowRect(&at);
  f.grid->GetPane()->ScreenToClient(&at);
  // The editor's window is placed exactly on the cell's rectangle, two pixels right of the divider
  // at 116.
  EXPECT_EQ(at, cell->GetCellRect());
  EXPECT_EQ(at.left, 118);
  EXPECT_EQ(f.parent.heard.back(), (Heard {Grid::kNotifyEditBegun, cell->GetRow(), cell}));
  CString shown;
  cell->GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"old"));

  // Selects the whole text so that the typing replaces "old".
  cell->SetSel(0, -1);
  Type(cell, "new");
  KeyTo(cell, Qt::Key_Return);
  EXPECT_FALSE(cell->IsWindowVisible());
  EXPECT_EQ(TextOf(cell), CString(u"new"));
  EXPECT_TRUE(cell->IsModified());
  EXPECT_EQ(CWnd::GetFocus(), f.grid->GetPane());
  // Giving the pane the focus again must not send a second end-of-edit notification; the count
  // below checks that.
  f.grid->GetPane()->SetFocus();
  Pump(10);
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 1) << "Enter, then the focus leaving: one end";

  // Losing the focus alone ends an edit too; an unchanged text is no modification.
  cell->SetModified(FALSE);
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  // Moving the focus to the parent window, away from the editor, ends the edit with the text
  // unchanged.
  f.parent.SetFocus();
  Pump(10);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_FALSE(cell->IsModified());
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 2);
}

TEST_F(Editors, ReadOnlyCellsNeverOpenAndPasswordsPaintAsAsterisks) {
  auto* locked = AddRow(u"Locked", new CDPXPropertyGridEditItem);
  locked->SetText(u"secret");
  // A read-only text cell: the click below must not show its editor or send the edit-begun
  // notification.
  locked->Create(CDPXPropertyGridEditItem::kReadOnlyText);
  auto* password = AddRow(u"Password", new CDPXPropertyGridEditItem);
  password->SetText(u"abc");
  password->Create(CDPXPropertyGridEditItem::kPassword);
  auto* stars = AddRow(u"Stars", new CDPXPropertyGridEditItem);
  stars->SetText(u"***");
  stars->Create();
  f.parent.Clear();
  ClickValue(0);
  EXPECT_FALSE(locked->IsWindowVisible());
  EXPECT_FALSE(locked->IsEditing());
  EXPECT_EQ(Count(Grid::kNotifyEditBegun), 0);

  // With no current row, the two rows compared below differ only in the text they draw.
  f.grid->SetCurrentRow(nullptr);
  const QImage image = Shot();
  // The password row (y 36..53) shows exactly what the row of three asterisks (y 54..71) shows.
  for (int x = 118; x < 300; ++x) {
    for (int y = 1; y < 16; ++y) ASSERT_EQ(image.pixel(x, 36 + y), image.pixel(x, 54 + y)) << x << "," << y;
  }
  // The masking is only in the paint: the stored text stays "abc".
  EXPECT_EQ(TextOf(password), CString(u"abc"));
}

TEST_F(Editors, AMultiLineCellTakesCtrlEnterAsANewLine) {
  auto* cell = AddRow(u"Notes", new CDPXPropertyGridEditItem);
  ASSERT_TRUE(cell->Create(CDPXPropertyGridEditItem::kMultiLine));
  // A multi-line cell makes its row 75 pixels high instead of 18.
  EXPECT_EQ(cell->GetRow()->GetHeight(), 75);
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  Type(cell, "one");
  KeyTo(cell, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(cell->IsEditing()) << "Ctrl+Enter belongs to the text";
  Type(cell, "two");
  KeyTo(cell, Qt::Key_Return);
  EXPECT_FALSE(cell->IsEditing());
  CString text = TextOf(cell);
  // Carriage returns are dropped, so the check holds whether the editor stores a line break as CR
  // LF or as LF alone.
  text.Remove(u'\r');
  EXPECT_EQ(text, CString(u"one\ntwo"));
}

class ListCells : public Editors {
protected:
  // Each combo row lists Invoice, Letter and Order at indexes 0, 1 and 2.
  CDPXPropertyGridComboItem* Make(DWORD kind) {
    auto* cell = AddRow(u"Kind", new CDPXPropertyGridComboItem);
    EXPECT_TRUE(cell->Create(kind));
    for (LPCWSTR entry : {u"Invoice", u"Letter", u"Order"}) cell->AddString(entry);
    return cell;
  }
  // The Qt combobox behind the cell's window, so the test can choose an entry as a user would.
  QComboBox* Box(CDPXPropertyGridComboItem* cell) { return qobject_cast<QComboBox*>(ClientOf(cell->GetSafeHwnd())); }
  // GetValue of a combo cell points at a CDPXPropertyGridComboValue, read here for its index, text
  // and free-text flag.
  const CDPXPropertyGridComboValue& Value(CDPXPropertyGridComboItem* cell) {
    return *static_cast<const CDPXPropertyGridComboValue*>(cell->GetValue());
  }
};

TEST_F(ListCells, ChoosingAnEntryCommitsItAndEscapeKeepsTheOldValue) {
  CDPXPropertyGridComboItem* cell = Make(CBS_DROPDOWNLIST);
  // Index 1 with no text: the cell shows the entry's own text, "Letter".
  const CDPXPropertyGridComboValue letter {1, CString(), 0};
  cell->SetValue(&letter);
  EXPECT_EQ(TextOf(cell), CString(u"Letter"));
  f.parent.Clear();

  ClickValue(0);
  ASSERT_TRUE(cell->IsWindowVisible());
  // Opening a drop-down-list cell drops its list down, with the stored index selected.
  EXPECT_TRUE(cell->GetDroppedState()) << "the list drops down";
  EXPECT_EQ(cell->GetCurSel(), 1);
  EXPECT_EQ(Count(Grid::kNotifyEditBegun), 1);
  // The user picks "Order".
  QComboBox* box = Box(cell);
  ASSERT_NE(box, nullptr);
  box->setCurrentIndex(2);
  // setCurrentIndex alone is no choice; emitting activated is the user's pick, which commits and
  // closes the editor.
  emit box->activated(2);
  Pump(10);
  EXPECT_FALSE(cell->IsWindowVisible());
  EXPECT_EQ(TextOf(cell), CString(u"Order"));
  EXPECT_EQ(Value(cell).index, 2);
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 1);
  EXPECT_TRUE(cell->IsModified()) << "a chosen entry is a change, as a typed text is";
  cell->SetModified(FALSE);

  // Esc: the list goes back to the value it had.
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  // With the list closed, SetCurSel(0) only moves the selection. Esc must then put back the stored
  // index 2 and leave the cell unmodified.
  cell->ShowDropDown(FALSE);
  cell->SetCurSel(0);
  cell->SendMessage(WM_KEYUP, VK_ESCAPE, 0);
  Pump(10);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(TextOf(cell), CString(u"Order"));
  EXPECT_EQ(cell->GetCurSel(), 2);
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 2);
  EXPECT_FALSE(cell->IsModified()) << "the value it had is no change";

  // Ctrl with an arrow leaves the cell.
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  cell->ShowDropDown(FALSE);
  // Ctrl+Down ends the edit and gives the focus back to the pane instead of moving in the list.
  KeyTo(cell, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(CWnd::GetFocus(), f.grid->GetPane());
}

TEST_F(ListCells, FreeTextStaysInAnEditableComboAndEmptiesADropDownList) {
  struct Case {
    const char* what;
    DWORD kind;
    const char16_t* text;
    int index;
    const char16_t* stored;
    int freeText;
  } cases[] = {
    {"an entry, editable", CBS_DROPDOWN, u"Letter", 1, u"Letter", 0},
    {"free text, editable", CBS_DROPDOWN, u"Memo", -1, u"Memo", 1},
    {"an entry, list", CBS_DROPDOWNLIST, u"Order", 2, u"Order", 0},
    {"free text, list", CBS_DROPDOWNLIST, u"Memo", -1, u"", 0},
  };
  // Free text comes in with index -1 and freeText 1. An editable combo keeps a text that is no
  // entry as free text. A text that matches an entry becomes that entry's index, with freeText 0.
  // A drop-down list has no room for free text, so it is left with index -1 and an empty text.
  for (const Case& c : cases) {
    // Each case starts from a fresh group; deleting the old group takes its rows and cells with
    // it.
    f.grid->DeleteRow(group);
    group = f.grid->InsertRow(new CDPXPropertyGridRow);
    CDPXPropertyGridComboItem* cell = Make(c.kind);
    const CDPXPropertyGridComboValue before {0, CString(), 0};
    // An earlier value of index 0 makes sure the -1 in the expected results comes from the new
    // value and not from the start state.
    cell->SetValue(&before);
    const CDPXPropertyGridComboValue value {-1, CString(c.text), 1};
    cell->SetValue(&value);
    EXPECT_EQ(Value(cell).index, c.index) << c.what;
    EXPECT_EQ(Value(cell).text, CString(c.stored)) << c.what;
    EXPECT_EQ(Value(cell).freeText, c.freeText) << c.what;
    EXPECT_EQ(cell->GetCurSel(), c.index) << c.what << ": the list shows the stored value, none for no entry";
  }

  // Typed into an editable combo, ended with Enter.
  f.grid->DeleteRow(group);
  group = f.grid->InsertRow(new CDPXPropertyGridRow);
  CDPXPropertyGridComboItem* cell = Make(CBS_DROPDOWN);
  f.parent.Clear();
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  cell->ShowDropDown(FALSE);
  // In an editable combo the focus goes to the combo's own edit field and not to the cell's
  // window, so the text is typed into whatever has the focus.
  CWnd* field = CWnd::GetFocus();
  ASSERT_NE(field, nullptr);
  Type(field, "Receipt");
  KeyTo(field, Qt::Key_Return);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_EQ(TextOf(cell), CString(u"Receipt"));
  EXPECT_EQ(Value(cell).freeText, 1);
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 1);
}

TEST_F(Editors, TheButtonAsksTheOwnerForTheText) {
  auto* cell = AddRow(u"Folder", new CDPXPropertyGridButtonItem);
  ASSERT_TRUE(cell->Create());
  cell->SetText(u"typed");
  g_buttonText = u"chosen";
  g_buttonCalls = 0;
  // The user value 7 reaches FromButton as its LPARAM.
  cell->SetCallback(FromButton, 7);
  f.parent.Clear();
  ClickValue(0);
  ASSERT_TRUE(cell->IsEditing());
  EXPECT_EQ(Count(Grid::kNotifyEditBegun), 1);
  // A direct call in place of a press on the button. It must ask the owner once, take its text,
  // close the editor and report the end of the edit.
  cell->OnClickButton();
  Pump(10);
  EXPECT_EQ(g_buttonCalls, 1);
  EXPECT_EQ(TextOf(cell), CString(u"chosen7"));
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_FALSE(cell->IsWindowVisible());
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 1);
  EXPECT_TRUE(cell->IsModified()) << "the owner's text is a change";

  // Typing and Enter, as in a text cell: the keys go back to the rows.
  cell->SetModified(FALSE);
  ClickValue(0);
  cell->SetSel(0, -1);
  Type(cell, "by hand");
  KeyTo(cell, Qt::Key_Return);
  EXPECT_EQ(TextOf(cell), CString(u"by hand"));
  EXPECT_EQ(Count(Grid::kNotifyEditEnded), 2);
  EXPECT_TRUE(cell->IsModified());
  EXPECT_EQ(CWnd::GetFocus(), f.grid->GetPane());
}

TEST_F(Editors, EnterOpensNoEditorForARowHiddenInACollapsedGroup) {
  auto* cell = AddRow(u"Name", new CDPXPropertyGridEditItem);
  ASSERT_TRUE(cell->Create());
  ClickValue(0);
  // Enter commits and leaves the row current with the focus on the pane, so the Enter after the
  // collapse is handled by the pane itself.
  KeyTo(cell, Qt::Key_Return);
  ASSERT_EQ(f.grid->GetCurrentRow(), cell->GetRow());
  ASSERT_EQ(CWnd::GetFocus(), f.grid->GetPane());
  f.grid->CollapseAll();
  Pump(10);
  f.parent.Clear();
  // The row is still current but no longer displayed, so the pane's Enter must not open its
  // editor.
  KeyTo(f.grid->GetPane(), Qt::Key_Return);
  EXPECT_FALSE(cell->IsEditing());
  EXPECT_FALSE(cell->IsWindowVisible());
  EXPECT_EQ(Count(Grid::kNotifyEditBegun), 0);
}

TEST_F(Editors, AnEditorFollowsItsCellWhenTheRowsScroll) {
  // Thirty more rows make the content taller than the view, so it can scroll.
  for (int i = 0; i < 30; ++i) AddRow(u"Filler", new CDPXPropertyGridEditItem)->Create();
  // Displayed rows are the group, then the data rows. Index 2 is the second data row, the one
  // ClickValue(1) opens, at content y 36.
  auto* cell = static_cast<CDPXPropertyGridEditItem*>(f.grid->GetDisplayedRows()[2]->GetItem(1));
  ClickValue(1);
  ASSERT_TRUE(cell->IsEditing());
  // Scrolled by the program (the scroll bar and the wheel take the focus, which ends the edit).
  f.grid->GetPane()->ScrollTo(18);
  Pump(10);
  ASSERT_TRUE(cell->IsEditing());
  CRect at;
  cell->GetWindowRect(&at);
  f.grid->GetPane()->ScreenToClient(&at);
  // After scrolling by 18, the open editor has moved with its cell from pane y 36 to 18.
  EXPECT_EQ(at.top, 36 - 18);
}

// The cell factory the fixture calls for each new row. A cell AddItem refuses still belongs to the
// caller, so it is deleted here.
BOOL MakeEditCell(CDPXPropertyGridRow* row) {
  auto* cell = new CDPXPropertyGridEditItem;
  if (!row->AddItem(cell)) {
    delete cell;
    return FALSE;
  }
  return cell->Create();
}

TEST(EditorsInAList, TypingIntoThePlaceholderAddsARowAndDeletingAFocusedEditorStoresNothing) {
  GridFixture f;
  // An editable list with two columns, whose placeholder rows get their cells from MakeEditCell.
  ASSERT_TRUE(f.Make(CDPXPropertyGrid::kEditableList, 2, MakeEditCell));
  CDPXPropertyGridRow* group = f.grid->InsertRow(new CDPXPropertyGridRow);
  f.grid->ExpandAll();
  CWnd* pane = f.grid->GetPane();
  // Clicks the first column of the row at pane y `y`, types into whichever window then has the
  // focus (the opened editor) and returns that window.
  auto typeInto = [&](int y, const char* text) {
    pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
    pane->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, y));
    Pump(10);
    CWnd* editor = CWnd::GetFocus();
    QTest::keyClicks(ClientOf(editor->GetSafeHwnd()), QString::fromUtf8(text));
    Pump(5);
    return editor;
  };
  // y 27 is the placeholder under the group. Enter on its typed text turns it into the data row
  // "first", and a new placeholder follows.
  CWnd* editor = typeInto(27, "first");
  QTest::keyClick(ClientOf(editor->GetSafeHwnd()), Qt::Key_Return);
  Pump(10);
  EXPECT_EQ(Shown(*f.grid), "G: D:first P");

  // A click on a row below ends the edit of the new entry there: the new entry's successor moves
  // the rows below down, and the click still lands on the row that was under the pointer.
  CDPXPropertyGridRow* other = f.grid->InsertRow(new CDPXPropertyGridRow);
  f.grid->ExpandAll();
  ASSERT_EQ(Shown(*f.grid), "G: D:first P G: P");
  // Displayed: G, D:first, P, G, P. Index 4 is the second group's placeholder at y 72..89,
  // captured before the click at 18 * 4 + 9 = 81.
  CDPXPropertyGridRow* clicked = f.grid->GetDisplayedRows()[4];
  // y 45 is the first group's placeholder. Ending its edit inserts one more row above the clicked
  // one, yet the current row must be the row captured before the click.
  editor = typeInto(45, "second");
  pane->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 18 * 4 + 9));
  pane->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 18 * 4 + 9));
  Pump(10);
  EXPECT_EQ(Shown(*f.grid), "G: D:first D:second P G: P");
  EXPECT_EQ(f.grid->GetCurrentRow(), clicked);
  EXPECT_TRUE(clicked->GetItem(0)->IsEditing());
  f.grid->DeleteRow(other);
  Pump(10);

  // The new placeholder's editor has the focus and a typed text when its group goes.
  editor = typeInto(18 * 3 + 9, "third");
  ASSERT_TRUE(editor && editor->IsWindowVisible());
  f.parent.Clear();
  f.grid->DeleteRow(group);
  Pump(10);
  EXPECT_EQ(Shown(*f.grid), "");
  EXPECT_TRUE(f.parent.heard.empty()) << "no edit ended, no row inserted";
}

}  // namespace
