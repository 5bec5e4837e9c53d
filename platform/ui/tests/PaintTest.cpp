// Painting: what a paint message draws and what a DC draws outside one both reach the screen and
// stay; invalid parts are painted again, erased with the class background first; the frame is
// drawn around the client area; a window region clips drawing and hitting.

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CRgn.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/internal/WindowTable.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/windc.h"
#include "platform/core/module.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Two colours far apart, so that a pixel in a screen shot tells which path drew it: kPaint only
// comes from OnPaint, kDirect only from a DC used outside a paint message.
constexpr COLORREF kPaint = RGB(0, 0, 200);
constexpr COLORREF kDirect = RGB(220, 0, 0);

// Paints its client area blue, in the top-left quarter only when asked to.
class PaintingWnd : public CWnd {
public:
  // Counts OnPaint calls; tests compare it before and after to show that something reached the
  // screen without a paint message.
  int paints = 0;
  CRect lastPaint;
  bool quarter = false;

protected:
  // The CPaintDC begins painting, so rcPaint holds the invalid part; with quarter set, the rest of
  // the invalid part keeps only what erasing left, which is what the erase tests look for.
  void OnPaint() {
    ++paints;
    CPaintDC dc(this);
    lastPaint = dc.m_ps.rcPaint;
    CRect r;
    GetClientRect(&r);
    if (quarter) r = CRect(0, 0, r.Width() / 2, r.Height() / 2);
    dc.FillSolidRect(&r, kPaint);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintingWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// What the screen shows of the window: its widgets rendered as the desktop would show them.
QImage Screen(HWND hwnd) { return HostOf(hwnd)->grab().toImage().convertToFormat(QImage::Format_RGB32); }

class Painting : public ::testing::Test {
protected:
  // WS_EX_CLIENTEDGE gives a 2-pixel sunken edge, so client point (x, y) is pixel (2 + x, 2 + y)
  // of the 120 by 100 shot and the client area is 116 by 96.
  void SetUp() override {
    ASSERT_TRUE(wnd.CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(CS_DBLCLKS, nullptr, GetSysColorBrush(COLOR_WINDOW)),
                             u"paint", WS_POPUP | WS_VISIBLE, 40, 40, 120, 100, nullptr, nullptr));
    // Waits for the first paint, then pumps a little more so the shot is taken after that paint
    // has reached the screen.
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
    Pump(20);
  }
  void TearDown() override { wnd.DestroyWindow(); }
  PaintingWnd wnd;
};

TEST_F(Painting, ThePaintMessageDrawsTheClientAreaInsideTheFrame) {
  QImage shot = Screen(wnd.GetSafeHwnd());
  ASSERT_EQ(shot.size(), QSize(120, 100));
  EXPECT_EQ(shot.pixel(60, 50), Rgb(kPaint));
  EXPECT_EQ(shot.pixel(2, 2), Rgb(kPaint));  // the first client pixel, inside a 2-pixel edge
  EXPECT_NE(shot.pixel(0, 0), Rgb(kPaint));  // the sunken edge
  EXPECT_NE(shot.pixel(119, 99), Rgb(kPaint));
}

TEST_F(Painting, DrawingThroughAClientDcOutsidePaintStaysOnScreen) {
  int paintsBefore = wnd.paints;
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(10, 10, 20, 20, kDirect);
  }
  Pump(30);
  QImage shot = Screen(wnd.GetSafeHwnd());
  EXPECT_EQ(shot.pixel(2 + 15, 2 + 15), Rgb(kDirect));
  EXPECT_EQ(shot.pixel(2 + 50, 2 + 50), Rgb(kPaint));
  EXPECT_EQ(wnd.paints, paintsBefore);  // drawn without a paint message
  // The same through GetDC/ReleaseDC, clipped to the client area.
  CDC* dc = wnd.GetDC();
  // Reaches past the client area on three sides; clipping keeps client rows 0 to 5, so shot pixel
  // (50, 4), client (48, 2), turns red while the edge at row 0 does not.
  dc->FillSolidRect(-10, -10, 500, 16, kDirect);
  wnd.ReleaseDC(dc);
  Pump(30);
  shot = Screen(wnd.GetSafeHwnd());
  EXPECT_EQ(shot.pixel(50, 4), Rgb(kDirect));
  EXPECT_NE(shot.pixel(50, 0), Rgb(kDirect));  // the frame stays
}

