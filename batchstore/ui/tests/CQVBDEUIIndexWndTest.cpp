// The index grid: which catalogs and fields become rows, the value cell of each field type, values
// and error marks after a refresh, the text editor behind TextEx cells, and finding rows by field.

#include "batchstore/ui/CQVBDEUIIndexWnd.h"

#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "framework/grids/CDPXPropertyGridButtonItem.h"
#include "framework/grids/CDPXPropertyGridComboItem.h"
#include "framework/grids/CDPXPropertyGridEditItem.h"
#include "framework/grids/CDPXPropertyGridPane.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"

#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Builds a real index window in a shown popup and checks it from the outside. AddFields turns
// specs into field lists that become catalogs, Shown flattens the resulting grid into a string of
// category and field rows, and RowOf reaches single rows through the window's field-to-row map.
// Value lists then feed a refresh that fills value cells and sets error icons, which are read both
// as icons and as pixels grabbed from the pane. The editor behind button cells is a dialog, so
// WithEditor answers it from timers while the click that opens it is still running.
std::string U8(const CString& text) { return text.ToUtf8(); }

// Field settings for AddFields; the defaults give a visible, editable text field with no mask and
// no list items.
struct FieldSpec {
  const char16_t* name;
  int type {CQVJDEIndexFieldItem::typeText};
  const char16_t* mask {u""};
  std::initializer_list<const char16_t*> items {};
  bool hidden {false};
  bool readOnly {false};
};

void AddFields(CQVJDEIndexFieldItemList& list, std::initializer_list<FieldSpec> fields) {
  for (const FieldSpec& spec : fields) {
    int index = -1;
    // Add appends a new field and reports its position through index, which these helpers ignore.
    auto* field = static_cast<CQVJDEIndexFieldItem*>(list.Add(index));
    ASSERT_NE(field, nullptr);
    field->SetName(spec.name);
    field->SetType(spec.type);
    field->SetInputMask(spec.mask);
    // Items go in the given order, which the combo checks below compare index by index.
    for (const char16_t* item : spec.items) field->AddListItem(item);
    field->SetHidden(spec.hidden);
    field->SetReadOnly(spec.readOnly);
  }
}

// The rows as "G:caption" for categories and "D:name" for field rows (header rows left out), with
// "!" after a row that carries an icon.
std::string Shown(CQVBDEUIIndexWnd& wnd) {
  std::string out;
  // Joins with single spaces, with none before the first entry.
  auto add = [&out](std::string text) { out += (out.empty() ? "" : " ") + text; };
  for (CDPXPropertyGridRow* category = wnd.GetRootRow()->GetFirstChild(); category;
       category = category->GetNextSibling()) {
    add("G:" + U8(category->GetText()) + (category->GetIcon() ? "!" : ""));
    for (CDPXPropertyGridRow* row = category->GetFirstChild(); row; row = row->GetNextSibling()) {
      // Header rows sit among a category's children; only data rows are field rows.
      if (row->GetType() != CDPXPropertyGridRow::kData) continue;
      CString name;
      row->GetCellText(0, name);
      add("D:" + U8(name) + (row->GetIcon() ? "!" : ""));
    }
  }
  return out;
}

// How many pixels of the icon cell of the row whose top is at pane y `top` differ from the window
// colour: the cell of an unmarked, unselected row is blank.
int MarkedPixels(CQVBDEUIIndexWnd& wnd, int top) {
  const QImage image = HostOf(wnd.GetPane()->GetSafeHwnd())->grab().toImage();
  // Compares against the system window colour, so the count does not depend on the colour scheme
  // in use.
  const COLORREF c = GetSysColor(COLOR_WINDOW);
  const QColor window(GetRValue(c), GetGValue(c), GetBValue(c));
  int marked = 0;
  for (int y = top; y < top + 17; ++y)
    for (int x = 16; x < 34; ++x) marked += image.pixelColor(x, y) != window;
  return marked;
}

