// Option lists: one table of operations run against a list box and against a combo box, which
// must give the same items, item data, selection and results; filling from script files and
// formats; windows of other kinds; combo box modes; the folder browser.

#include "framework/dialogs/CQVComboBox.h"
#include "framework/dialogs/CQVFolderBrowser.h"
#include "framework/dialogs/CQVListBox.h"

#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Converts a CString to UTF-8 for comparisons and failure messages.
std::string U8(const CString& text) { return text.ToUtf8(); }

// The public operations of either control, and what it shows.
class Host {
public:
  // One interface over both controls, so a single table of cases drives a list box and a combo box
  // alike.
  virtual ~Host() = default;
  virtual CWnd& Wnd() = 0;
  virtual BOOL BuildFromProfile(LPCWSTR path, LPCWSTR section, LPCWSTR format) = 0;
  virtual BOOL BuildFromArray(const int* values, int count, LPCWSTR format) = 0;
  virtual void RemoveOptions(BOOL negative, BOOL zero, BOOL positive) = 0;
  virtual BOOL SelectOption(int value) = 0;
  virtual BOOL GetSelectedOption(int& value) = 0;
  virtual BOOL ForceSelect(BOOL last) = 0;
  virtual BOOL ForceSelectEx(int index, BOOL last) = 0;
  virtual BOOL CanMoveFirst(int index) = 0;
  virtual BOOL CanMovePrev(int index) = 0;
  virtual BOOL CanMoveNext(int index) = 0;
  virtual BOOL CanMoveLast(int index) = 0;
  virtual BOOL MoveFirst(int& index) = 0;
  virtual BOOL MovePrev(int& index) = 0;
  virtual BOOL MoveNext(int& index) = 0;
  virtual BOOL MoveLast(int& index) = 0;
  virtual void Select(int index) = 0;
  virtual int Selected() = 0;
  // "text=data" for every item, in order.
  virtual std::vector<std::string> Items() = 0;
};

// The message IDs are template arguments because list and combo boxes read text, count, item data
// and selection through different messages (LB_ against CB_). Every operation is forwarded
// unchanged to the control's own member.
template <class Control, UINT kGetText, UINT kGetTextLen, UINT kCount, UINT kData, UINT kSetSel, UINT kGetSel>
class HostOf : public Host {
public:
  // Makes the control a visible child of the test's parent at (10, 10)-(200, 150) with ID 100, so
  // each host is a real window.
  HostOf(HWND parent, DWORD style) {
    EXPECT_TRUE(control.Create(style | WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 150), CWnd::FromHandle(parent), 100));
  }
  ~HostOf() override { control.DestroyWindow(); }
  CWnd& Wnd() override { return control; }
  BOOL BuildFromProfile(LPCWSTR path, LPCWSTR section, LPCWSTR format) override {
    return control.BuildFromProfile(path, section, format);
  }
  BOOL BuildFromArray(const int* values, int count, LPCWSTR format) override {
    return control.BuildFromArray(values, count, format);
  }
  void RemoveOptions(BOOL negative, BOOL zero, BOOL positive) override { control.RemoveOptions(negative, zero, positive); }
  BOOL SelectOption(int value) override { return control.SelectOption(value); }
  BOOL GetSelectedOption(int& value) override { return control.GetSelectedOption(value); }
  BOOL ForceSelect(BOOL last) override { return control.ForceSelect(last); }
  BOOL ForceSelectEx(int index, BOOL last) override { return control.ForceSelectEx(index, last); }
  BOOL CanMoveFirst(int index) override { return control.CanMoveFirst(index); }
  BOOL CanMovePrev(int index) override { return control.CanMovePrev(index); }
  BOOL CanMoveNext(int index) override { return control.CanMoveNext(index); }
  BOOL CanMoveLast(int index) override { return control.CanMoveLast(index); }
  BOOL MoveFirst(int& index) override { return control.MoveFirst(index); }
  BOOL MovePrev(int& index) override { return control.MovePrev(index); }
  BOOL MoveNext(int& index) override { return control.MoveNext(index); }
  BOOL MoveLast(int& index) override { return control.MoveLast(index); }
  void Select(int index) override { control.SendMessage(kSetSel, static_cast<WPARAM>(index)); }
  int Selected() override { return static_cast<int>(control.SendMessage(kGetSel)); }
  // For each index the length message sizes the buffer, the text message fills it and the data
  // message gives the item data. Each item is joined as "text=data", so one string comparison
  // checks both text and data.
  std::vector<std::string> Items() override {
    std::vector<std::string> items;
    const int count = static_cast<int>(control.SendMessage(kCount));
    for (int i = 0; i < count; ++i) {
      std::u16string text(static_cast<size_t>(control.SendMessage(kGetTextLen, static_cast<WPARAM>(i))), u'\0');
      control.SendMessage(kGetText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      const int data = static_cast<int>(control.SendMessage(kData, static_cast<WPARAM>(i)));
      items.push_back(CString(text.c_str()).ToUtf8() + "=" + std::to_string(data));
    }
    return items;
  }
  Control control;
};