TEST_F(Painting, InvalidPartsArePaintedAgainAfterTheBackgroundIsErased) {
  {
    CClientDC dc(&wnd);
    // Covers the whole 116 by 96 client area, so any pixel not painted again afterwards stays
    // kDirect.
    dc.FillSolidRect(0, 0, 116, 96, kDirect);
  }
  wnd.quarter = true;
  CRect part(0, 0, 40, 30);
  wnd.InvalidateRect(&part, TRUE);
  // UpdateWindow sends the paint at once, so lastPaint can be checked on the next line without
  // pumping.
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.lastPaint, part);
  Pump(30);
  QImage shot = Screen(wnd.GetSafeHwnd());
  // The quarter is 58 by 48, which covers the whole 40 by 30 invalid part, so no background is
  // left showing in it.
  EXPECT_EQ(shot.pixel(2 + 5, 2 + 5), Rgb(kPaint));     // painted again
  EXPECT_EQ(shot.pixel(2 + 100, 2 + 80), Rgb(kDirect)); // outside the invalid part: untouched
  // Erased to the class background where the painting left the invalid part alone.
  wnd.quarter = true;
  CRect wide(0, 0, 116, 20);
  wnd.InvalidateRect(&wide, TRUE);
  wnd.UpdateWindow();
  Pump(30);
  shot = Screen(wnd.GetSafeHwnd());
  // The quarter covers only x below 58 of the 116-wide part, so client (100, 10) shows the erased
  // COLOR_WINDOW.
  EXPECT_EQ(shot.pixel(2 + 100, 2 + 10), Rgb(GetSysColor(COLOR_WINDOW)));
}

TEST_F(Painting, ResizesWithoutAPaintBetweenKeepWhatWasDrawnInTheSmallestSize) {
  PaintingWnd child;
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, nullptr, GetSysColorBrush(COLOR_WINDOW)), u"child",
                             WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, wnd.GetSafeHwnd(), nullptr));
  ASSERT_TRUE(PumpUntil([&] { return child.paints > 0; }));
  {
    CClientDC dc(&child);
    dc.FillSolidRect(0, 0, 80, 60, kDirect);
  }
  child.quarter = true;  // what the paint leaves of the uncovered part is erased to the background
  // Laid out twice before anything is painted: smaller, then back to its size.
  child.SetWindowPos(nullptr, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER);
  child.SetWindowPos(nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER);
  child.UpdateWindow();
  Pump(30);
  QImage shot = Screen(wnd.GetSafeHwnd());
  const int x = 2 + 10, y = 2 + 10;  // the child's origin on the screen shot
  // Worked through: (15, 10) lies in 30 by 20 and keeps kDirect; (35, 25) lies outside it but
  // inside the 40 by 30 quarter and is painted; (60, 50) lies outside both and shows the
  // background.
  EXPECT_EQ(shot.pixel(x + 15, y + 10), Rgb(kDirect));  // inside the smaller size: kept
  EXPECT_EQ(shot.pixel(x + 35, y + 25), Rgb(kPaint));   // uncovered, painted again
  EXPECT_EQ(shot.pixel(x + 60, y + 50), Rgb(GetSysColor(COLOR_WINDOW)));
  child.DestroyWindow();
}

TEST_F(Painting, TheWindowDcDrawsTheFrameToo) {
  {
    CWindowDC dc(&wnd);
    // A window DC starts at the window's top-left corner, not the client area's, so this fill
    // covers the sunken edge as well.
    dc.FillSolidRect(0, 0, 120, 100, kDirect);
  }
  Pump(30);
  QImage shot = Screen(wnd.GetSafeHwnd());
  EXPECT_EQ(shot.pixel(0, 0), Rgb(kDirect));
  EXPECT_EQ(shot.pixel(60, 50), Rgb(kDirect));
}