// An index window in a shown popup window.
class IndexWnd : public ::testing::Test {
protected:
  void SetUp() override {
    // A 400 x 300 popup, of which the index window fills 380 x 280.
    ASSERT_TRUE(parent.CreateEx(0, u"AfxWnd", u"index", WS_POPUP | WS_VISIBLE, CRect(40, 40, 440, 340), nullptr, 0));
    wnd = std::make_unique<CQVBDEUIIndexWnd>();
    // The column heads are set before Create, which then shows them as the grid's column titles.
    wnd->SetColumnHead_FieldName(u"Field", FALSE);
    wnd->SetColumnHead_FieldValue(u"Value", FALSE);
    ASSERT_TRUE(wnd->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 280), &parent, 5));
    Pump(10);
  }
  void TearDown() override {
    wnd.reset();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  CDPXPropertyGridRow* RowOf(int catalog, CQVJDEIndexFieldItemList& list, LPCWSTR name) {
    CDPXPropertyGridRow* row = nullptr;
    // Null when the map has no row for that catalog, list and name.
    return wnd->FieldItem_Row(catalog, &list, name, row) ? row : nullptr;
  }
  CString CellText(CDPXPropertyGridRow* row) {
    CString text;
    // Column 1 is the value column.
    if (row) row->GetCellText(1, text);
    return text;
  }

  CWnd parent;
  std::unique_ptr<CQVBDEUIIndexWnd> wnd;
};

TEST_F(IndexWnd, TakesItsColumnsFromTheHeadsAndTheRectangle) {
  // A second Create on a live window fails and leaves the first window in place.
  EXPECT_FALSE(wnd->Create(WS_CHILD, CRect(0, 0, 100, 100), &parent, 6)) << "the window exists";
  EXPECT_EQ(wnd->GetGridStyle(), 0x7Au);
  ASSERT_EQ(wnd->GetColumnCount(), 2);
  EXPECT_EQ(U8(wnd->GetColumnTitle(0)), "Field");
  EXPECT_EQ(U8(wnd->GetColumnTitle(1)), "Value");
  // The first divider sits 100 pixels to the right of the content's left edge.
  EXPECT_EQ(wnd->GetDividers()[0], wnd->GetContentLeft() + 100);
}

TEST_F(IndexWnd, ShowsACategoryPerNamedCatalogWithFieldsAndARowPerVisibleField) {
  CQVJDEIndexFieldItemList batch, document, unnamed;
  AddFields(batch, {{u"Customer"}, {u"Secret", 1, u"", {}, true}, {u"Date", CQVJDEIndexFieldItem::typeTime}});
  AddFields(document, {{u"Notes", CQVJDEIndexFieldItem::typeTextEx}});
  AddFields(unnamed, {{u"Lost"}});
  // A catalog without a field list yields no category, and neither does one without a name
  // (catalog 2). The hidden field Secret gets no row. Only the last call passes TRUE, and the grid
  // then holds the rows of every catalog set so far.
  EXPECT_TRUE(wnd->SetCatalog(0, u"No fields", nullptr, FALSE));
  EXPECT_TRUE(wnd->SetCatalog(1, u"Batch", &batch, FALSE));
  EXPECT_TRUE(wnd->SetCatalog(2, u"", &unnamed, FALSE));
  EXPECT_TRUE(wnd->SetCatalog(3, u"Document", &document, TRUE));
  EXPECT_EQ(Shown(*wnd), "G:Batch D:Customer D:Date G:Document D:Notes");
  // Catalog numbers 0 to 3 are valid here; -1 and 4 are refused without touching the grid.
  for (int bad : {-1, 4}) {
    EXPECT_FALSE(wnd->SetCatalog(bad, u"Out", &batch, TRUE)) << bad;
    EXPECT_FALSE(wnd->SetCatalogData(bad, nullptr, TRUE)) << bad;
  }
  EXPECT_EQ(Shown(*wnd), "G:Batch D:Customer D:Date G:Document D:Notes");

  // A field of no known type fails the whole build: no half-built grid stays.
  AddFields(document, {{u"Broken", 9}});
  // Type 9 matches no field type, so Refresh drops every row and the row map with them.
  wnd->Refresh();
  EXPECT_EQ(Shown(*wnd), "");
  EXPECT_EQ(RowOf(1, batch, u"Customer"), nullptr) << "the map went with the rows";
}

