// The dialog, property page and view bases: the order of the initialisation hooks and what a
// FALSE from each leaves undone, the Enter and Escape locks, closing on deactivation (and not for
// the dialog's own boxes and modal dialogs), modal and modeless runs, dragging, pages on a sheet,
// form views, control views and the blank view.

#include "framework/dialogs/CQVBlankView.h"
#include "framework/dialogs/CQVDialog.h"
#include "framework/dialogs/CQVFormView.h"
#include "framework/dialogs/CQVPropertyPage.h"

#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/afx/CTabCtrl.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QApplication>
#include <QCoreApplication>

#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Converts a CString to UTF-8 so gtest can compare it with string literals and print it when a
// check fails.
std::string U8(const CString& text) { return text.ToUtf8(); }

using Hooks = std::vector<std::string>;

// Gets the tool tip a control would show by sending a tool-tip help event at point (5, 5) inside
// the control's widget and reading the text QToolTip then shows. Hiding the tip afterwards means
// the next call starts with no tip up. An empty string means no tip appeared.
std::string Tip(CWnd& owner, int id) {
  QWidget* widget = ClientOf(owner.GetDlgItem(id)->GetSafeHwnd());
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(widget, &help);
  std::string tip = QToolTip::text().toStdString();
  QToolTip::hideText();
  return tip;
}

// Each case names in failAt the hook that refuses, with empty meaning none refuses. The hooks log
// must stop at the first refusal. The label keeps "Template label" when the controls or map hook
// refuses, or when the layout script cannot be read. The name tip appears only in the "all agree"
// case, not even when the layout script is simply absent.
TEST(DialogHooks, RunInOrderAndTheFirstFalseEndsTheSequence) {
  UseLanguage(u"en-us");
  struct Case {
    const char* what;
    const char16_t* map;
    const char* failAt;
    Hooks hooks;
    const char* label;  // what the translated label shows
    const char* tip;    // the name field's tip: tool tips are on only when every hook agreed
  } cases[] = {
      {"all agree", u"DLG_TEST", "", {"controls", "map", "layout", "settings"}, "Name:", "Type your name"},
      {"controls refuse", u"DLG_TEST", "controls", {"controls"}, "Template label", ""},
      {"map refuses", u"DLG_TEST", "map", {"controls", "map"}, "Template label", ""},
      {"layout refuses", u"DLG_TEST", "layout", {"controls", "map", "layout"}, "Name:", ""},
      {"settings refuse", u"DLG_TEST", "settings", {"controls", "map", "layout", "settings"}, "Name:", ""},
      // No layout script named for the dialog: nothing to lay out, the dialog is still set up.
      {"no layout script", u"DLG_NOTPL", "", {"controls", "map", "layout", "settings"}, "Name:", ""},
      // A script that is named but cannot be read stops the set-up.
      {"unreadable layout script", u"DLG_BROKEN", "", {"controls", "map", "layout"}, "Template label", ""},
  };
  // A new dialog per case, so no hook log, lock or map carries over from the case before.
  for (const Case& c : cases) {
    HookedDialog dialog(c.map);
    dialog.failAt = c.failAt;
    std::string label, tip;
    bool open = false;
    // The callback runs while the dialog is shown, so the label and tip are read from the live
    // window; ending it with IDOK returns control to the test instead of blocking in the modal
    // loop.
    RunModal(dialog, [&](CDialog& d) {
      open = d.IsWindowVisible();
      label = U8(ItemText(d, IDC_TEST_LABEL));
      tip = Tip(d, IDC_TEST_NAME);
      d.EndDialog(IDOK);
    });
    // The window is checked as visible even when a hook refused, so a FALSE only cuts short the
    // remaining set-up and never stops the dialog from showing.
    EXPECT_TRUE(open) << c.what << ": the dialog opens whatever its hooks say";
    EXPECT_EQ(dialog.hooks, c.hooks) << c.what;
    EXPECT_EQ(label, c.label) << c.what;
    EXPECT_EQ(tip, c.tip) << c.what;
  }
}

