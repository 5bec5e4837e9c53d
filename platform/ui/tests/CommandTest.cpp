// Command routing through view, document, frame and application; update handlers that keep a
// disabled command from running whether it comes from a menu, a key or a tool bar; reflection of
// control notifications.

#include "platform/ui/afx/CDocTemplate.h"
#include "platform/ui/afx/CDialog.h"
#include "platform/ui/afx/CDocument.h"
#include "platform/ui/afx/CListCtrl.h"
#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CView.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/bars/CControlBar.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/dialogtemplate.h"
#include "platform/ui/win/windc.h"
#include "platform/gdi/CDC.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

enum : UINT {
  ID_VIEW_ONLY = 100,
  ID_FRAME_ONLY,
  ID_DOC_ONLY,
  ID_APP_ONLY,
  ID_EVERYWHERE,
  ID_GATED,
  ID_NOBODY,
  ID_BUTTON = 300,
};

std::vector<std::string> g_ran;
bool g_gateOpen = true;

// Handles four of the command ids and the ID_BUTTON notification; through ID_GATED's update
// handler it is the only class here that can disable a command.
class RouteDoc : public CDocument {
  DECLARE_DYNCREATE(RouteDoc)
protected:
  // Reached only after the view finds no handler, since the route tries the view before the
  // document.
  void OnDocOnly() { g_ran.push_back("doc"); }
  void OnEverywhere() { g_ran.push_back("doc"); }
  void OnGated() { g_ran.push_back("gated"); }
  // Reads g_gateOpen at the moment the update runs, so the tests can flip the gate between showing
  // a menu and firing the command and expect the later state to win.
  void OnUpdateGated(CCmdUI* ui) { ui->Enable(g_gateOpen); }
  // Registered with ON_CONTROL and notification code 0, the HIWORD of wParam that the button test
  // sends, so this runs even though the message is a plain WM_COMMAND.
  void OnButton() { g_ran.push_back("doc button"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteDoc, CDocument)
BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
  ON_COMMAND(ID_DOC_ONLY, &RouteDoc::OnDocOnly)
  ON_COMMAND(ID_EVERYWHERE, &RouteDoc::OnEverywhere)
  ON_COMMAND(ID_GATED, &RouteDoc::OnGated)
  ON_UPDATE_COMMAND_UI(ID_GATED, &RouteDoc::OnUpdateGated)
  ON_CONTROL(0, ID_BUTTON, &RouteDoc::OnButton)
END_MESSAGE_MAP()

class RouteView : public CView {
  DECLARE_DYNCREATE(RouteView)
public:
  // Paints nothing; the tests only check the view's rectangle and its place in the route.
  void OnDraw(CDC*) override {}

protected:
  void OnViewOnly() { g_ran.push_back("view"); }
  // Because the view comes first in the route, this is the only ID_EVERYWHERE handler that runs;
  // the document, frame and application copies must stay silent.
  void OnEverywhere() { g_ran.push_back("view"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteView, CView)
BEGIN_MESSAGE_MAP(RouteView, CView)
  ON_COMMAND(ID_VIEW_ONLY, &RouteView::OnViewOnly)
  ON_COMMAND(ID_EVERYWHERE, &RouteView::OnEverywhere)
END_MESSAGE_MAP()

class RouteFrame : public CFrameWnd {
  DECLARE_DYNCREATE(RouteFrame)
protected:
  void OnFrameOnly() { g_ran.push_back("frame"); }
  void OnEverywhere() { g_ran.push_back("frame"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(RouteFrame, CFrameWnd)
  ON_COMMAND(ID_FRAME_ONLY, &RouteFrame::OnFrameOnly)
  ON_COMMAND(ID_EVERYWHERE, &RouteFrame::OnEverywhere)
END_MESSAGE_MAP()

class RouteApp : public CWinApp {
protected:
  void OnAppOnly() { g_ran.push_back("app"); }
  void OnEverywhere() { g_ran.push_back("app"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RouteApp, CWinApp)
  ON_COMMAND(ID_APP_ONLY, &RouteApp::OnAppOnly)
  ON_COMMAND(ID_EVERYWHERE, &RouteApp::OnEverywhere)
END_MESSAGE_MAP()

// A bar that sends its buttons' commands to its frame, as a tool bar does.
class ButtonBar : public CControlBar {
public:
  // Counts each idle update so a test can wait until the frame has polled its bars at least once.
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override { ++updates; }
  // As tall as a row of buttons, along the whole side.
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override {
    // The base size may be zero when the bar has no content; the maxima raise it to at least 50 by
    // 24, e.g. 0 by 0 becomes 50 by 24, the bar height the layout test expects.
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    return CSize(std::max<LONG>(size.cx, 50), std::max<LONG>(size.cy, 24));
  }
  // Sends WM_COMMAND to the owner with the bar's own window as lParam, like a tool bar button; the
  // routing must still ask the update handler first, so a disabled id runs nothing.
  void Click(UINT id) { GetOwner()->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd)); }
  int updates = 0;
};

class Commands : public ::testing::Test {
protected:
  // Resets the shared globals first, because each test appends to g_ran and one test leaves the
  // gate closed.
  void SetUp() override {
    g_ran.clear();
    g_gateOpen = true;
    app.AddDocTemplate(new CSingleDocTemplate(1, RUNTIME_CLASS(RouteDoc), RUNTIME_CLASS(RouteFrame),
                                              RUNTIME_CLASS(RouteView)));
    // Creates the document, frame and view from the single template and makes the frame the main
    // window, which the next line reads.
    app.OnFileNew();
    frame = static_cast<CFrameWnd*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    // The handle is kept apart from the frame pointer so TearDown can ask IsWindow even after a
    // test has closed and destroyed the frame.
    hwnd = frame->GetSafeHwnd();
  }
  void TearDown() override {
    // The close test destroys the frame itself; without this check TearDown would destroy it a
    // second time.
    if (IsWindow(hwnd)) frame->DestroyWindow();
    MSG msg;
    // Empties the queue, including the WM_QUIT left by the close test and any posted commands, so
    // they cannot run in the next test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Sends rather than posts so the handler has run, and g_ran is filled, by the time this returns;
  // lParam 0 marks a menu or accelerator command, not a control notification.
  void Send(UINT id) { SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  RouteApp app;
  CFrameWnd* frame {};
  HWND hwnd {};
};

TEST_F(Commands, FileNewMakesTheDocumentFrameAndActiveView) {
  CDocument* doc = frame->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(RouteDoc)));
  ASSERT_NE(frame->GetActiveView(), nullptr);
  EXPECT_EQ(frame->GetActiveView()->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_TRUE(frame->IsWindowVisible());
  // The view fills the client area.
  CRect client, view;
  frame->GetClientRect(&client);
  frame->GetActiveView()->GetWindowRect(&view);
  EXPECT_EQ(view.Width(), client.Width());
  EXPECT_EQ(view.Height(), client.Height());
}

TEST_F(Commands, CommandsGoToViewDocumentFrameAndApplicationInThatOrder) {
  struct Case {
    UINT id;
    std::vector<std::string> ran;
  };
  // ID_EVERYWHERE expects only "view" because the first handler found ends the route; ID_NOBODY
  // has no handler at all and must simply do nothing.
  const Case cases[] = {
      {ID_VIEW_ONLY, {"view"}}, {ID_DOC_ONLY, {"doc"}},       {ID_FRAME_ONLY, {"frame"}},
      {ID_APP_ONLY, {"app"}},   {ID_EVERYWHERE, {"view"}},    {ID_NOBODY, {}},
  };
  for (const Case& c : cases) {
    g_ran.clear();
    Send(c.id);
    EXPECT_EQ(g_ran, c.ran) << "command " << c.id;
  }
}

TEST_F(Commands, ControlNotificationsFollowTheSameRoute) {
  // Only the document maps ID_BUTTON, so the notification has to pass the view on its way to the
  // document.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(ID_BUTTON, 0), 0);
  EXPECT_EQ(g_ran, std::vector<std::string> {"doc button"});
}

TEST_F(Commands, ADisabledCommandRunsFromNowhere) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, ID_GATED, u"&Gated");
  AppendMenuW(popup, MF_STRING, ID_DOC_ONLY, u"&Doc");
  AppendMenuW(popup, MF_STRING, ID_NOBODY, u"&Nobody");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"&Test");
  ASSERT_TRUE(SetMenu(hwnd, bar));
  // Ctrl+G maps to the gated command, giving the keyboard way the same target as the menu item and
  // the bar.
  ACCEL accel {FVIRTKEY | FCONTROL, 'G', ID_GATED};
  frame->m_hAccelTable = CreateAcceleratorTableW(&accel, 1);
  auto* toolBar = new ButtonBar;
  // Created as a child of the frame, so Click's command goes to the frame and follows the normal
  // route.
  ASSERT_TRUE(toolBar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), frame, AFX_IDW_TOOLBAR));
  // Keys are clicked into the Qt widget that hosts the view's window, where the frame's
  // accelerator table must catch them.
  QWidget* keyTarget = HostOf(frame->GetActiveView()->GetSafeHwnd());

  // The Win32 menu set above appears as a QMenuBar inside the frame's host widget.
  QMenuBar* menuBar = HostOf(hwnd)->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  QAction* item = nullptr;
  struct Way {
    const char* name;
    std::function<void()> prepare;  // runs while the command is enabled
    std::function<void()> fire;
  };
  const Way ways[] = {
      {"menu item",
       [&] {
         // Emitting aboutToShow is what makes the menu run its update handlers; the item is then
         // found by the command id stored in its data.
         QMenu* menu = menuBar->actions().at(0)->menu();
         emit menu->aboutToShow();
         for (QAction* a : menu->actions())
           if (a->data().toUInt() == ID_GATED) item = a;
         // With the gate open during prepare, the item must be enabled here, so a disabled run
         // later proves the state was checked again at trigger time.
         ASSERT_TRUE(item && item->isEnabled());
       },
       [&] { item->trigger(); }},
      {"accelerator", [] {}, [&] { QTest::keyClick(keyTarget, Qt::Key_G, Qt::ControlModifier); }},
      {"tool bar", [] {}, [&] { toolBar->Click(ID_GATED); }},
      {"posted command", [] {}, [&] { PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(ID_GATED, 0), 0); }},
  };
  for (const Way& way : ways) {
    for (bool open : {true, false}) {
      // Every prepare step runs with the gate open; only after it is the gate set to the case's
      // value.
      g_gateOpen = true;
      g_ran.clear();
      way.prepare();
      // What the user saw was enabled; the state changes before the click or key arrives.
      g_gateOpen = open;
      way.fire();
      // Posted commands and synthetic key clicks arrive through the queue, so it is pumped before
      // g_ran is read.
      Pump(30);
      EXPECT_EQ(g_ran.size(), open ? 1u : 0u) << way.name << (open ? " enabled" : " disabled");
    }
  }

  // The menu shows the state too: disabled by the handler, and by having no handler at all.
  g_gateOpen = false;
  // Runs the update pass on the popup by hand: ID_GATED is grayed by its handler, ID_DOC_ONLY
  // stays enabled because it has a command handler, and ID_NOBODY is grayed because no class
  // handles it.
  SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  EXPECT_TRUE(GetMenuState(popup, ID_GATED, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(popup, ID_DOC_ONLY, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(popup, ID_NOBODY, MF_BYCOMMAND) & MF_GRAYED);
  // The test frees the table it made and clears the member so the frame keeps no stale handle.
  DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = nullptr;
}

TEST_F(Commands, AcceleratorsMatchTheExactModifiers) {
  // Ctrl+O and Ctrl+Shift+O differ only by Shift, so matching must be exact: Ctrl+Alt+O matches
  // neither entry, and Shift+F5 does not match the bare F5 entry.
  ACCEL table[] = {
      {FVIRTKEY | FCONTROL, 'O', ID_DOC_ONLY},
      {FVIRTKEY | FCONTROL | FSHIFT, 'O', ID_FRAME_ONLY},
      {FVIRTKEY, VK_F5, ID_VIEW_ONLY},
      {0, 'x', ID_APP_ONLY},
  };
  frame->m_hAccelTable = CreateAcceleratorTableW(table, 4);
  QWidget* target = HostOf(frame->GetActiveView()->GetSafeHwnd());
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {Qt::Key_O, Qt::ControlModifier, {"doc"}},
      {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, {"frame"}},
      {Qt::Key_O, Qt::NoModifier, {}},
      {Qt::Key_O, Qt::AltModifier | Qt::ControlModifier, {}},
      {Qt::Key_F5, Qt::NoModifier, {"view"}},
      {Qt::Key_F5, Qt::ShiftModifier, {}},
      {Qt::Key_X, Qt::NoModifier, {"app"}},  // a character entry matches the typed character
  };
  for (const Case& c : cases) {
    g_ran.clear();
    QTest::keyClick(target, c.key, c.mods);
    Pump(10);
    EXPECT_EQ(g_ran, c.ran) << "key " << c.key << " modifiers " << c.mods;
  }
  // Under a modal dialog the frame is disabled: its keys are taken but run nothing.
  EnableWindow(hwnd, FALSE);
  g_ran.clear();
  // A hand-built F5 key-down aimed at the frame, with a repeat count of 1 in lParam.
  MSG msg {hwnd, WM_KEYDOWN, VK_F5, 1, 0, {}};
  // TranslateAcceleratorW reports the key as taken even though, with the frame disabled, no
  // handler may run.
  EXPECT_TRUE(TranslateAcceleratorW(hwnd, frame->m_hAccelTable, &msg));
  EXPECT_TRUE(g_ran.empty());
  EnableWindow(hwnd, TRUE);
  DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = nullptr;
}

// Keys pressed in a modeless dialog's controls are the controls' before any frame's accelerators:
// Page Down in a list pages the list, a typed letter goes into the field.
TEST_F(Commands, KeysInAModelessDialogReachItsControlsBeforeTheFramesAccelerators) {
  // Page Down (VK_NEXT) and the letter x are keys the dialog's controls use themselves, so these
  // entries test whether the frame takes them first.
  ACCEL table[] = {
      {FVIRTKEY, VK_NEXT, ID_VIEW_ONLY},
      {FVIRTKEY, VK_F5, ID_FRAME_ONLY},
      {0, 'x', ID_APP_ONLY},
  };
  frame->m_hAccelTable = CreateAcceleratorTableW(table, 3);
  CDialog dialog;
  // The template provides the IDC_LIST list box and the IDC_NAME field used below.
  ASSERT_TRUE(dialog.Create(u"IDD_ALL_CONTROLS", frame));
  dialog.ShowWindow(SW_SHOW);
  CListCtrl rows;
  // Fifty rows are more than one page, so a working Page Down moves the selection off row 0.
  ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, CRect(10, 10, 200, 120), &dialog, 500));
  rows.InsertColumn(0, u"Row", LVCFMT_LEFT, 100);
  for (int i = 0; i < 50; ++i) rows.InsertItem(i, u"row");
  rows.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  HWND names = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_LIST);
  // Thirty entries likewise let Page Down move the list box's selection past index 0.
  for (int i = 0; i < 30; ++i) ::SendMessageW(names, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"name"));
  ::SendMessageW(names, LB_SETCURSEL, 0, 0);
  HWND field = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_NAME);
  Pump(30);  // the dialog is active, its first field focused
  struct Case {
    const char* what;
    HWND focus;
    Qt::Key key;
    std::function<bool()> reached;
  };
  // Each check tests that the control itself acted: a selection past row 0, or exactly one typed
  // character in the field.
  const Case cases[] = {
      {"Page Down in a list view", rows.GetSafeHwnd(), Qt::Key_PageDown, [&] { return rows.GetNextItem(-1, LVNI_SELECTED) > 0; }},
      {"Page Down in a list box", names, Qt::Key_PageDown, [&] { return ::SendMessageW(names, LB_GETCURSEL, 0, 0) > 0; }},
      {"a letter in a field", field, Qt::Key_X, [&] { return ::GetWindowTextLengthW(field) == 1; }},
  };
  for (const Case& c : cases) {
    g_ran.clear();
    ::SetFocus(c.focus);
    Pump(10);
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.what;
    QTest::keyClick(QApplication::focusWidget(), c.key, Qt::NoModifier);
    Pump(10);
    EXPECT_TRUE(g_ran.empty()) << c.what << ": the frame took the key";
    // The extra output names the focused widget class, the list view's focused and selected rows
    // and its rows per page, to help diagnose a failure.
    EXPECT_TRUE(c.reached()) << c.what << ": the control did not " << QApplication::focusWidget()->metaObject()->className() << " " << rows.GetNextItem(-1, LVNI_FOCUSED)<< " " << rows.GetNextItem(-1, LVNI_SELECTED) << " " << rows.GetCountPerPage();
  }
  // With the dialog gone, the same Page Down must go back to the frame's accelerators.
  dialog.DestroyWindow();
  // Outside the dialog the frame's keys are the frame's.
  g_ran.clear();
  QTest::keyClick(HostOf(frame->GetActiveView()->GetSafeHwnd()), Qt::Key_PageDown, Qt::NoModifier);
  Pump(10);
  EXPECT_EQ(g_ran, std::vector<std::string> {"view"});
  DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = nullptr;
}