TEST_F(IndexWnd, GivesEachFieldTypeItsValueCell) {
  enum Kind { kEdit, kButton, kDropDown, kDropList };
  struct Case {
    const char* what;
    FieldSpec field;
    Kind kind;
    int items;
    bool readOnly;
    UINT limit;  // of edit cells
  } cases[] = {
      {"Text", {u"A"}, kEdit, 0, false, 0x7FFFFFFE},
      {"read-only Text", {u"B", 1, u"", {}, false, true}, kEdit, 0, true, 0x7FFFFFFE},
      {"Text of five digits", {u"C", 1, u"99999"}, kEdit, 0, false, 5},
      {"Time", {u"D", CQVJDEIndexFieldItem::typeTime, u"T<yyyyMMdd>"}, kEdit, 0, false, 8},
      {"TextEx", {u"E", CQVJDEIndexFieldItem::typeTextEx}, kButton, 0, true, 0},
      {"List", {u"F", CQVJDEIndexFieldItem::typeList, u"", {u"red", u"green"}}, kDropList, 2, false, 0},
      {"List without items", {u"G", CQVJDEIndexFieldItem::typeList}, kDropList, 0, false, 0},
      {"read-only List", {u"H", CQVJDEIndexFieldItem::typeList, u"", {u"x"}, false, true}, kDropList, 1, true, 0},
      {"Text with items", {u"I", 1, u"", {u"one", u"two", u"three"}}, kDropDown, 3, false, 0},
      {"API with items", {u"J", CQVJDEIndexFieldItem::typeAPI, u"", {u"a"}}, kDropDown, 1, false, 0},
      {"API", {u"K", CQVJDEIndexFieldItem::typeAPI}, kEdit, 0, false, 0x7FFFFFFE},
  };
  // Each case rebuilds catalog 0 with a single field, so that field's row is the only one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQVJDEIndexFieldItemList fields;
    AddFields(fields, {c.field});
    ASSERT_TRUE(wnd->SetCatalog(0, u"Fields", &fields, TRUE));
    CDPXPropertyGridRow* row = RowOf(0, fields, c.field.name);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetItemCount(), 2);
    CDPXPropertyGridItem* name = row->GetItem(0);
    EXPECT_EQ(name->GetType(), CDPXPropertyGridItem::kTypeEdit);
    EXPECT_TRUE(name->IsReadOnly());
    CDPXPropertyGridItem* value = row->GetItem(1);
    // Only the read-only settings and TextEx give a read-only value cell.
    EXPECT_EQ(value->IsReadOnly() != 0, c.readOnly);
    switch (c.kind) {
    case kEdit: {
      auto* edit = dynamic_cast<CDPXPropertyGridEditItem*>(value);
      ASSERT_NE(edit, nullptr);
      // An unmasked edit takes 0x7FFFFFFE characters, while a mask limits it to as many characters
      // as the mask admits: 5 for 99999 and 8 for T<yyyyMMdd>.
      EXPECT_EQ(edit->GetLimitText(), c.limit);
      break;
    }
    case kButton: {
      auto* button = dynamic_cast<CDPXPropertyGridButtonItem*>(value);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->GetStyle() & ES_READONLY) << "typing into the cell is not the way in";
      break;
    }
    case kDropDown:
    case kDropList: {
      auto* combo = dynamic_cast<CDPXPropertyGridComboItem*>(value);
      ASSERT_NE(combo, nullptr);
      // Items turn a Text or API field into an editable drop-down, while a List field is always a
      // drop list, even with no items.
      EXPECT_EQ(combo->IsEditable() != 0, c.kind == kDropDown);
      EXPECT_EQ(combo->GetCount(), c.items);
      for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        EXPECT_EQ(text, *(c.field.items.begin() + i));
      }
      break;
    }
    }
  }
}