TEST_F(Painting, AWindowRegionLimitsWhereTheWindowIsHit) {
  CRgn region;
  region.CreateRectRgn(0, 0, 60, 50);
  // Detach hands the region to the window, which owns it from then on; the CRgn must not delete
  // it.
  EXPECT_TRUE(wnd.SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE));
  RECT r;
  wnd.GetWindowRect(&r);
  // Hit points are in screen coordinates; 30, 30 from the corner lies inside the 60 by 50 region,
  // while 90, 80 lies outside it although still inside the window.
  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 30, r.top + 30)), HTCLIENT);
  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(r.left + 90, r.top + 80)), HTNOWHERE);
  CRgn back;
  // GetWindowRgn copies into a region that must already exist, so an empty one is made to receive
  // it.
  back.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(wnd.GetWindowRgn(static_cast<HRGN>(back.GetSafeHandle())), SIMPLEREGION);
  CRect box;
  back.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 60, 50));
}

// An icon of 4 by 4 pixels: green with a transparent top-left quarter.
HICON GreenIcon() {
  HDC screen = ::GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4), mask = CreateCompatibleBitmap(screen, 4, 4);
  ::ReleaseDC(nullptr, screen);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, colour);
  CDC::FromHandle(memory)->FillSolidRect(0, 0, 4, 4, RGB(0, 160, 0));
  SelectObject(memory, mask);
  // In the mask, black marks opaque pixels and white transparent ones; the white 2 by 2 block
  // makes the top-left quarter transparent.
  CDC::FromHandle(memory)->FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
  CDC::FromHandle(memory)->FillSolidRect(0, 0, 2, 2, RGB(255, 255, 255));
  SelectObject(memory, old);
  DeleteDC(memory);
  ICONINFO info {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  // The test relies on the icon holding its own copies, so deleting both bitmaps here leaves it
  // whole.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

TEST_F(Painting, IconsDrawWithTheirTransparencyAtAnySize) {
  HICON icon = GreenIcon();
  ASSERT_NE(icon, nullptr) << "the icon keeps its own copy of the bitmaps";
  CClientDC dc(&wnd);
  struct Case {
    UINT flags;
    int size;
    COLORREF inside, transparentCorner;
  };
  const Case cases[] = {
      {DI_NORMAL, 0, RGB(0, 160, 0), kDirect},
      {DI_NORMAL, 8, RGB(0, 160, 0), kDirect},
      {DI_IMAGE, 0, RGB(0, 160, 0), RGB(0, 0, 0)},
      {DI_MASK, 0, RGB(0, 0, 0), RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    dc.FillSolidRect(0, 0, 20, 20, kDirect);
    ASSERT_TRUE(DrawIconEx(dc, 2, 2, icon, c.size, c.size, 0, nullptr, c.flags)) << c.flags;
    // A size of 0 draws the icon at its own 4 by 4; the third check then looks at the pixel just
    // past its bottom-right corner, e.g. (6, 6) at size 4 or (10, 10) at size 8.
    int size = c.size ? c.size : 4;
    EXPECT_EQ(dc.GetPixel(2 + size - 1, 2 + size - 1), c.inside) << "flags " << c.flags << " size " << size;
    EXPECT_EQ(dc.GetPixel(2, 2), c.transparentCorner) << "flags " << c.flags << " size " << size;
    EXPECT_EQ(dc.GetPixel(2 + size, 2 + size), kDirect) << "nothing beyond the icon";
  }
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL)) << "a destroyed icon";

  HICON information = LoadIconW(nullptr, IDI_INFORMATION);
  ASSERT_NE(information, nullptr);
  // Resource 1 is not one of the desktop's predefined icons, so the load fails.
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  dc.FillSolidRect(0, 0, 40, 40, kDirect);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, information));
  int changed = 0;
  // Counts changed pixels over the desktop icon size; over 50 shows a real picture was drawn, not
  // a dot or nothing.
  for (int y = 0; y < GetSystemMetrics(SM_CYICON); ++y)
    for (int x = 0; x < GetSystemMetrics(SM_CXICON); ++x) changed += dc.GetPixel(x, y) != kDirect;
  EXPECT_GT(changed, 50) << "the desktop's information icon is a picture at the desktop's icon size";
}