using ListHost = HostOf<CQVListBox, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL, LB_GETCURSEL>;
using ComboHost =
    HostOf<CQVComboBox, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL, CB_GETCURSEL>;

using Items = std::vector<std::string>;
// Built from {1, 2, 3, 4, 5} with no format, so each text equals its value. Every kCases case
// starts from it.
const Items kFive {"1=1", "2=2", "3=3", "4=4", "5=5"};

// selectedBefore is applied with Select before run. run's int is compared with result; items and
// selectedAfter are checked afterwards.
struct Case {
  const char* what;
  int selectedBefore;                // -1: none
  std::function<int(Host&)> run;     // its result, and for moves the index written back (x 100)
  int result;
  Items items;
  int selectedAfter;
};

// Indices count from 0 and values from 1, so SelectOption(3) selects index 2, and a value no item
// has selects index 0 and still returns TRUE. ForceSelect and ForceSelectEx keep an existing
// selection; otherwise they pick the first or last item, and ForceSelectEx puts an index past the
// end on the last. In moves, an index of -1 means the selected item. The selection stays on its
// own item: moving index 1 last while index 3 is selected leaves it at 2, where item 4 now is.
const Case kCases[] = {
    {"select a value", -1, [](Host& h) { return h.SelectOption(3); }, TRUE, kFive, 2},
    {"select a value no item has", 3, [](Host& h) { return h.SelectOption(99); }, TRUE, kFive, 0},
    {"selected option without selection", -1, [](Host& h) { int v = 0; return h.GetSelectedOption(v); }, FALSE, kFive, -1},
    {"selected option", 3, [](Host& h) { int v = 0; return h.GetSelectedOption(v) ? v : -1; }, 4, kFive, 3},
    {"force the last", -1, [](Host& h) { return h.ForceSelect(TRUE); }, TRUE, kFive, 4},
    {"force the first", -1, [](Host& h) { return h.ForceSelect(FALSE); }, TRUE, kFive, 0},
    {"force keeps a selection", 2, [](Host& h) { return h.ForceSelect(TRUE); }, TRUE, kFive, 2},
    {"force beyond the end, none selected", -1, [](Host& h) { return h.ForceSelectEx(7, TRUE); }, TRUE, kFive, 4},
    {"force beyond the end keeps a selection", 2, [](Host& h) { return h.ForceSelectEx(7, TRUE); }, TRUE, kFive, 2},
    {"force an index in range", 2, [](Host& h) { return h.ForceSelectEx(1, TRUE); }, TRUE, kFive, 1},
    {"can move", -1,
     [](Host& h) {
       // Each query sets its own bit, so the expected 1 + 8 + 32 + 128 = 169 allows exactly Next
       // from 2, First from 3, Prev from 1 and Last from 3. Moves off either end, -1 with nothing
       // selected, and index 9 past the end are all refused.
       return h.CanMoveNext(2) * 1 + h.CanMoveNext(4) * 2 + h.CanMoveFirst(0) * 4 + h.CanMoveFirst(3) * 8 +
              h.CanMovePrev(0) * 16 + h.CanMovePrev(1) * 32 + h.CanMoveLast(4) * 64 + h.CanMoveLast(3) * 128 +
              h.CanMoveFirst(-1) * 256 + h.CanMoveNext(9) * 512;
     },
     1 + 8 + 32 + 128, kFive, -1},
    {"can move the selected item", 4, [](Host& h) { return h.CanMovePrev(-1) * 1 + h.CanMoveNext(-1) * 2; }, 1, kFive, 4},
    {"move next", -1, [](Host& h) { int i = 1; return h.MoveNext(i) * 100 + i; }, 102,
     {"1=1", "3=3", "2=2", "4=4", "5=5"}, -1},
    {"move the selected item first", 1, [](Host& h) { int i = -1; return h.MoveFirst(i) * 100 + i; }, 100,
     {"2=2", "1=1", "3=3", "4=4", "5=5"}, 0},
    {"move another item last: the selection stays on its item", 3,
     [](Host& h) { int i = 1; return h.MoveLast(i) * 100 + i; }, 104, {"1=1", "3=3", "4=4", "5=5", "2=2"}, 2},
    {"move another item back past the selected one", 2, [](Host& h) { int i = 4; return h.MoveFirst(i) * 100 + i; },
     100, {"5=5", "1=1", "2=2", "3=3", "4=4"}, 3},
    {"move previous", 0, [](Host& h) { int i = 3; return h.MovePrev(i) * 100 + i; }, 102,
     {"1=1", "2=2", "4=4", "3=3", "5=5"}, 0},
    {"move the selected item back", 4, [](Host& h) { int i = -1; return h.MovePrev(i) * 100 + i; }, 103,
     {"1=1", "2=2", "3=3", "5=5", "4=4"}, 3},
    {"move without selection", -1, [](Host& h) { int i = -1; return h.MoveFirst(i); }, FALSE, kFive, -1},
    {"move the last item next", -1, [](Host& h) { int i = 4; return h.MoveNext(i) * 100 + i; }, 4, kFive, -1},
    {"remove the zeros", -1,
     [](Host& h) {
       // The list is rebuilt with a negative, two zeros and two positives. Removing only zeros
       // leaves -1, 2 and 3 in their order. The lambda returns TRUE so that only the items and the
       // selection decide the case.
       const int values[] = {-1, 0, 2, 0, 3};
       h.BuildFromArray(values, 5, nullptr);
       h.RemoveOptions(FALSE, TRUE, FALSE);
       return TRUE;
     },
     TRUE, {"-1=-1", "2=2", "3=3"}, -1},
    {"remove the negatives and positives", -1,
     [](Host& h) {
       // The opposite flags leave both zeros, so equal values stay as separate items.
       const int values[] = {-1, 0, 2, 0, 3};
       h.BuildFromArray(values, 5, nullptr);
       h.RemoveOptions(TRUE, FALSE, TRUE);
       return TRUE;
     },
     TRUE, {"0=0", "0=0"}, -1},
    {"formats make the texts, and only %d is a conversion", -1,
     [](Host& h) {
       // Both values go through the same format. Per the expected texts, %d with the 0, - and +
       // flags and a width are filled, %% becomes %, and %s and %n stay as written.
       const int values[] = {50, -7};
       return h.BuildFromArray(values, 2, u"%d %% of %s%n [%04d] [%-4d] [%+d]");
     },
     TRUE, {"50 % of %s%n [0050] [50  ] [+50]=50", "-7 % of %s%n [-007] [-7  ] [-7]=-7"}, -1},
    {"no values empty the list", 2, [](Host& h) { return h.BuildFromArray(nullptr, 3, nullptr); }, FALSE, {}, -1},
    {"selecting in an empty list", -1,
     [](Host& h) {
       // A null array with count 0 empties the list. The sum of four results is 0 only if each
       // selecting call failed on the empty list. The case before shows a null array fails even
       // with count 3, yet still empties the list and drops the selection.
       h.BuildFromArray(nullptr, 0, nullptr);
       int v = 0;
       return h.SelectOption(1) + h.ForceSelect(TRUE) + h.ForceSelectEx(0, FALSE) + h.GetSelectedOption(v);
     },
     FALSE, {}, -1},
};