// Keys that a modeless dialog and its focused control have no use for run the owner frame's
// accelerators, as they do in the frame: help and the program's commands work while the dialog is
// the active window. The keys the control uses stay with it. A dialog made without WS_POPUP is
// owned by the frame too, though its parent chain ends at itself.
TEST_F(Commands, KeysAModelessDialogHasNoUseForRunTheOwnerFramesAccelerators) {
  ACCEL table[] = {
      {FVIRTKEY, VK_F1, ID_FRAME_ONLY},
      {FVIRTKEY | FCONTROL, 'F', ID_DOC_ONLY},
      {FVIRTKEY, VK_F5, ID_VIEW_ONLY},
      {FVIRTKEY, VK_HOME, ID_APP_ONLY},
      {FVIRTKEY, VK_DOWN, ID_APP_ONLY},
      {FVIRTKEY, 'Q', ID_APP_ONLY},
      {FVIRTKEY | FCONTROL, 'C', ID_GATED},
  };
  // F1 and Ctrl+F are keys the dialog's controls do not use; Home, Down, Q and Ctrl+C are keys
  // they do use, so those entries must stay unused while a control has focus.
  frame->m_hAccelTable = CreateAcceleratorTableW(table, 7);
  // A copy is edited so that the template found by name, used for the popup case, keeps its
  // WS_POPUP style.
  DialogTemplate overlapped = *FindDialogTemplate(nullptr, u"IDD_ALL_CONTROLS");
  overlapped.style &= ~WS_POPUP;
  struct Owned {
    const char* what;
    const DialogTemplate* dialogTemplate;
  };
  const Owned owners[] = {
      {"popup dialog", FindDialogTemplate(nullptr, u"IDD_ALL_CONTROLS")},
      {"dialog without WS_POPUP", &overlapped},
  };
  for (const Owned& owned : owners) {
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(owned.dialogTemplate, frame)) << owned.what;
    dialog.ShowWindow(SW_SHOW);
    CListCtrl rows;
    ASSERT_TRUE(rows.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, CRect(10, 10, 200, 120), &dialog, 500));
    rows.InsertColumn(0, u"Row", LVCFMT_LEFT, 100);
    // Five rows in a fixed order: starting from row 2, Home selects row 0, Down selects row 3, and
    // typing Q selects "quince" at row 3 through the list's own search.
    for (const char16_t* name : {u"alpha", u"beta", u"gamma", u"quince", u"zeta"}) rows.InsertItem(rows.GetItemCount(), name);
    HWND field = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_NAME);
    Pump(30);
    struct Case {
      const char* what;
      HWND focus;
      Qt::Key key;
      Qt::KeyboardModifiers mods;
      std::vector<std::string> ran;
      int selectedAfter;  // the list's selected row afterwards (it starts at row 2); -2: not checked
    };
    const Case cases[] = {
        {"F1 in the list", rows.GetSafeHwnd(), Qt::Key_F1, Qt::NoModifier, {"frame"}, 2},
        {"Ctrl+F in the list", rows.GetSafeHwnd(), Qt::Key_F, Qt::ControlModifier, {"doc"}, 2},
        {"F5 in a field", field, Qt::Key_F5, Qt::NoModifier, {"view"}, -2},
        {"F1 in a field", field, Qt::Key_F1, Qt::NoModifier, {"frame"}, -2},
        {"Home in the list", rows.GetSafeHwnd(), Qt::Key_Home, Qt::NoModifier, {}, 0},
        {"Down in the list", rows.GetSafeHwnd(), Qt::Key_Down, Qt::NoModifier, {}, 3},
        {"a letter typed in the list", rows.GetSafeHwnd(), Qt::Key_Q, Qt::NoModifier, {}, 3},
        {"Ctrl+C in a field", field, Qt::Key_C, Qt::ControlModifier, {}, -2},
    };
    for (const Case& c : cases) {
      g_ran.clear();
      // Index -1 applies the cleared state to every row, so the next line leaves exactly row 2
      // selected and focused before each case.
      rows.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
      rows.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ::SetFocus(c.focus);
      Pump(10);
      ASSERT_NE(QApplication::focusWidget(), nullptr) << owned.what << ": " << c.what;
      // The key goes to whichever widget has focus, as a real key press would.
      QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
      Pump(10);
      EXPECT_EQ(g_ran, c.ran) << owned.what << ": " << c.what;
      // Cases whose focus is the field set -2 and skip this check, because the list's selection is
      // not relevant to them.
      if (c.selectedAfter != -2) {
        EXPECT_EQ(rows.GetNextItem(-1, LVNI_SELECTED), c.selectedAfter) << owned.what << ": " << c.what;
      }
    }
    dialog.DestroyWindow();
  }
  DestroyAcceleratorTable(frame->m_hAccelTable);
  frame->m_hAccelTable = nullptr;
}