TEST_F(IndexWnd, ALimitedTextCellTakesNoMoreCharactersThanTheMaskAdmits) {
  CQVJDEIndexFieldItemList fields;
  AddFields(fields, {{u"Zip", 1, u"99999"}, {u"Free"}});
  ASSERT_TRUE(wnd->SetCatalog(0, u"Address", &fields, TRUE));
  for (const char16_t* name : {u"Zip", u"Free"}) {
    SCOPED_TRACE(U8(name));
    CDPXPropertyGridRow* row = RowOf(0, fields, name);
    ASSERT_NE(row, nullptr);
    // Opens the value cell's editor; after the pump, the typed keys go to it.
    ASSERT_NE(row->BeginEditCell(1), nullptr);
    Pump(10);
    TypeText(QStringLiteral("123456"));
    row->GetItem(1)->StopEdit();
    // Zip's mask drops the sixth digit, and Free takes all six.
    EXPECT_EQ(U8(CellText(row)), CString(name) == u"Zip" ? "12345" : "123456");
  }
}

TEST_F(IndexWnd, RefreshShowsTheValuesAndMarksThoseTheirFieldsRefuse) {
  CQVJDEIndexFieldItemList fields;
  AddFields(fields, {{u"Zip", 1, u"99999"},
                     {u"Colour", CQVJDEIndexFieldItem::typeList, u"z<1,10>", {u"red", u"green"}},
                     {u"Size", 1, u"Z<1,2>", {u"S", u"M"}},
                     {u"Notes", CQVJDEIndexFieldItem::typeTextEx, u"99"},
                     {u"Empty"}});
  CQVBDEIndexItemList values;
  values.SetIndex(u"Zip", u"12a45", CQVBDEIndexItem::sourceOCR, 4000);
  values.SetIndex(u"Colour", u"blue", CQVBDEIndexItem::sourceManual, 10000);
  values.SetIndex(u"Size", u"XL", CQVBDEIndexItem::sourceManual, 10000);
  values.SetIndex(u"Notes", u"line one\r\nline two", CQVBDEIndexItem::sourceManual, 10000);
  ASSERT_TRUE(wnd->SetCatalog(0, u"Goods", &fields, TRUE));
  EXPECT_EQ(Shown(*wnd), "G:Goods D:Zip D:Colour D:Size D:Notes D:Empty") << "no marks before there are values";

  ASSERT_TRUE(wnd->SetCatalogData(0, &values, TRUE));
  // Zip fails its 99999 mask on the letter a, and Colour's blue is not among its items, so both
  // are marked; Size keeps XL because an editable list also takes free text.
  EXPECT_EQ(Shown(*wnd), "G:Goods D:Zip! D:Colour! D:Size D:Notes D:Empty!")
      << "a refused mask or list entry is marked, and a text without a mask takes nothing; TextEx never is";
  EXPECT_EQ(RowOf(0, fields, u"Zip")->GetIcon(), LoadIconW(nullptr, IDI_HAND));
  EXPECT_EQ(U8(CellText(RowOf(0, fields, u"Zip"))), "12a45");
  EXPECT_EQ(U8(CellText(RowOf(0, fields, u"Size"))), "XL") << "free text in an editable list";
  EXPECT_EQ(U8(CellText(RowOf(0, fields, u"Notes"))), "line one\r\nline two");
  const QString folder = QStringLiteral(QV_TEST_ARTIFACT_DIR);
  QDir().mkpath(folder);
  wnd->Redraw();
  Pump(20);
  // The grid picture is saved with the test artefacts.
  EXPECT_TRUE(HostOf(wnd->GetSafeHwnd())->grab().save(folder + QStringLiteral("/index-grid.png")));
  // Below the category (y 0) and the header row (18): Zip at 36, Colour 54, Size 72.
  EXPECT_GT(MarkedPixels(*wnd, 36), 20) << "Zip's error mark shows";
  EXPECT_GT(MarkedPixels(*wnd, 54), 20) << "Colour's error mark shows";
  // Size's row stays blank, so the counts above come from the icons and not from row drawing in
  // general.
  EXPECT_EQ(MarkedPixels(*wnd, 72), 0) << "Size has no mark";

  values.SetIndex(u"Zip", u"12345", CQVBDEIndexItem::sourceManual, 10000);
  values.SetIndex(u"Colour", u"green", CQVBDEIndexItem::sourceManual, 10000);
  // RefreshData rereads the values into the existing rows, and the marks follow the new values.
  wnd->RefreshData();
  EXPECT_EQ(Shown(*wnd), "G:Goods D:Zip D:Colour D:Size D:Notes D:Empty!");
  Pump(20);
  EXPECT_EQ(MarkedPixels(*wnd, 36), 0) << "a corrected value loses its mark";
  EXPECT_EQ(U8(CellText(RowOf(0, fields, u"Colour"))), "green");

  // A null value list empties the value cells and checks every field except the TextEx one against
  // an empty value.
  ASSERT_TRUE(wnd->SetCatalogData(0, nullptr, TRUE));
  EXPECT_EQ(U8(CellText(RowOf(0, fields, u"Zip"))), "") << "no value list, no values";
  EXPECT_EQ(Shown(*wnd), "G:Goods D:Zip! D:Colour! D:Size! D:Notes D:Empty!")
      << "a missing value is checked as an empty one";
}