TEST_F(Painting, AWindowKeepsItsIconsAndTheDesktopShowsTheBigOne) {
  HICON icon = GreenIcon();
  // SetIcon returns the big icon set before, none on a fresh window; the small one stays unset and
  // is not filled in from the big one.
  EXPECT_EQ(wnd.SetIcon(icon, TRUE), nullptr);
  EXPECT_EQ(wnd.GetIcon(TRUE), icon);
  EXPECT_EQ(wnd.GetIcon(FALSE), nullptr);
  EXPECT_FALSE(HostOf(wnd.GetSafeHwnd())->windowIcon().isNull());
  EXPECT_EQ(wnd.SetIcon(nullptr, TRUE), icon) << "the icon before";
  EXPECT_TRUE(HostOf(wnd.GetSafeHwnd())->windowIcon().isNull());
  DestroyIcon(icon);
}

// The program's own pictures (res/testimages.images).
TEST_F(Painting, TheProgramsBitmapsIconsAndCursorsLoadFromItsResources) {
  HMODULE program = GetModuleHandleW(nullptr);
  CBitmap layout;
  ASSERT_TRUE(layout.LoadBitmap(126));
  BITMAP bm {};
  layout.GetBitmap(&bm);
  // Both dimensions compared as one value, so a failure prints width and height together.
  EXPECT_EQ((std::vector<LONG> {bm.bmWidth, bm.bmHeight}), (std::vector<LONG> {6, 4}));
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap* old = memory.SelectObject(&layout);
  EXPECT_EQ(memory.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(memory.GetPixel(5, 3), RGB(0, 0, 255));
  // The old bitmap goes back before the memory DC is destroyed, so the CBitmap is not left
  // selected.
  memory.SelectObject(old);

  struct Missing {
    HMODULE module;
    LPCWSTR name;
  };
  const Missing missing[] = {{program, MAKEINTRESOURCEW(127)}, {nullptr, MAKEINTRESOURCEW(126)},
                             {GetModuleFromAddress(reinterpret_cast<const void*>(&LoadIconW)), MAKEINTRESOURCEW(126)}};
  for (const Missing& m : missing) EXPECT_EQ(LoadBitmapW(m.module, m.name), nullptr) << "no such bitmap in that module";
  CBitmap none;
  EXPECT_FALSE(none.LoadBitmap(u"NOBITMAP"));

  HICON icon = LoadIconW(program, u"idi_TestProgram");
  ASSERT_NE(icon, nullptr) << "names are compared without case";
  EXPECT_EQ(LoadIconW(program, u"IDI_TESTPROGRAM"), icon) << "one handle for every load";
  EXPECT_TRUE(DestroyIcon(icon));
  CClientDC dc(&wnd);
  dc.FillSolidRect(0, 0, 20, 20, kDirect);
  // The shared handle still draws after DestroyIcon reported success.
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL)) << "a shared icon outlives DestroyIcon";
  EXPECT_EQ(dc.GetPixel(1, 1), kDirect) << "its transparent corner";
  EXPECT_EQ(dc.GetPixel(6, 6), RGB(0, 160, 0));

  HCURSOR cursor = LoadCursorW(program, MAKEINTRESOURCEW(155));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(LoadCursorW(program, MAKEINTRESOURCEW(155)), cursor);
  QCursor shown = qvui::CursorFor(cursor);
  // CursorFor turns the handle into a QCursor that keeps the resource's hot spot and 16 by 16
  // picture.
  EXPECT_EQ(shown.hotSpot(), QPoint(3, 5));
  EXPECT_EQ(shown.pixmap().size(), QSize(16, 16));
  EXPECT_EQ(LoadCursorW(program, MAKEINTRESOURCEW(156)), nullptr);
}

}  // namespace