TEST_F(Commands, IdleUpdatesTheBarsAndAFrameLaysThemOut) {
  auto* bar = new ButtonBar;
  // CBRS_TOP makes the layout dock the bar along the top edge.
  bar->m_dwStyle = CBRS_TOP;
  ASSERT_TRUE(bar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 24), frame, AFX_IDW_TOOLBAR));
  EXPECT_EQ(frame->GetControlBar(AFX_IDW_TOOLBAR), bar);
  frame->RecalcLayout();
  CRect client, barRect, viewRect;
  frame->GetClientRect(&client);
  bar->GetWindowRect(&barRect);
  frame->GetActiveView()->GetWindowRect(&viewRect);
  frame->ScreenToClient(&barRect);
  frame->ScreenToClient(&viewRect);
  // The bar spans the full client width at the 24-pixel height set by CalcFixedLayout, and the
  // view fills the rest below it.
  EXPECT_EQ(barRect, CRect(0, 0, client.Width(), 24));
  EXPECT_EQ(viewRect, CRect(0, 24, client.Width(), client.Height()));
  // Idle processing runs after a message is handled, so one is posted to trigger the update pass.
  PostMessageW(hwnd, WM_NULL, 0, 0);  // the idle moment follows a message
  ASSERT_TRUE(PumpUntil([&] { return bar->updates > 0; }));
  // With the delay argument FALSE the bar is hidden and the layout is redone right away, so the
  // view moves up to the top edge at once.
  frame->ShowControlBar(bar, FALSE, FALSE);
  frame->GetActiveView()->GetWindowRect(&viewRect);
  frame->ScreenToClient(&viewRect);
  EXPECT_EQ(viewRect.top, 0);
}