// A page on IDD_TEST_PAGE that logs its hooks.
class HookedPage : public CQVPropertyPage {
public:
  // refuseMap makes OnInitIDMap return FALSE after building its map; the sheet test uses it to
  // show that such a page is left out.
  explicit HookedPage(LPCWSTR map, bool refuseMap = false)
      : CQVPropertyPage(u"IDD_TEST_PAGE"), m_map(map), m_refuseMap(refuseMap) {}
  Hooks hooks;

protected:
  BOOL OnInitControls() override { return Log("controls"); }
  // The label item is keyed by the map name plus "_LABEL", so each page reads its own label key.
  // "map" is logged before the refusal so a refused page still shows that its map hook ran.
  BOOL OnInitIDMap() override {
    BeginIDMap(m_map);
    DlgItem(IDC_TEST_LABEL, m_map + u"_LABEL", TRUE);
    EndIDMap();
    hooks.push_back("map");
    return !m_refuseMap;
  }
  // Logs the hook, then lets the base layout run so its own layout work still happens.
  BOOL OnInitLayout() override {
    hooks.push_back("layout");
    return CQVPropertyPage::OnInitLayout();
  }
  BOOL OnInitSettings() override { return Log("settings"); }

private:
  // Records the hook and agrees, so only the map hook of a page can refuse.
  BOOL Log(const char* hook) {
    hooks.push_back(hook);
    return TRUE;
  }
  CString m_map;
  bool m_refuseMap;
};

// A form view on IDD_TEST_FORM that logs its hooks.
class HookedForm : public CQVFormView {
public:
  // The form shares the DLG_TEST map with the dialogs, so its label and layout can be checked
  // against the same "Name:" text and rectangle.
  HookedForm() : CQVFormView(u"IDD_TEST_FORM") {}
  Hooks hooks;

protected:
  BOOL OnInitControls() override { return Log("controls"); }
  BOOL OnInitIDMap() override {
    MapTestItems(*this, u"DLG_TEST");
    return Log("map");
  }
  BOOL OnInitLayout() override {
    hooks.push_back("layout");
    return CQVFormView::OnInitLayout();
  }
  BOOL OnInitSettings() override { return Log("settings"); }

private:
  BOOL Log(const char* hook) {
    hooks.push_back(hook);
    return TRUE;
  }
};