// Runs `click` while a watcher ends the text editor it opens: `edit` acts on the editor's window.
// Whether an editor showed.
bool WithEditor(const std::function<void()>& click, const std::function<void(HWND)>& edit) {
  // seen makes the watcher act only once, even though it keeps firing.
  bool seen = false;
  QTimer watcher;
  // The timers fire while click is still running, which is how the editor gets answered before
  // click returns.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    HWND dialog = ShownDialog();
    if (!dialog || seen) return;
    seen = true;
    edit(dialog);
  });
  watcher.start(10);
  QTimer guard;
  guard.setSingleShot(true);
  // A single-shot guard cancels any dialog still shown after five seconds, so an editor that the
  // watcher misses cannot hang the test.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (HWND dialog = ShownDialog()) ::EndDialog(dialog, IDCANCEL);
  });
  guard.start(5000);
  click();
  // Both timers are destroyed on return, so neither outlives the click.
  return seen;
}

void Answer(HWND dialog, LPCWSTR typed, int button) {
  // Control 1027 holds the editor's text; a null typed leaves that text as it was.
  if (typed) SetDlgItemTextW(dialog, 1027, typed);
  // The button press arrives as a BN_CLICKED command, as if the button were clicked.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

TEST_F(IndexWnd, TheButtonOfALongTextEditsItInTheTextEditor) {
  CQVJDEIndexFieldItemList fields;
  AddFields(fields, {{u"Notes", CQVJDEIndexFieldItem::typeTextEx},
                     {u"Memo", CQVJDEIndexFieldItem::typeTextEx, u"", {}, false, true}});
  CQVBDEIndexItemList values;
  values.SetIndex(u"Notes", u"old", CQVBDEIndexItem::sourceOCR, 2500);
  values.SetIndex(u"Memo", u"fixed", CQVBDEIndexItem::sourceSystem, 5000);
  ASSERT_TRUE(wnd->SetCatalog(0, u"Letter", &fields, TRUE));
  ASSERT_TRUE(wnd->SetCatalogData(0, &values, TRUE));

  struct Case {
    const char* what;
    const char16_t* field;
    const char16_t* typed;
    int button;
    const char* stored;
    int source, accuracy;
  } cases[] = {
      {"Cancel", u"Notes", u"dropped", IDCANCEL, "old", CQVBDEIndexItem::sourceOCR, 2500},
      {"OK", u"Notes", u"new\r\ntext", IDOK, "new\r\ntext", CQVBDEIndexItem::sourceManual, 10000},
      // Only shown, the value is no manual entry: where it came from stays.
      {"OK on a read-only field", u"Memo", nullptr, IDOK, "fixed", CQVBDEIndexItem::sourceSystem, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDPXPropertyGridRow* row = RowOf(0, fields, c.field);
    ASSERT_NE(row, nullptr);
    auto* cell = dynamic_cast<CDPXPropertyGridButtonItem*>(row->GetItem(1));
    ASSERT_NE(cell, nullptr);
    bool readOnly = false;
    EXPECT_TRUE(WithEditor([&] { cell->OnClickButton(); },
                           [&](HWND dialog) {
                             // Read while the editor is up: the text control is read-only exactly
                             // for the read-only field.
                             readOnly = (GetWindowLongW(GetDlgItem(dialog, 1027), GWL_STYLE) & ES_READONLY) != 0;
                             Answer(dialog, c.typed, c.button);
                           }));
    EXPECT_EQ(readOnly, c.typed == nullptr);
    CString value;
    int source = -1, accuracy = -1;
    // The value list itself is checked, not just the cell: OK stores the text as a manual entry at
    // accuracy 10000, and Cancel leaves value, source and accuracy as they were.
    ASSERT_TRUE(values.GetIndex(c.field, value, source, accuracy));
    EXPECT_EQ(U8(value), c.stored);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(accuracy, c.accuracy);
    EXPECT_EQ(U8(CellText(row)), c.stored);
  }

  // Without a value list there is nothing to edit: no editor, and the cell keeps its text.
  ASSERT_TRUE(wnd->SetCatalogData(0, nullptr, FALSE));
  CDPXPropertyGridRow* row = RowOf(0, fields, u"Notes");
  auto* cell = dynamic_cast<CDPXPropertyGridButtonItem*>(row->GetItem(1));
  EXPECT_FALSE(WithEditor([&] { cell->OnClickButton(); }, [](HWND dialog) { Answer(dialog, nullptr, IDCANCEL); }));
  // FALSE left the rows unrefreshed, so the cell still shows the last stored text.
  EXPECT_EQ(U8(CellText(row)), "new\r\ntext");
  CString text;
  // The direct call is refused as well.
  EXPECT_FALSE(wnd->OnClickButtonInEdit(row, text));
}

TEST_F(IndexWnd, TheEditorOpensOnlyForLongTextAndAPIFieldsOfMappedRows) {
  CQVJDEIndexFieldItemList fields;
  AddFields(fields, {{u"Plain"}, {u"Api", CQVJDEIndexFieldItem::typeAPI}});
  CQVBDEIndexItemList values;
  values.SetIndex(u"Api", u"v1", CQVBDEIndexItem::sourceOCR, 100);
  ASSERT_TRUE(wnd->SetCatalog(0, u"Fields", &fields, TRUE));
  ASSERT_TRUE(wnd->SetCatalogData(0, &values, TRUE));
  CString text;
  // A plain text row and a category row give no editor, and the call returns FALSE.
  EXPECT_FALSE(wnd->OnClickButtonInEdit(RowOf(0, fields, u"Plain"), text));
  EXPECT_FALSE(wnd->OnClickButtonInEdit(wnd->GetRootRow()->GetFirstChild(), text)) << "a category row";
  BOOL answer = FALSE;
  // For an API field the text confirmed with OK comes back through text, and the call returns
  // TRUE.
  EXPECT_TRUE(WithEditor([&] { answer = wnd->OnClickButtonInEdit(RowOf(0, fields, u"Api"), text); },
                         [](HWND dialog) { Answer(dialog, u"v2", IDOK); }));
  EXPECT_TRUE(answer);
  EXPECT_EQ(U8(text), "v2");
  // With null arguments the callback returns an empty string.
  EXPECT_EQ(CQVBDEUIIndexWnd::__CBClickButtonInEditProc(nullptr, nullptr, 0), CString());
}

TEST_F(IndexWnd, FindsFieldRowsThroughTheMapWhateverStandsBeforeThem) {
  CQVJDEIndexFieldItemList first, second;
  AddFields(first, {{u"A"}, {u"B"}});
  AddFields(second, {{u"Hidden", 1, u"", {}, true}, {u"Name"}, {u"City"}});
  CQVBDEIndexItemList values;
  // Catalog 0 has a list but no name, so it gets no category, and its fields get no rows.
  ASSERT_TRUE(wnd->SetCatalog(0, u"", &first, FALSE)) << "unused: no name";
  ASSERT_TRUE(wnd->SetCatalog(2, u"Second", &second, TRUE));
  ASSERT_TRUE(wnd->SetCatalogData(2, &values, FALSE));

  HICON mark = LoadIconW(nullptr, IDI_EXCLAMATION);
  // The field name is matched without regard to case, so city finds City.
  EXPECT_TRUE(wnd->SetFieldRowIcon(2, u"city", mark));
  EXPECT_EQ(Shown(*wnd), "G:Second D:Name D:City!");
  struct Refused {
    const char* what;
    int catalog;
    const char16_t* name;
  } refused[] = {
      {"catalog 4", 4, u"City"}, {"a catalog without fields", 1, u"City"}, {"a field not in the list", 2, u"Street"},
      {"a hidden field", 2, u"Hidden"}, {"an unused catalog", 0, u"A"},
  };
  // Each refused call leaves the rows and their icons unchanged.
  for (const Refused& r : refused) EXPECT_FALSE(wnd->SetFieldRowIcon(r.catalog, r.name, mark)) << r.what;
  EXPECT_EQ(Shown(*wnd), "G:Second D:Name D:City!");

  // The map lookup also ignores case.
  CDPXPropertyGridRow* city = RowOf(2, second, u"CITY");
  ASSERT_NE(city, nullptr);
  int catalog = -1;
  CQVJDEIndexFieldItemList* fieldList = nullptr;
  CQVBDEIndexItemList* valueList = nullptr;
  CQVJDEIndexFieldItem* field = nullptr;
  CString name;
  // Row_FieldItem reports the field's own spelling, City, not the spelling that was asked for.
  ASSERT_TRUE(wnd->Row_FieldItem(city, catalog, fieldList, name));
  EXPECT_EQ(catalog, 2);
  EXPECT_EQ(fieldList, &second);
  EXPECT_EQ(U8(name), "City");
  ASSERT_TRUE(wnd->Row_Item(city, fieldList, valueList, name));
  EXPECT_EQ(valueList, &values);
  ASSERT_TRUE(wnd->Row_Item(city, field, valueList, name));
  // The pointer is the list's third entry, because the hidden field still counts as index 0.
  EXPECT_EQ(field, second.GetField(2));

  CDPXPropertyGridRow* category = wnd->GetRootRow()->GetFirstChild();
  EXPECT_FALSE(wnd->Row_FieldItem(category, catalog, fieldList, name));
  // Icons go only on field rows; passing a null icon to a field row succeeds.
  EXPECT_FALSE(wnd->SetIcon(category, mark));
  EXPECT_TRUE(wnd->SetIcon(city, nullptr));
  // A row is found only for the list its catalog was set with.
  EXPECT_FALSE(wnd->FieldItem_Row(2, &first, u"A", city)) << "another list";
  ASSERT_TRUE(wnd->SetCatalogData(2, nullptr, FALSE));
  // Row_Item needs the catalog's value list.
  EXPECT_FALSE(wnd->Row_Item(RowOf(2, second, u"Name"), fieldList, valueList, name)) << "no value list";
  ASSERT_TRUE(wnd->SetCatalogData(2, &values, FALSE));
  second.Delete(2);
  // Once the field is deleted from the list, Row_Item fails for its name.
  EXPECT_FALSE(wnd->Row_Item(RowOf(2, second, u"City"), field, valueList, name)) << "the field went";
}

}  // namespace