TEST_F(Commands, ClosingTheMainFrameClosesTheDocumentAndEndsTheProgram) {
  // Closing the main frame must destroy it, close its document, clear m_pMainWnd and post a quit
  // message.
  frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.GetDocTemplate(0)->GetDocumentCount(), 0);
  MSG msg;
  // The quit message is left in the queue, which is why it can be read back here.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

// ---- Reflection ------------------------------------------------------------------------------------

constexpr UINT NM_TESTCLICK = static_cast<UINT>(-2);

class ReflectingChild : public CWnd {
public:
  int reflected = 0;

protected:
  // Setting the result to 5 lets the test see, through the parent's SendMessage return value, that
  // the reflected handler answered.
  void OnReflectedClick(NMHDR*, LRESULT* result) {
    ++reflected;
    *result = 5;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
  ON_NOTIFY_REFLECT(NM_TESTCLICK, &ReflectingChild::OnReflectedClick)
END_MESSAGE_MAP()

class NotifiedParent : public CWnd {
public:
  int notified = 0;

protected:
  // One handler serves both child ids, so notified counts every notification that reached the
  // parent.
  void OnClick(NMHDR*, LRESULT*) { ++notified; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NotifiedParent, CWnd)
  ON_NOTIFY(NM_TESTCLICK, 77, &NotifiedParent::OnClick)
  ON_NOTIFY(NM_TESTCLICK, 78, &NotifiedParent::OnClick)
END_MESSAGE_MAP()

TEST(Reflection, AChildHandlesItsOwnNotificationBeforeItsParent) {
  NotifiedParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  ReflectingChild reflecting;
  CWnd plain;
  ASSERT_TRUE(reflecting.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 77));
  ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 78));
  NMHDR header {reflecting.GetSafeHwnd(), 77, NM_TESTCLICK};
  // Child 77 has a reflect entry, so it handles the notification, the return value is its 5, and
  // the parent's entry for 77 never runs.
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header)), 5);
  EXPECT_EQ(reflecting.reflected, 1);
  EXPECT_EQ(parent.notified, 0);
  NMHDR other {plain.GetSafeHwnd(), 78, NM_TESTCLICK};
  // The plain child has no reflect entry, so this notification falls through to the parent's map.
  parent.SendMessage(WM_NOTIFY, 78, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(parent.notified, 1);
  parent.DestroyWindow();
}