// Adding a page runs only its map hook; the other three run when the sheet shows. Four AddPage
// calls give two pages because the refused page and the null one are dropped. Only the titled page
// gets PSP_USETITLE; the untitled one keeps its template caption on its tab.
TEST(DialogHooks, PagesBuildTheirMapWhenAddedAndFormViewsRunTheDialogOrder) {
  UseLanguage(u"en-us");
  HookedPage titled(u"DLG_PAGE"), untitled(u"DLG_NOPAGE"), refused(u"DLG_PAGE", true);
  CQVPropertySheet sheet;
  sheet.AddPage(&titled);
  sheet.AddPage(&untitled);
  sheet.AddPage(&refused);
  sheet.AddPage(nullptr);
  EXPECT_EQ(sheet.GetPageCount(), 2) << "a page whose map is refused is not added";
  EXPECT_EQ(titled.hooks, Hooks({"map"}));
  EXPECT_TRUE(titled.m_psp.dwFlags & PSP_USETITLE);
  EXPECT_FALSE(untitled.m_psp.dwFlags & PSP_USETITLE) << "no title key: the template's caption";
  // The tab texts are read through TCM_GETITEMW into 64-character buffers while the sheet is open,
  // since the tab control exists only then.
  std::string tabs[2], label;
  RunModal(sheet, [&](CDialog& d) {
    CTabCtrl* tab = static_cast<CQVPropertySheet&>(d).GetTabControl();
    for (int i = 0; i < 2; ++i) {
      WCHAR text[64] {};
      TCITEMW item {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      tab->SendMessage(TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      tabs[i] = U8(CString(text));
    }
    label = U8(ItemText(titled, IDC_TEST_LABEL));
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(tabs[0], "First page");
  EXPECT_EQ(tabs[1], "Template page");
  // After the sheet ran, the log shows the map hook once, at AddPage, followed by the other three
  // in dialog order.
  EXPECT_EQ(titled.hooks, Hooks({"map", "controls", "layout", "settings"}));
  // The DLG_PAGE map names the label as translated, and the expected empty text shows a missing
  // text key gives no text rather than the template's.
  EXPECT_EQ(label, "") << "a translated item without its text key shows no text";

  // A form view runs all four hooks while the frame creates it, in the same order as a dialog. The
  // rectangle (60, 8)-(260, 30) proves the layout script placed the name field.
  auto* form = new HookedForm;
  CFrameWnd* frame = MakeFrameWithView(*form, u"Frame title", CRect(0, 0, 500, 300));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(form->hooks, Hooks({"controls", "map", "layout", "settings"}));
  EXPECT_EQ(U8(ItemText(*form, IDC_TEST_LABEL)), "Name:");
  EXPECT_EQ(ItemRect(*form, IDC_TEST_NAME), CRect(60, 8, 260, 30)) << "the layout script ran";
  CString title;
  frame->GetWindowText(title);
  // The frame keeps the title given to MakeFrameWithView, so a form view never copies its template
  // caption there.
  EXPECT_EQ(U8(title), "Frame title") << "a form view does not take the dialog title";
  frame->DestroyWindow();
}

// The rectangle is passed as (300, 200, 10, 20) with its corners swapped. The expected placement
// (10, 20, 300, 200) shows the sheet normalises it. The tab control must fill the sheet's client
// area exactly when keep is FALSE.
TEST(DialogHooks, ASheetMadeInsideAWindowTakesItsRectangleAndItsTabsFillItOnlyWhenAsked) {
  UseLanguage(u"en-us");
  HWND parent = MakeParentWindow(u"SheetParent", ::DefWindowProcW);
  HookedPage page(u"DLG_PAGE");
  CQVPropertySheet sheet;
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(300, 200, 10, 20), CWnd::FromHandle(parent)));
  Pump(30);
  CRect placed;
  sheet.GetWindowRect(&placed);
  CWnd::FromHandle(parent)->ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(10, 20, 300, 200)) << "the rectangle is put right";
  CRect tab;
  for (BOOL keep : {TRUE, FALSE}) {
    sheet.SetKeepTabControl(keep);
    // 250 + 20 * !keep gives 250 when keeping and 270 when not, so the second pass is a real
    // resize that lays the tabs out again.
    sheet.MoveWindow(10, 20, 250 + 20 * !keep, 160, TRUE);
    Pump(30);
    tab = ItemRect(sheet, AFX_IDC_TAB_CONTROL);
    CRect client;
    sheet.GetClientRect(&client);
    EXPECT_EQ(tab == client, !keep) << "keep " << keep;
  }
  sheet.DestroyWindow();
  ::DestroyWindow(parent);
}

// A dialog whose settings hook puts the focus on its Cancel button (the name field is the first
// control).
class FocusingDialog : public HookedDialog {
protected:
  // Puts the focus on Cancel before the base hook runs, so the test shows the dialog does not
  // later move it back to the first control.
  BOOL OnInitSettings() override {
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetFocus();
    return HookedDialog::OnInitSettings();
  }
};

// The focus a hook sets stays where it put it, also after a message box of the dialog; without
// one the first control has it.
TEST(DialogFocus, AHookThatSetsTheFocusKeepsItAndGetsItBackAfterAMessageBox) {
  // Both dialogs are made each pass, and the reference picks the one to run. The message box is
  // closed by a timer that clicks the first button of the active modal widget after 50 ms, because
  // MessageBoxW blocks until a button is pressed.
  UseLanguage(u"en-us");
  for (bool focusing : {false, true}) {
    SCOPED_TRACE(focusing ? "the hook sets the focus" : "no hook sets it");
    HookedDialog plain;
    FocusingDialog focuser;
    CDialog& dialog = focusing ? static_cast<CDialog&>(focuser) : plain;
    HWND shown {}, afterBox {}, expected {};
    RunModal(dialog, [&](CDialog& d) {
      // The focus is expected on Cancel when the hook set it, and otherwise on the name field, the
      // first control.
      expected = d.GetDlgItem(focusing ? IDCANCEL : IDC_TEST_NAME)->GetSafeHwnd();
      shown = ::GetFocus();
      QTimer::singleShot(50, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().front()->click();
      });
      ::MessageBoxW(d.GetSafeHwnd(), u"Not found", u"Go to", MB_OK);
      Pump(30);
      afterBox = ::GetFocus();
      d.EndDialog(IDOK);
    });
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(afterBox, expected);
  }
}