// A new parent per test. Hosts makes a fresh LBS_NOTIFY list box and drop-down-list combo box on
// each call, so no case sees items or a selection left by another.
class OptionList : public ::testing::Test {
protected:
  void SetUp() override { parent = MakeParentWindow(u"OptionListParent", ::DefWindowProcW); }
  void TearDown() override { ::DestroyWindow(parent); }

  std::vector<std::unique_ptr<Host>> Hosts() {
    std::vector<std::unique_ptr<Host>> hosts;
    hosts.push_back(std::make_unique<ListHost>(parent, LBS_NOTIFY));
    hosts.push_back(std::make_unique<ComboHost>(parent, CBS_DROPDOWNLIST));
    return hosts;
  }
  HWND parent {};
};

// Each case runs once per kind on new controls filled with 1 to 5. The kind's name goes into every
// message so a failure shows which control disagreed.
TEST_F(OptionList, EveryOperationGivesTheSameInAListBoxAndAComboBox) {
  const int five[] = {1, 2, 3, 4, 5};
  for (const Case& c : kCases) {
    for (std::unique_ptr<Host>& host : Hosts()) {
      const char* kind = host->Wnd().IsKindOf(RUNTIME_CLASS(CListBox)) ? "list box" : "combo box";
      ASSERT_TRUE(host->BuildFromArray(five, 5, nullptr));
      host->Select(c.selectedBefore);
      EXPECT_EQ(c.run(*host), c.result) << c.what << " in a " << kind;
      EXPECT_EQ(host->Items(), c.items) << c.what << " in a " << kind;
      EXPECT_EQ(host->Selected(), c.selectedAfter) << c.what << " in a " << kind;
    }
  }
}