// ---- Colours and system commands ------------------------------------------------------------------

class ColouringParent : public CWnd {
public:
  std::vector<UINT> kinds;
  std::vector<UINT> commands;
  CBrush red {RGB(255, 0, 0)};

protected:
  // One OnCtlColor receives every WM_CTLCOLOR* message with its kind; only statics get blue text
  // and the red brush, and every other kind gets the base result.
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    kinds.push_back(kind);
    if (kind != CTLCOLOR_STATIC) return CWnd::OnCtlColor(dc, wnd, kind);
    dc->SetTextColor(RGB(0, 0, 255));
    return static_cast<HBRUSH>(red.GetSafeHandle());
  }
  void OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system command id are reserved for the system, so the id is masked
    // before it is recorded or compared.
    commands.push_back(id & 0xFFF0);
    // SC_KEYMENU is consumed here so no menu loop starts; every other command, including SC_CLOSE,
    // goes to the default handling.
    if ((id & 0xFFF0) != SC_KEYMENU) CWnd::OnSysCommand(id, lParam);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColouringParent, CWnd)
  ON_WM_CTLCOLOR()
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

TEST(ControlColours, OneHandlerAnswersEveryKindOfControlAndItsBrushPaintsTheControl) {
  ColouringParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  CWnd label;
  ASSERT_TRUE(label.Create(u"Static", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 1));
  label.Invalidate();
  label.UpdateWindow();
  ASSERT_FALSE(parent.kinds.empty());
  EXPECT_EQ(parent.kinds.back(), static_cast<UINT>(CTLCOLOR_STATIC));
  CDC* dc = label.GetDC();
  // Pixel (2,2) lies inside the empty static, so it shows the brush the parent returned.
  EXPECT_EQ(dc->GetPixel(2, 2), RGB(255, 0, 0)) << "the static is filled with the parent's brush";
  label.ReleaseDC(dc);

  parent.kinds.clear();
  const UINT messages[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                           WM_CTLCOLORDLG, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC};
  HDC screen = ::GetDC(nullptr);
  // Each message is sent to the one handler; the expected list below gives the kind that each
  // message must map to, in order.
  for (UINT message : messages) parent.SendMessage(message, reinterpret_cast<WPARAM>(screen), reinterpret_cast<LPARAM>(label.GetSafeHwnd()));
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(parent.kinds, (std::vector<UINT> {CTLCOLOR_MSGBOX, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_BTN,
                                              CTLCOLOR_DLG, CTLCOLOR_SCROLLBAR, CTLCOLOR_STATIC}));

  // Because the handler swallows SC_KEYMENU, the window must still exist afterwards.
  parent.SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
  EXPECT_TRUE(parent.GetSafeHwnd()) << "a handled system command does nothing more";
  parent.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(parent.commands, (std::vector<UINT> {SC_KEYMENU, SC_CLOSE}));
  EXPECT_FALSE(parent.GetSafeHwnd()) << "the default of the close command closes the window";
}

