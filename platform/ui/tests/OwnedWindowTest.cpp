// Owned top-level windows as the desktop's window manager sees them: which window each is said to
// belong to (so that the manager keeps it above that one), also for a dialog in its modal loop, the
// rectangle of a window placed before the manager has framed it, and a size the program gives a
// shown window while the manager's reports of the size before are still on their way.

#include "platform/ui/afx/CDialog.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/internal/WindowTable.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

LPCWSTR PlainClass() { return AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_WINDOW)); }

HWND MakeTop(HWND owner, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  return CreateWindowExW(0, PlainClass(), u"", style, 40, 40, 200, 150, owner, nullptr, nullptr, nullptr);
}

TEST(OwnedWindows, TheDesktopHearsOfTheOwnerExceptWhileTheWindowIsMinimised) {
  HWND owner = MakeTop(nullptr);
  HWND owned = MakeTop(owner);
  HWND alone = MakeTop(nullptr);
  Pump();
  EXPECT_EQ(qvui::DesktopOwner(owned), owner);
  EXPECT_EQ(qvui::DesktopOwner(owner), nullptr);
  EXPECT_EQ(qvui::DesktopOwner(alone), nullptr);

  // Minimised, the window would take its owner along on the desktop.
  ShowWindow(owned, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([owned] { return IsIconic(owned); }));
  EXPECT_EQ(qvui::DesktopOwner(owned), nullptr) << "while minimised";
  ShowWindow(owned, SW_RESTORE);
  ASSERT_TRUE(PumpUntil([owned] { return !IsIconic(owned); }));
  EXPECT_EQ(qvui::DesktopOwner(owned), owner) << "restored";

  for (HWND w : {owned, alone, owner}) DestroyWindow(w);
}

// A modal dialog of the main window while a window the main window owns is up (the results beside
// the main window) belongs to that window, so that the desktop keeps the dialog above both; a
// minimised or hidden one does not count.
TEST(OwnedWindows, AModalDialogBelongsToTheNewestShownWindowItsOwnerOwns) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, PlainClass(), u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  HWND beside = MakeTop(main.GetSafeHwnd());
  HWND hidden = MakeTop(main.GetSafeHwnd(), WS_OVERLAPPEDWINDOW);
  Pump();
  const struct {
    void (*before)(HWND);
    bool besideCounts;
    const char* what;
  } cases[] = {
      {[](HWND) {}, true, "a shown window beside"},
      {[](HWND w) { ShowWindow(w, SW_MINIMIZE); }, false, "a minimised window beside"},
  };
  for (const auto& c : cases) {
    c.before(beside);
    Pump();
    CDialog dialog(200, &main);
    HWND seen = reinterpret_cast<HWND>(1);
    RunModal(dialog, [&](CDialog& d) {
      seen = qvui::DesktopOwner(d.GetSafeHwnd());
      d.EndDialog(IDOK);
    });
    EXPECT_EQ(seen, c.besideCounts ? beside : main.GetSafeHwnd()) << c.what;
  }
  DestroyWindow(hidden);
  DestroyWindow(beside);
  main.DestroyWindow();
}

// The results window is placed by its saved rectangle before it shows: once the desktop has put its
// frame around it, the rectangle must still be the saved one, not larger by the frame.
TEST(OwnedWindows, AWindowPlacedBeforeItIsFramedKeepsItsRectangle) {
  const QMargins frame(1, 24, 1, 1);
  qvui::NoteDesktopFrame(frame, true);
  HWND owner = MakeTop(nullptr);
  HWND placed = MakeTop(owner, WS_OVERLAPPEDWINDOW);
  SetWindowPos(placed, nullptr, 100, 80, 1031, 610, SWP_NOZORDER | SWP_NOACTIVATE);
  CRect r;
  GetWindowRect(placed, &r);
  EXPECT_EQ(r, CRect(100, 80, 1131, 690));
  // What the desktop makes of it: the window inside the frame it will draw.
  EXPECT_EQ(HostOf(placed)->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()), QSize(1031, 610));
  RECT client;
  GetClientRect(placed, &client);
  EXPECT_EQ(client.bottom, HostOf(placed)->height()) << "the client area is measured inside the frame too";
  qvui::NoteDesktopFrame(QMargins(), true);
  DestroyWindow(placed);
  DestroyWindow(owner);
}