// Option keys match in any case, other keys are skipped, and a second comma field gives the text
// in place of the number, with later fields ignored. A blank text after the comma falls back to
// the number, and a format applies only to lines without their own text. The section " sizes "
// matches Sizes. Each failure case returns FALSE with an empty list.
TEST_F(OptionList, ProfilesGiveTheOptionLinesOfTheirSectionAndAnyFailureEmptiesTheList) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("options.dps"));
  WriteTextFile(path,
        "[Sizes]\r\n"
        "Option = 100\r\n"
        "Other = 5\r\n"
        "option = 200, Large, ignored\r\n"
        "OPTION = -3 ,  \r\n"
        "[Broken]\r\n"
        "Option = 100\r\n"
        "Option = 200, Large\r\n"
        "Option = x\r\n"
        "[Empty]\r\n"
        "Other = 1\r\n");
  const CString file = CString::FromUtf8(path.toStdString());
  struct ProfileCase {
    const char* what;
    LPCWSTR path;
    LPCWSTR section;
    LPCWSTR format;
    BOOL result;
    Items items;
  } cases[] = {
      {"the option lines", file, u"Sizes", nullptr, TRUE, {"100=100", "Large=200", "-3=-3"}},
      {"with a format", file, u" sizes ", u"%d px", TRUE, {"100 px=100", "Large=200", "-3 px=-3"}},
      {"a number that does not read", file, u"Broken", nullptr, FALSE, {}},
      {"a section without options", file, u"Empty", nullptr, FALSE, {}},
      {"a missing section", file, u"Nowhere", nullptr, FALSE, {}},
      {"a missing file", u"/nonexistent/options.dps", u"Sizes", nullptr, FALSE, {}},
      {"no section", file, nullptr, nullptr, FALSE, {}},
  };
  // Two items go in before each build, so the empty lists expected on failure show a failed build
  // also clears what was there.
  const int two[] = {7, 8};
  for (const ProfileCase& c : cases) {
    for (std::unique_ptr<Host>& host : Hosts()) {
      host->BuildFromArray(two, 2, nullptr);
      EXPECT_EQ(host->BuildFromProfile(c.path, c.section, c.format), c.result) << c.what;
      EXPECT_EQ(host->Items(), c.items) << c.what;
    }
  }
}

// The static operations, on windows of other kinds.
struct Statics : CQVListBox {
  using CQVListBox::__BuildFromArray;
  using CQVListBox::__CanMove;
  using CQVListBox::__GetCount;
  using CQVListBox::__GetItemData;
  using CQVListBox::__GetWindowType;
  using CQVListBox::__SelectOption;
};

// A plain child window and a null pointer must both give type 0, count -1, item data -1, and FALSE
// from building, selecting and the move check.
TEST_F(OptionList, WindowsOfOtherKindsAreRefused) {
  CWnd plain;
  ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), CWnd::FromHandle(parent), 5));
  const int values[] = {1};
  for (CWnd* wnd : {&plain, static_cast<CWnd*>(nullptr)}) {
    EXPECT_EQ(Statics::__GetWindowType(wnd), 0);
    EXPECT_EQ(Statics::__GetCount(wnd), -1);
    EXPECT_EQ(Statics::__GetItemData(wnd, 0), -1);
    EXPECT_FALSE(Statics::__BuildFromArray(wnd, values, 1, nullptr));
    EXPECT_FALSE(Statics::__SelectOption(wnd, 1));
    EXPECT_FALSE(Statics::__CanMove(wnd, 0, 0));
  }
  plain.DestroyWindow();
}