// Each case sets the locks, sends one key or WM_CLOSE, then ends the dialog with -5 if it is still
// shown. A result of -5 therefore means the input did not close it. A lock blocks only its own
// key, and the close box follows the Cancel lock.
TEST(DialogKeys, TheLocksKeepEnterAndEscapeAndTheCloseBoxFromEndingTheDialog) {
  UseLanguage(u"en-us");
  struct Case {
    const char* what;
    bool lockOK, lockCancel;
    int key;  // 0: the close box
    INT_PTR result;  // -5: still open
  } cases[] = {
      {"Enter, OK locked", true, false, Qt::Key_Return, -5},
      {"Escape, Cancel locked", false, true, Qt::Key_Escape, -5},
      {"close box, Cancel locked", false, true, 0, -5},
      {"Enter, Cancel locked", false, true, Qt::Key_Return, IDOK},
      {"Escape, OK locked", true, false, Qt::Key_Escape, IDCANCEL},
      {"close box, OK locked", true, false, 0, IDCANCEL},
  };
  for (const Case& c : cases) {
    HookedDialog dialog;
    dialog.SetOKLock(c.lockOK);
    dialog.SetCancelLock(c.lockCancel);
    const INT_PTR result = RunModal(dialog, [&](CDialog& d) {
      if (c.key) PressKey(c.key);
      else d.SendMessage(WM_CLOSE);
      Pump(30);
      // GetSafeHwnd is checked first because a dialog the input did end may have no window left to
      // ask about.
      if (d.GetSafeHwnd() && d.IsWindowVisible()) d.EndDialog(-5);
    });
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// A modeless test dialog under a parent window of its own.
class ModelessDialog : public ::testing::Test {
protected:
  // Each test gets a new parent and a shown modeless dialog; the pump lets it finish showing
  // before the test acts.
  void SetUp() override {
    UseLanguage(u"en-us");
    parent = MakeParentWindow(u"ModelessDialogParent", ::DefWindowProcW);
    dialog.ShowModeless(CWnd::FromHandle(parent));
    ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
    Pump(20);
  }
  // Hides the modeless dialog before its parent is destroyed, since the test may leave it open.
  void TearDown() override {
    dialog.HideModeless();
    ::DestroyWindow(parent);
  }
  // Sends WA_INACTIVE straight to the window, standing for another window taking the activation.
  void Deactivate(CWnd& wnd) { wnd.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); }

  HWND parent {};
  HookedDialog dialog;
};

// PumpUntil waits for the handle to become null, which shows the close happens after messages are
// processed. The second half reopens the dialog, turns close-on-deactivate off and expects the
// window to survive.
TEST_F(ModelessDialog, ClosesWhenAnotherWindowIsActivated) {
  Deactivate(dialog);
  EXPECT_TRUE(PumpUntil([&] { return dialog.GetSafeHwnd() == nullptr; }));

  dialog.ShowModeless(CWnd::FromHandle(parent));
  dialog.SetCloseOnDeactivate(FALSE);
  Deactivate(dialog);
  Pump(30);
  EXPECT_NE(dialog.GetSafeHwnd(), nullptr) << "close-on-deactivate off";
}

TEST_F(ModelessDialog, StaysOpenWhileItsOwnMessageBoxOrModalDialogHasTheActivation) {
  // Static so the lambda given to boxes.during reaches the dialog without a capture.
  static HookedDialog* shown;
  shown = &dialog;
  {
    BoxRecorder boxes;
    // The box takes the activation, as a real one does when it shows.
    boxes.during = [](HWND) { shown->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0); };
    // One recorded box shows InfoMsg raised exactly one, and the deactivation sent while it was up
    // must not close the dialog.
    dialog.InfoMsg(u"MSG_TEST");
    ASSERT_EQ(boxes.asked.size(), 1u);
  }
  Pump(30);
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr) << "closed under its own message box";

  // A modal dialog owned by the modeless one; deactivating the owner while the child runs must
  // leave the owner open.
  HookedDialog child(u"DLG_TEST", &dialog);
  RunModal(child, [&](CDialog& d) {
    Deactivate(dialog);
    Pump(30);
    d.EndDialog(IDOK);
  });
  Pump(30);
  EXPECT_NE(dialog.GetSafeHwnd(), nullptr) << "closed under its own modal dialog";
}