// The desktop's report of a window's size, as it comes from the window system.
void ReportSize(HWND hwnd, QSize size) {
  QWindow* window = HostOf(hwnd)->windowHandle();
  window->setGeometry(QRect(window->position(), size));
}

// A shown window grows (the progress dialog for the message at its end): a report the desktop sent
// before it carried that out still shows the size before, and must neither shrink the window nor
// leave its record at that size. A size the program did not ask for (the user drags the frame of a
// sizable window) is taken.
TEST(OwnedWindows, AReportOfTheSizeBeforeDoesNotUndoAGrowth) {
  const struct {
    DWORD style;
    const char* what;
  } cases[] = {{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, "a fixed dialog"},
               {WS_OVERLAPPEDWINDOW | WS_VISIBLE, "a sizable window"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND hwnd = MakeTop(nullptr, c.style);
    Pump();
    const QSize before = HostOf(hwnd)->size();
    CRect grown;
    GetWindowRect(hwnd, &grown);
    grown.bottom += 80;
    SetWindowPos(hwnd, nullptr, 0, 0, grown.Width(), grown.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const QSize asked = HostOf(hwnd)->size();
    ASSERT_EQ(asked, before + QSize(0, 80));
    RECT client {};
    GetClientRect(hwnd, &client);
    const LONG clientHeight = client.bottom;

    ReportSize(hwnd, before);
    Pump(100);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.bottom, clientHeight) << "the record took the size before";
    EXPECT_TRUE(PumpUntil([&] { return HostOf(hwnd)->size() == asked; })) << "the window did not ask again";

    if (c.style & WS_THICKFRAME) {
      const QSize dragged = asked + QSize(30, 20);
      ReportSize(hwnd, dragged);
      EXPECT_TRUE(PumpUntil([&] {
        GetClientRect(hwnd, &client);
        return client.bottom == clientHeight + 20;
      })) << "the user's drag was not taken";
      Pump(100);
      EXPECT_EQ(HostOf(hwnd)->size(), dragged);
    }
    DestroyWindow(hwnd);
  }
}

// On a real X display: the hint the window manager reads (WM_TRANSIENT_FOR), which Qt writes only
// for dialogs and takes away from other windows it shows.
xcb_window_t TransientFor(HWND hwnd) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11->connection();
  const auto window = static_cast<xcb_window_t>(HostOf(hwnd)->winId());
  xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                                                         &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t)) return 0;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

TEST(OwnedWindowsOnX11, TheOwnerIsWrittenWhereTheWindowManagerReadsIt) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  HWND owner = MakeTop(nullptr);
  HWND owned = MakeTop(owner);
  HWND alone = MakeTop(nullptr);
  Pump(200);
  const auto ownerWindow = static_cast<xcb_window_t>(HostOf(owner)->winId());
  EXPECT_EQ(TransientFor(owned), ownerWindow);
  EXPECT_EQ(TransientFor(alone), 0u);
  // Hidden and shown again, which is when Qt takes the hint away.
  ShowWindow(owned, SW_HIDE);
  ShowWindow(owned, SW_SHOW);
  Pump(200);
  EXPECT_EQ(TransientFor(owned), ownerWindow) << "shown again";
  ShowWindow(owned, SW_MINIMIZE);
  Pump(200);
  EXPECT_EQ(TransientFor(owned), 0u) << "minimised";
  ShowWindow(owned, SW_RESTORE);
  Pump(200);
  EXPECT_EQ(TransientFor(owned), ownerWindow) << "restored";
  for (HWND w : {owned, alone, owner}) DestroyWindow(w);
}

}  // namespace