// A combo box with no window fails both GetMode and SetMode. After each change to modes 1, 3 and
// 2, the items and the selection at index 1 (value 2) must survive. Modes 4 and 0 are refused and
// leave mode 2 in place.
TEST_F(OptionList, AComboBoxChangesItsKindAndKeepsItsItems) {
  CQVComboBox unmade;
  int mode = -1;
  EXPECT_FALSE(unmade.GetMode(mode));
  EXPECT_FALSE(unmade.SetMode(1));

  ComboHost host(parent, CBS_DROPDOWN);
  const int three[] = {1, 2, 3};
  host.control.BuildFromArray(three, 3, nullptr);
  host.control.SelectOption(2);
  for (int wanted : {1, 3, 2}) {
    ASSERT_TRUE(host.control.SetMode(wanted));
    ASSERT_TRUE(host.control.GetMode(mode));
    EXPECT_EQ(mode, wanted);
    EXPECT_EQ(host.Items(), Items({"1=1", "2=2", "3=3"})) << "mode " << wanted;
    EXPECT_EQ(host.Selected(), 1) << "mode " << wanted;
  }
  EXPECT_FALSE(host.control.SetMode(4));
  EXPECT_FALSE(host.control.SetMode(0));
  host.control.GetMode(mode);
  EXPECT_EQ(mode, 2);
}

// A browser that notes what it hears and ends the way the test says once it shows.
class TestBrowser : public CQVFolderBrowser {
public:
  // The button the browser presses on itself once it shows: IDOK takes the current selection,
  // IDCANCEL cancels.
  UINT end = IDOK;
  std::vector<std::string> selections;

protected:
  // The base set-up runs first. The status text is set and the end button clicked through
  // WM_COMMAND with BN_CLICKED, so Browse returns without a user.
  void OnInitialized(CWnd* dialog) override {
    CQVFolderBrowser::OnInitialized(dialog);
    SetStatusText(dialog, u"Pick one");
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
  }
  // Records the file-system path of each selection the browser reports, skipping selections
  // SHGetPathFromIDListW gives no path for.
  void OnSelChanged(CWnd*, ITEMIDLIST* list) override {
    WCHAR path[MAX_PATH] {};
    if (SHGetPathFromIDListW(list, path)) selections.push_back(CString(path).ToUtf8());
  }
};

// The root carries two blanks on each side and must still work. The default b/c must come back as
// the result and as the last reported selection. A cancelled Browse returns FALSE and empties the
// path even though it held "before".
TEST(FolderBrowser, StartsAtTheInitialSelectionUnderTheRootAndCancelGivesNothing) {
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("a"));
  QDir(folder.path()).mkpath(QStringLiteral("b/c"));
  const std::string root = folder.path().toStdString();
  TestBrowser browser;
  browser.SetTitle(u"Choose a folder");
  browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
  browser.SetRoot(CString::FromUtf8("  " + root + "  "));
  browser.SetDefault(CString::FromUtf8(root + "/b/c"));
  CString path = u"before";
  ASSERT_TRUE(browser.Browse(path));
  EXPECT_EQ(U8(path), root + "/b/c");
  ASSERT_FALSE(browser.selections.empty());
  EXPECT_EQ(browser.selections.back(), root + "/b/c");

  browser.end = IDCANCEL;
  EXPECT_FALSE(browser.Browse(path));
  EXPECT_TRUE(path.IsEmpty());
}

// The long folder must come back whole from Browse, both when it is itself the root and when the
// root is above it.
TEST(FolderBrowser, AFolderWhosePathIsLongerThanMaxPathIsAChoice) {
  QTemporaryDir folder;
  // Nested so that the whole path passes 260 characters by far, each name within the system's 255.
  QString deep = folder.path();
  // Each pass adds "/" plus 100 copies of one letter from 'a' to 'd', so the four passes add 404
  // characters.
  for (int i = 0; i < 4; ++i) deep += QStringLiteral("/") + QString(100, QChar(u'a' + i));
  ASSERT_TRUE(QDir().mkpath(deep));
  ASSERT_GT(deep.size(), MAX_PATH);
  for (const QString& start : {deep, folder.path()}) {
    TestBrowser browser;
    browser.SetRoot(CString::FromUtf8(start.toStdString()));
    browser.SetDefault(CString::FromUtf8(deep.toStdString()));
    CString path;
    ASSERT_TRUE(browser.Browse(path)) << (start == deep ? "rooted there" : "rooted above");
    EXPECT_EQ(U8(path), deep.toStdString());
  }
}

}  // namespace