TEST_F(ModelessDialog, RefusesAModalRunAndMovesWhenDraggedWithDraggingOn) {
  const HWND before = dialog.GetSafeHwnd();
  // ShowModal on a dialog already shown modeless returns IDCANCEL and leaves the same window
  // visible.
  EXPECT_EQ(dialog.ShowModal(), IDCANCEL);
  EXPECT_EQ(dialog.GetSafeHwnd(), before);
  EXPECT_TRUE(dialog.IsWindowVisible());

  for (bool drag : {false, true}) {
    dialog.SetDragByMouse(drag);
    // Every pass starts at (100, 100) so both passes measure from the same place. A press at (20,
    // 20), a move to (30, 20) and a release must shift the window by 10 pixels only with dragging
    // on. The top must stay put, and no capture may be left after the button goes up.
    dialog.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump(20);
    CRect start;
    dialog.GetWindowRect(&start);
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 20));
    dialog.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 20));
    Pump(20);
    CRect end;
    dialog.GetWindowRect(&end);
    EXPECT_EQ(end.left - start.left, drag ? 10 : 0) << "dragging " << drag;
    EXPECT_EQ(end.top, start.top);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
}

// Each case presses at (20, 20), loses the drag one way, then moves with the button flag to (60,
// 20). A drag still running would shift the window 40 pixels; the window must not move, and the
// dialog must not hold the capture.
TEST_F(ModelessDialog, ADragEndsWhenTheMouseGoesElsewhere) {
  dialog.SetDragByMouse(TRUE);
  // The other window takes the activation when it shows: the dialog stays for the test.
  dialog.SetCloseOnDeactivate(FALSE);
  const HWND other = MakeParentWindow(u"CaptureThief", ::DefWindowProcW);
  Pump(20);
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
  struct Case {
    const char* what;
    std::function<void()> lose;
  } cases[] = {
      {"another window takes the capture", [&] { ::SetCapture(other); }},
      {"the capture is released", [] { ::ReleaseCapture(); }},
      // The button went up over another program: the next move comes without it.
      {"a move without the button", [&] { dialog.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(25, 20)); }},
  };
  for (const Case& c : cases) {
    dialog.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump(20);
    CRect start;
    dialog.GetWindowRect(&start);
    // An ASSERT here keeps a position left wrong by the case before from being read as this case's
    // result.
    ASSERT_EQ(start.left, 100) << c.what;
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    c.lose();
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 20));
    Pump(20);
    CRect end;
    dialog.GetWindowRect(&end);
    EXPECT_EQ(end.left, start.left) << c.what;
    EXPECT_NE(CWnd::GetCapture(), &dialog) << c.what;
    ::ReleaseCapture();
  }
  ::DestroyWindow(other);
}