TEST(SystemCommands, F10AsksForTheMenuWithAKeyMenuCommandAlsoWithShift) {
  ColouringParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  parent.SetFocus();
  // F10 with and without Shift must each produce one SC_KEYMENU; F9 must produce no system command
  // at all.
  PressKey(Qt::Key_F10);
  PressKey(Qt::Key_F10, Qt::ShiftModifier);
  PressKey(Qt::Key_F9);
  EXPECT_EQ(parent.commands, (std::vector<UINT> {SC_KEYMENU, SC_KEYMENU}));
  parent.DestroyWindow();
}

// A parent with a picture behind its labels, as an about box has.
class PictureParent : public CWnd {
protected:
  void OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    // Fills the whole client area with a solid green that stands in for a picture.
    dc.FillSolidRect(&r, RGB(0, 128, 0));
  }
  HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT) {
    // Transparent mode together with the null brush leaves the static's background unpainted, so
    // the parent's fill shows through.
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PictureParent, CWnd)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(ControlColours, AHollowBrushLetsTheParentsPictureShowThroughAStatic) {
  PictureParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  // The parent is painted before the label exists, so the green is already there behind it.
  parent.UpdateWindow();
  CWnd label;
  ASSERT_TRUE(label.Create(u"Static", u"Version", WS_CHILD | WS_VISIBLE, CRect(20, 30, 120, 50), &parent, 1));
  label.UpdateWindow();
  CDC* dc = label.GetDC();
  // A point near the label's far corner, away from its text, should show the parent's green.
  EXPECT_EQ(dc->GetPixel(98, 18), RGB(0, 128, 0)) << "the parent's picture under the label";
  label.ReleaseDC(dc);
  parent.DestroyWindow();
}

}  // namespace