// Tells when it is deleted.
class SelfDeletingDialog : public HookedDialog {
public:
  // Auto-delete is on from construction. The destructor sets a flag the test owns, so the deletion
  // can be checked without touching the freed object.
  explicit SelfDeletingDialog(bool& deleted) : m_deleted(deleted) { SetAutoDelete(TRUE); }
  ~SelfDeletingDialog() override { m_deleted = true; }

private:
  bool& m_deleted;
};

// Showing again destroys the first window but keeps the object, and gives it a new visible window.
// HideModeless on that last window is what deletes it, so the test never deletes the dialog
// itself.
TEST(ModelessAutoDeleteDialog, ShownAgainKeepsTheObjectWithANewWindowAndGoesWithItsLastWindow) {
  UseLanguage(u"en-us");
  const HWND parent = MakeParentWindow(u"AutoDeleteParent", ::DefWindowProcW);
  bool deleted = false;
  auto* dialog = new SelfDeletingDialog(deleted);
  dialog->ShowModeless(CWnd::FromHandle(parent));
  const HWND first = dialog->GetSafeHwnd();
  ASSERT_NE(first, nullptr);
  dialog->ShowModeless(CWnd::FromHandle(parent));
  ASSERT_FALSE(deleted) << "deleted with its first window";
  EXPECT_NE(dialog->GetSafeHwnd(), nullptr);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_TRUE(dialog->IsWindowVisible());
  dialog->HideModeless();
  EXPECT_TRUE(deleted);
  ::DestroyWindow(parent);
}

// Unlike a modeless dialog, a modal one survives WA_INACTIVE. Ending with 7 only while the window
// still exists makes a result of 7 the proof, with -5 meaning it had closed.
TEST(ModalDialog, StaysOpenWhenItLosesTheActivation) {
  UseLanguage(u"en-us");
  HookedDialog dialog;
  const INT_PTR result = RunModal(dialog, [&](CDialog& d) {
    d.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    Pump(30);
    d.EndDialog(d.GetSafeHwnd() ? 7 : -5);
  });
  EXPECT_EQ(result, 7);
}

// A control view that holds a list box, or nothing.
class ListView : public CQVCtrlView {
public:
  // Without a control GetCtrl returns null, which the test expects to make the frame's creation
  // fail.
  explicit ListView(bool withControl) : m_withControl(withControl) {}
  CWnd list;

protected:
  CWnd* GetCtrl() override { return m_withControl ? &list : nullptr; }

private:
  bool m_withControl;
};

// The control gets ID 1000 and must cover the view's client area, also after the frame is resized
// to 400 by 260. The view made before SetDefaultBackColor reports the latest default, 64 grey. The
// view made after it keeps (1, 2, 3), the default current at its making.
TEST(Views, AControlViewNeedsItsControlWhichFillsItAndBlankViewsTakeTheDefaultColourOfTheirTime) {
  auto* empty = new ListView(false);
  EXPECT_EQ(MakeFrameWithView(*empty, u"no control", CRect(0, 0, 300, 200)), nullptr);

  auto* view = new ListView(true);
  CFrameWnd* frame = MakeFrameWithView(*view, u"control", CRect(0, 0, 300, 200));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(view->list.GetSafeHwnd(), nullptr);
  EXPECT_EQ(view->list.GetDlgCtrlID(), 1000);
  CRect client, control;
  view->GetClientRect(&client);
  view->list.GetWindowRect(&control);
  view->ScreenToClient(&control);
  EXPECT_EQ(control, client);
  frame->MoveWindow(0, 0, 400, 260);
  Pump(30);
  view->GetClientRect(&client);
  view->list.GetWindowRect(&control);
  view->ScreenToClient(&control);
  EXPECT_EQ(control, client) << "after a resize";
  frame->DestroyWindow();

  CQVBlankView before;
  CQVBlankView::SetDefaultBackColor(RGB(1, 2, 3));
  CQVBlankView after;
  CQVBlankView::SetDefaultBackColor(RGB(64, 64, 64));
  EXPECT_EQ(before.GetBackColor(), RGB(64, 64, 64));
  EXPECT_EQ(after.GetBackColor(), RGB(1, 2, 3));
}

}  // namespace
