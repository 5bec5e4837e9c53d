// Docking: the frame's dock bars and their rows, the fixed order of the frame's layout, where a
// dragged bar may dock, floating frames, the drag and resize loops driven by queued mouse and key
// messages, and the dock state written to an archive and read back.

#include "platform/core/CArchive.h"
#include "platform/core/CMemFile.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/bars/CDockBar.h"
#include "platform/ui/bars/CDockContext.h"
#include "platform/ui/bars/CDockState.h"
#include "platform/ui/bars/CMiniFrameWnd.h"
#include "platform/ui/bars/CToolBar.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/windc.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Control IDs for the test bars. Tests that need more bars take offsets from these (ID_BAR_A + 10,
// ID_BAR_D + 1, ID_BAR_D + 2) so that each bar in a frame has its own ID, because dock state
// records are matched to bars by ID.
constexpr UINT ID_BAR_A = 0xE840, ID_BAR_B = 0xE841, ID_BAR_C = 0xE842, ID_BAR_D = 0xE843;

// A bar of a fixed size: `horz` when horizontal, turned when vertical; stretched, as long as its
// side. With CBRS_SIZE_DYNAMIC it answers the layout modes as a tool bar does and notes each
// request.
class TestBar : public CControlBar {
public:
  // m_width starts as the horizontal length and changes only on an LM_COMMIT request. It is the
  // width answered for horizontal docking, for the MRU width and for any negative length.
  explicit TestBar(CSize horz) : m_horz(horz), m_width(horz.cx) {}

  // The CBRS_ bits of `style` go to the bar's own style, and the rest go to the window style. The
  // window starts as an empty rectangle because docking gives it its place.
  BOOL Create(CWnd* parent, UINT id, DWORD style = CBRS_ALIGN_TOP, LPCWSTR title = u"bar") {
    // This must be set before the window exists: docking reads the alignment and CBRS_SIZE_DYNAMIC
    // from m_dwStyle, not from the window style.
    m_dwStyle = style & CBRS_ALL;
    return CWnd::Create(nullptr, title, WS_CHILD | WS_VISIBLE | (style & ~CBRS_ALL), CRect(0, 0, 0, 0), parent, id);
  }
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override {
    // A vertical bar has its horizontal size turned. For example, (100, 26) becomes (26, 100),
    // which is why a bar docked on the left is 26 wide.
    CSize size = horz ? m_horz : CSize(m_horz.cy, m_horz.cx);
    // Stretching makes the length along the side 32767, so the dock bar clips the bar to the whole
    // side.
    if (stretch) (horz ? size.cx : size.cy) = 32767;
    return size;
  }
  CSize CalcDynamicLayout(int length, DWORD mode) override {
    // Without CBRS_SIZE_DYNAMIC the base class answers, so only dynamic bars record requests.
    if (!(m_dwStyle & CBRS_SIZE_DYNAMIC)) return CControlBar::CalcDynamicLayout(length, mode);
    requests.push_back({length, mode});
    // Docked vertically, the bar is as wide as it is high horizontally and as long as its
    // committed width. With m_horz (120, 26) and m_width 120, the answer is (26, 120).
    if (mode & LM_VERTDOCK) return CSize(m_horz.cy, m_width);
    // A commit stores the length, so later horizontal, MRU and commit requests answer with it.
    // This is how a resize drag leaves its result in m_width.
    if (mode & LM_COMMIT) m_width = length;
    // & binds tighter than ||, so this reads as: any of these mode bits, or any negative length.
    if (mode & (LM_HORZDOCK | LM_MRUWIDTH | LM_COMMIT) || length < 0) return CSize(m_width, m_horz.cy);
    // Any other request is a free length, limited to at least 40. For example, a length of -110
    // from dragging a border inwards hits the earlier negative-length branch, but a length of 10
    // gives (40, 26).
    return CSize(std::max(40, length), m_horz.cy);
  }
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

  // One recorded CalcDynamicLayout call: the requested length and the LM_ mode bits.
  struct Request {
    int length;
    DWORD mode;
  };
  // Every request since the last clear. Tests clear it before an action and then read the last
  // entry.
  std::vector<Request> requests;
  // The size when horizontal. Its cy is also the thickness across the side in every orientation.
  CSize m_horz;
  int m_width;
};

// The window rectangle in screen coordinates, returned by value so it can be compared directly.
CRect ScreenRect(const CWnd& wnd) {
  CRect r;
  wnd.GetWindowRect(&r);
  return r;
}

// The window rectangle in its parent's client coordinates.
CRect InParent(const CWnd& wnd) {
  CRect r = ScreenRect(wnd);
  // This needs a parent window. For a docked bar the parent is its dock bar, so the result is the
  // bar's place inside that dock bar.
  wnd.GetParent()->ScreenToClient(&r);
  return r;
}

// Mouse messages carry client coordinates. This turns a screen point into `wnd`'s client
// coordinates and packs it the way WM_MOUSEMOVE and the button messages expect.
LPARAM At(const CWnd& wnd, CPoint screen) {
  wnd.ScreenToClient(&screen);
  return MAKELPARAM(screen.x, screen.y);
}

// The control ID of the parent, which for a docked bar is the AFX_IDW_DOCKBAR_ ID of the side it
// sits on.
UINT ParentId(const CWnd& wnd) { return static_cast<UINT>(wnd.GetParent()->GetDlgCtrlID()); }

// A copy of the dock bar's slot array. A nullptr marks the end of a row, so an empty dock bar is
// {nullptr} and one row of a and b is {nullptr, &a, &b, nullptr}.
std::vector<CControlBar*> Rows(const CDockBar* dockBar) {
  std::vector<CControlBar*> rows;
  for (INT_PTR i = 0; i < dockBar->m_arrBars.GetSize(); ++i) rows.push_back(dockBar->m_arrBars[i]);
  return rows;
}

class Docking : public ::testing::Test {
protected:
  void SetUp() override {
    // A frame placed at (60, 60, 700, 520) with a view filling its client area. The fixture owns
    // only the pointer, and TearDown destroys the window.
    frame = MakeFrameWithView(view, u"frame", CRect(60, 60, 700, 520));
    ASSERT_NE(frame, nullptr);
    // This makes the four side dock bars before any test docks anything.
    frame->EnableDocking(CBRS_ALIGN_ANY);
    // The desktop activates and frames the new window first: positions are read after that.
    Pump(10);
    // `client` and `origin` are read after the pump. Tests add `origin` to client-relative points
    // to get the screen points that docking and mouse messages use.
    frame->GetClientRect(&client);
    origin = CPoint(0, 0);
    frame->ClientToScreen(&origin);
  }
  void TearDown() override {
    // The frame is destroyed only while it is still a window. A test that closes the frame itself
    // sets `frame` to null so nothing is destroyed twice.
    if (frame && IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
  }

  // The cast is meant for dock bar IDs: any other ID's control bar would be cast all the same.
  CDockBar* DockBar(UINT id) { return static_cast<CDockBar*>(frame->GetControlBar(id)); }
  // A bar made in the frame and docked on a side, at a rectangle (screen coordinates) when given.
  void Dock(TestBar& bar, UINT id, UINT side, const CRect* at = nullptr, DWORD style = CBRS_ALIGN_TOP) {
    ASSERT_TRUE(bar.Create(frame, id, style));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    // A null `at` docks the bar in a new last row. A rectangle places it in the row and at the
    // position under that rectangle.
    frame->DockControlBar(&bar, side, at);
  }
  CMiniDockFrameWnd* FloatingFrameOf(CControlBar& bar) {
    // A docked bar's dock bar is a child of the main frame, so the cast fails and the result is
    // null. It is non-null only when the bar's dock bar sits in a mini dock frame.
    return bar.m_pDockBar ? dynamic_cast<CMiniDockFrameWnd*>(bar.m_pDockBar->GetParent()) : nullptr;
  }
  // Presses the left button on the bar at `grab` (its client coordinates) while the messages
  // posted before wait in the queue: the drag loop reads them.
  void PressOn(CWnd& wnd, CPoint grab) { wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab.x, grab.y)); }

  // Set by SetUp. It is null after a test that closed the frame on purpose.
  CFrameWnd* frame {};
  // The frame's view, kept here so layout tests can read the rectangle it was left with.
  CWnd view;
  CRect client;
  CPoint origin;  // the frame's client area on the screen
};

// ---- Dock bars, rows and layout ----------------------------------------------------------------

TEST_F(Docking, EnableDockingMakesTheDockBarsAskedFor) {
  // One side: its dock bar ID and the alignment style that bar must carry.
  struct Case {
    UINT id;
    DWORD align;
  };
  const Case sides[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                        {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                        {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT},
                        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM}};
  for (const Case& side : sides) {
    CControlBar* bar = frame->GetControlBar(side.id);
    // IDs are printed in hex so a failing side can be told apart.
    ASSERT_NE(bar, nullptr) << std::hex << side.id;
    EXPECT_TRUE(bar->IsKindOf(RUNTIME_CLASS(CDockBar)));
    EXPECT_TRUE(bar->IsDockBar());
    EXPECT_EQ(bar->GetParent(), frame);
    EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, side.align) << std::hex << side.id;
    EXPECT_EQ(DockBar(side.id)->GetDockedCount(), 0);
    // A fresh dock bar holds only the terminator of its single empty row.
    EXPECT_EQ(Rows(DockBar(side.id)), std::vector<CControlBar*> {nullptr});
  }
  // A second call with the same sides must not add another set of dock bars.
  frame->EnableDocking(CBRS_ALIGN_ANY);
  int dockBars = 0;
  // Counts every dock bar in the frame's list of control bars, so a duplicate set would show as 8.
  for (CControlBar* bar : frame->m_listControlBars) dockBars += bar->IsDockBar() ? 1 : 0;
  EXPECT_EQ(dockBars, 4) << "enabling again makes no second set";

  // A second frame on the heap. Its window is destroyed at the end of the test.
  auto* other = new CFrameWnd;
  ASSERT_TRUE(other->Create(nullptr, u"other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  // Only the sides named in the style get a dock bar, so the other two lookups return null.
  other->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
  EXPECT_NE(other->GetControlBar(AFX_IDW_DOCKBAR_TOP), nullptr);
  EXPECT_NE(other->GetControlBar(AFX_IDW_DOCKBAR_LEFT), nullptr);
  EXPECT_EQ(other->GetControlBar(AFX_IDW_DOCKBAR_RIGHT), nullptr);
  EXPECT_EQ(other->GetControlBar(AFX_IDW_DOCKBAR_BOTTOM), nullptr);
  other->DestroyWindow();
}

TEST_F(Docking, BarsDockedOnOneSideFormRows) {
  // Five bars of different widths, all 26 high, so that row and column positions can be worked out
  // by hand.
  TestBar a(CSize(100, 26)), b(CSize(80, 26)), c(CSize(60, 26)), d(CSize(50, 26)), e(CSize(70, 26));
  Dock(a, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  CDockBar* top = DockBar(AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(a.m_pDockBar, top);
  EXPECT_EQ(ParentId(a), AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(InParent(a), CRect(-2, -2, 98, 24)) << "the first bar tucks its outer 2 pixels under the edges";

  // To the right of a, in its row: the same row, where it was put.
  CRect right = ScreenRect(a);
  // The rectangle starts 10 pixels past a's right end, far enough from a that b keeps the gap
  // instead of being pushed against it.
  right.OffsetRect(right.Width() + 10, 0);
  Dock(b, ID_BAR_B, AFX_IDW_DOCKBAR_TOP, &right);
  EXPECT_EQ(Rows(top), (std::vector<CControlBar*> {nullptr, &a, &b, nullptr}));
  // a ends at 98 in its dock bar, and the 10-pixel gap puts b's left edge at 108. Its width of 80
  // gives 188.
  EXPECT_EQ(InParent(b), CRect(108, -2, 188, 24));

  // Below the row: a second row.
  CRect below = ScreenRect(a);
  // Moved down 20 of a's 26 pixels, the rectangle lies mostly below the first row, so c opens a
  // row of its own.
  below.OffsetRect(0, 20);
  Dock(c, ID_BAR_C, AFX_IDW_DOCKBAR_TOP, &below);
  EXPECT_EQ(Rows(top), (std::vector<CControlBar*> {nullptr, &a, &b, nullptr, &c, nullptr}));
  // The second row starts where the first, tucked 2 pixels, ends: 24. It runs to 24 + 26 = 50.
  EXPECT_EQ(InParent(c), CRect(-2, 24, 58, 50));
  EXPECT_EQ(InParent(*top), CRect(0, 0, client.Width(), 50)) << "two rows of 26, the first tucked by 2";

  // Between a and b: between them in the row, which makes room for it.
  CRect between = ScreenRect(a);
  // 60 pixels in from a's left edge falls inside a's span (-2 to 98), so d is put after a in the
  // same row.
  between.OffsetRect(60, 0);
  Dock(d, ID_BAR_D, AFX_IDW_DOCKBAR_TOP, &between);
  EXPECT_EQ(Rows(top), (std::vector<CControlBar*> {nullptr, &a, &d, &b, nullptr, &c, nullptr}));
  // Bars in a row overlap by their tucked 2 pixels: a ends at 98, so d starts at 96.
  EXPECT_EQ(InParent(d).left, 96) << "pushed along to the end of a, less the shared 2 pixels";
  // d is 50 wide: 96 + 50 - 2 = 144. b is pushed along from 108 because the row has to make room.
  EXPECT_EQ(InParent(b).left, 144);

  // Without a rectangle: a new last row. Taking the only bar of a row out removes the row.
  Dock(e, ID_BAR_A + 10, AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(Rows(top), (std::vector<CControlBar*> {nullptr, &a, &d, &b, nullptr, &c, nullptr, &e, nullptr}));
  // Moving c to another side empties the second row, and the dock bar drops that row together with
  // its terminator.
  frame->DockControlBar(&c, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(Rows(top), (std::vector<CControlBar*> {nullptr, &a, &d, &b, nullptr, &e, nullptr}));
  // With the middle row gone, e's row now starts right below the first row at 24.
  EXPECT_EQ(InParent(e).top, 24);
  // a, d, b and e are counted; the nullptr terminators are not.
  EXPECT_EQ(top->GetDockedCount(), 4);
}

TEST_F(Docking, TheFrameCarvesStatusBarDockBarsAndViewInAFixedOrder) {
  TestBar top(CSize(120, 26)), bottom(CSize(80, 20)), left(CSize(90, 30)), status(CSize(100, 18));
  // The status bar is not docked. It is made straight into the frame under AFX_IDW_STATUS_BAR, and
  // the layout gives it its own place.
  ASSERT_TRUE(status.Create(frame, AFX_IDW_STATUS_BAR, CBRS_ALIGN_BOTTOM));
  Dock(top, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  Dock(bottom, ID_BAR_B, AFX_IDW_DOCKBAR_BOTTOM);
  Dock(left, ID_BAR_C, AFX_IDW_DOCKBAR_LEFT);
  // One layout after all the docking, so every rectangle below comes from the same pass.
  frame->RecalcLayout();
  const int w = client.Width(), h = client.Height();
  struct Expect {
    const char* what;
    const CWnd* wnd;
    CRect rect;
  };
  // The expected order of carving: the status bar takes the bottom 18 pixels, the bottom dock bar
  // 20 above it, and the top dock bar 24 (26 less the tucked 2). The side dock bars span only what
  // is left between those, and the view gets the rest. The left bar (90, 30) turned is 30 wide.
  // The empty right dock bar has zero width at the right edge.
  const Expect expected[] = {
      {"status bar", &status, CRect(0, h - 18, w, h)},
      {"bottom dock bar", DockBar(AFX_IDW_DOCKBAR_BOTTOM), CRect(0, h - 38, w, h - 18)},
      {"top dock bar", DockBar(AFX_IDW_DOCKBAR_TOP), CRect(0, 0, w, 24)},
      {"left dock bar", DockBar(AFX_IDW_DOCKBAR_LEFT), CRect(0, 24, 30, h - 38)},
      {"right dock bar (empty)", DockBar(AFX_IDW_DOCKBAR_RIGHT), CRect(w, 24, w, h - 38)},
      {"view", &view, CRect(30, 24, w, h - 38)},
      {"bar on top", &top, CRect(-2, -2, 118, 24)},
      {"bar at the bottom", &bottom, CRect(-2, 0, 78, 20)},
      {"bar on the left", &left, CRect(0, -2, 30, 88)},
  };
  // Each window is checked in its parent's client coordinates: dock bars and the view in the
  // frame, bars in their dock bar.
  for (const Expect& e : expected) EXPECT_EQ(InParent(*e.wnd), e.rect) << e.what;

  // A hidden bar gives its room back, at once or at the next layout.
  frame->ShowControlBar(&left, FALSE, TRUE);
  EXPECT_FALSE(left.IsVisible()) << "counts as hidden before the layout";
  EXPECT_TRUE(left.GetStyle() & WS_VISIBLE);
  frame->RecalcLayout();
  // The layout is what finally clears WS_VISIBLE and hands the 30 pixels back to the view.
  EXPECT_FALSE(left.GetStyle() & WS_VISIBLE);
  EXPECT_EQ(InParent(view), CRect(0, 24, w, h - 38));
  // An immediate show re-runs the layout right away, so the view shrinks again without another
  // RecalcLayout.
  frame->ShowControlBar(&left, TRUE, FALSE);
  EXPECT_EQ(InParent(view), CRect(30, 24, w, h - 38));
}

TEST_F(Docking, ADynamicBarIsAskedForItsSizeOnTheSideItDocksOn) {
  TestBar bar(CSize(120, 26));
  // CBRS_SIZE_DYNAMIC makes the bar answer layout requests itself and record them. It is created
  // with a top alignment and docked on the left.
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_LEFT, nullptr, CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC);
  EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_LEFT);
  // Docking rewrites the bar's alignment to match the side it lands on.
  EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  ASSERT_FALSE(bar.requests.empty());
  EXPECT_EQ(bar.requests.back().length, -1);
  // The last request asks for the vertical docked size with no length. The bar answers (26,
  // m_width) = (26, 120), which gives the rectangle checked next.
  EXPECT_EQ(bar.requests.back().mode, static_cast<DWORD>(LM_VERTDOCK));
  EXPECT_EQ(InParent(bar), CRect(0, -2, 26, 118));

  bar.requests.clear();
  // Re-docking on top asks again, this time for the horizontal docked size.
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_TOP);
  ASSERT_FALSE(bar.requests.empty());
  // LM_HORZDOCK returns the committed width of 120, so the bar is 120 by 26, tucked 2 pixels each
  // way.
  EXPECT_EQ(bar.requests.back().mode, static_cast<DWORD>(LM_HORZ | LM_HORZDOCK));
  EXPECT_EQ(InParent(bar), CRect(-2, -2, 118, 24));
}

TEST_F(Docking, CanDockFindsTheFirstAllowedSideUnderTheRectangle) {
  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);  // the top dock bar is 24 high, the others empty
  const int w = client.Width(), h = client.Height();
  struct Case {
    const char* what;
    // Each rectangle is moved by `origin` before the call, because CanDock takes screen
    // coordinates.
    CRect rect;  // client coordinates of the frame
    DWORD dockStyle;
    DWORD side;
  };
  const Case cases[] = {
      {"over the top row", CRect(50, 5, 150, 30), CBRS_ALIGN_ANY, CBRS_ALIGN_TOP},
      {"top comes before left", CRect(-10, 10, 20, 60), CBRS_ALIGN_ANY, CBRS_ALIGN_TOP},
      {"an empty left side reaches 4 pixels in", CRect(3, 100, 30, 200), CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT},
      {"and no further", CRect(4, 100, 30, 200), CBRS_ALIGN_ANY, 0},
      {"an empty side reaches 4 pixels out", CRect(-30, 100, -3, 200), CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT},
      {"bottom edge", CRect(100, h - 3, 200, h + 20), CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM},
      {"right edge", CRect(w - 3, 100, w + 20, 200), CBRS_ALIGN_ANY, CBRS_ALIGN_RIGHT},
      {"a side the style does not allow", CRect(50, 5, 150, 30), CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, 0},
      {"the next side the style allows", CRect(-10, 10, 20, 60), CBRS_ALIGN_LEFT, CBRS_ALIGN_LEFT},
      {"the middle", CRect(100, 100, 200, 150), CBRS_ALIGN_ANY, 0},
  };
  for (const Case& c : cases) {
    CRect rect = c.rect;
    rect.OffsetRect(origin.x, origin.y);
    // A non-null sentinel that no real dock bar can have, so a case with no side shows that
    // CanDock wrote null into it rather than leaving it alone.
    CDockBar* found = reinterpret_cast<CDockBar*>(1);
    EXPECT_EQ(frame->CanDock(rect, c.dockStyle, &found), c.side) << c.what;
    // Only left-side cases check which dock bar was found. The other sides are checked through the
    // returned alignment.
    if (c.side == CBRS_ALIGN_LEFT) {
      EXPECT_EQ(found, DockBar(AFX_IDW_DOCKBAR_LEFT)) << c.what;
    }
    // When no side is found, the out-parameter must have been set to null.
    if (!c.side) {
      EXPECT_EQ(found, nullptr) << c.what;
    }
  }
}

// ---- Floating ----------------------------------------------------------------------------------

TEST_F(Docking, AFloatingBarLivesInAMiniFrameSizedToIt) {
  TestBar bar(CSize(100, 26));
  // The title "Tools" is given so the floating frame's caption can be checked against it.
  ASSERT_TRUE(bar.Create(frame, ID_BAR_A, CBRS_ALIGN_TOP, u"Tools"));
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  // The point is the screen position of the floating frame's top-left corner, as the rectangle
  // check below shows.
  frame->FloatControlBar(&bar, CPoint(300, 250));

  EXPECT_TRUE(bar.IsFloating());
  EXPECT_TRUE(bar.GetBarStyle() & CBRS_FLOATING);
  ASSERT_NE(bar.m_pDockBar, nullptr);
  // The bar now sits in a dock bar with the floating ID inside the mini frame, not in one of the
  // four side dock bars.
  EXPECT_EQ(bar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_FLOAT);
  EXPECT_TRUE(bar.m_pDockBar->m_bFloating);
  EXPECT_EQ(bar.m_pDockSite, frame);
  EXPECT_EQ(bar.GetDockingFrame(), FloatingFrameOf(bar));
  CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(mini->IsWindowVisible());
  // The floating frame is owned by the main frame, not parented to it: it is a top-level window.
  EXPECT_EQ(::GetWindow(mini->GetSafeHwnd(), GW_OWNER), frame->GetSafeHwnd());
  EXPECT_EQ(std::count(frame->m_listControlBars.begin(), frame->m_listControlBars.end(), bar.m_pDockBar), 1)
      << "the floating dock bar is one of the frame's bars";

  // The frame: at the point, with a small caption and thick border around the bar less its
  // tucked 2 pixels each side; its title is the bar's.
  const int border = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYSMCAPTION);
  // The bar is 100 by 26, less the 2 pixels tucked on each side, which gives a 96 by 22 client
  // area. Two borders are added across, and two borders plus the caption down.
  EXPECT_EQ(ScreenRect(*mini), CRect(300, 250, 300 + 96 + 2 * border, 250 + 22 + 2 * border + caption));
  CRect inside;
  mini->GetClientRect(&inside);
  EXPECT_EQ(inside.Size(), CSize(96, 22));
  // Inside its floating dock bar the bar keeps the same -2 offset as when docked, which is why the
  // client area is 4 pixels smaller than the bar.
  EXPECT_EQ(InParent(bar), CRect(-2, -2, 98, 24));
  CString title;
  mini->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Tools"));
  EXPECT_EQ(InParent(*DockBar(AFX_IDW_DOCKBAR_TOP)).Height(), 0) << "the top side gave its room back";
  bar.SetWindowText(u"Drawing");
  // The caption picks up the new title when the mini frame's layout runs again.
  mini->RecalcLayout();
  mini->GetWindowText(title);
  EXPECT_EQ(title, CString(u"Drawing")) << "the caption follows the bar's title";

  // Floating it again moves its frame; docking it again takes the frame away.
  HWND miniWindow = mini->GetSafeHwnd();
  frame->FloatControlBar(&bar, CPoint(320, 260));
  // Floating an already floating bar reuses its frame and only moves it.
  EXPECT_EQ(FloatingFrameOf(bar)->GetSafeHwnd(), miniWindow);
  EXPECT_EQ(ScreenRect(*FloatingFrameOf(bar)).TopLeft(), CPoint(320, 260));
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  // Once its last bar leaves, the floating frame is destroyed.
  EXPECT_FALSE(IsWindow(miniWindow));
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_FALSE(bar.GetBarStyle() & CBRS_FLOATING);
  EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_LEFT);
}

TEST_F(Docking, ADoubleClickTogglesBetweenTheLastDockedAndFloatingPlaces) {
  TestBar a(CSize(100, 26)), b(CSize(80, 26));
  Dock(a, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  CRect right = ScreenRect(a);
  // 150 pixels to the right leaves a gap after a, so b keeps its own place in the row, and that
  // place is what the toggle has to bring back.
  right.OffsetRect(150, 0);
  Dock(b, ID_BAR_B, AFX_IDW_DOCKBAR_TOP, &right);
  const CRect docked = ScreenRect(b);

  // Never floated: its frame floats where it is docked.
  b.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_TRUE(b.IsFloating());
  EXPECT_EQ(ScreenRect(*FloatingFrameOf(b)).TopLeft(), docked.TopLeft());

  // A place left of the screen's origin is a place like any other (on a desktop of several
  // screens it is one).
  frame->FloatControlBar(&b, CPoint(-40, 300));
  // The floating place to compare against after the bar goes back to its row and floats again.
  const CRect floating = ScreenRect(b);
  // Floating to docked: the bar goes back to the row and rectangle it was last docked at.
  b.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_FALSE(b.IsFloating());
  EXPECT_EQ(ParentId(b), AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(ScreenRect(b), docked) << "back in its row, where it was";

  // Docked to floating: the bar comes back at the remembered floating place, not where it is
  // docked.
  b.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_TRUE(b.IsFloating());
  EXPECT_EQ(ScreenRect(b), floating);
  EXPECT_EQ(ScreenRect(*FloatingFrameOf(b)).TopLeft(), CPoint(-40, 300));

  // A double click on the floating frame's caption docks it too.
  CMiniDockFrameWnd* mini = FloatingFrameOf(b);
  // The caption rectangle is relative to the window, so it is added to the window's top-left
  // corner to get a screen point.
  CRect caption = mini->GetCaptionRect();
  CPoint onCaption = ScreenRect(*mini).TopLeft() + CSize(caption.left + 10, caption.CenterPoint().y);
  // Non-client messages carry screen coordinates, unlike the client ones sent to the bar.
  mini->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(onCaption.x, onCaption.y));
  EXPECT_FALSE(b.IsFloating());
  EXPECT_EQ(ScreenRect(b), docked);
}

// ---- Dragging ----------------------------------------------------------------------------------

TEST_F(Docking, DraggingFloatsABarAndDocksItAtTheSideUnderIt) {
  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  const CRect before = ScreenRect(bar);
  // The grab point is in the bar's client coordinates. Its screen equivalent is the start of the
  // drag.
  const CPoint grab(10, 10);
  const CPoint start = before.TopLeft() + CSize(grab.x, grab.y);
  // The middle of the client area is far from every edge, so no side accepts the bar there.
  const CPoint middle = origin + CSize(client.Width() / 2, client.Height() / 2);

  // Posted before the press, these wait in the queue. The drag loop entered from the sent
  // WM_LBUTTONDOWN reads them: a move, then the release.
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, middle));
  bar.PostMessage(WM_LBUTTONUP, 0, At(bar, middle));
  PressOn(bar, grab);
  ASSERT_TRUE(bar.IsFloating()) << "dropped over no side";
  // The loop must let go of the mouse however it ends.
  EXPECT_EQ(::GetCapture(), nullptr);
  const CSize moved = middle - start;
  // The bar keeps its size and moves by exactly the mouse's displacement.
  EXPECT_EQ(ScreenRect(bar), CRect(before.TopLeft() + moved, before.Size())) << "where its outline was";
  // The floating frame matches the drag outline: the bar's rectangle grown by the mini frame's
  // borders, less the bar's tucked 2 pixels on each side, then moved by the same displacement.
  CRect outline = before;
  CMiniFrameWnd::CalcBorders(&outline);
  outline.DeflateRect(2, 2);
  outline.OffsetRect(moved);
  EXPECT_EQ(ScreenRect(*FloatingFrameOf(bar)), outline);
  // Dropping it floating records the frame's corner as the place to float it again.
  EXPECT_EQ(bar.m_pDockContext->m_ptMRUFloatPos, outline.TopLeft());

  // From the caption of its frame to the left edge of the frame's client area.
  CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
  HWND miniWindow = mini->GetSafeHwnd();
  // 30 pixels into the window and halfway down the caption: a point inside the caption for the
  // non-client press.
  const CPoint onCaption = outline.TopLeft() + CSize(30, mini->GetCaptionRect().CenterPoint().y);
  // 2 pixels inside the client area's left edge, within the 4 pixels an empty side reaches.
  const CPoint leftEdge = origin + CSize(2, 150);
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, leftEdge));
  bar.PostMessage(WM_LBUTTONUP, 0, At(bar, leftEdge));
  // A press on the floating frame's caption starts the same drag loop, which reads the two
  // messages posted to the bar.
  mini->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(onCaption.x, onCaption.y));
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(bar.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  // The bar's 100 by 26 is turned to 26 by 100 by the vertical layout.
  EXPECT_EQ(InParent(bar).Size(), CSize(26, 100)) << "turned upright";
  EXPECT_FALSE(IsWindow(miniWindow)) << "its empty frame is gone";
  // The side docked to last is remembered for a later double click.
  EXPECT_EQ(bar.m_pDockContext->m_uMRUDockID, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
}

TEST_F(Docking, EscapeOrTheRightButtonCancelADragAndCtrlKeepsTheBarFloating) {
  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  // Every case starts from this rectangle, so each expected top-left is given relative to it.
  const CRect home = ScreenRect(bar);
  const CPoint grab(10, 10);
  const CPoint middle = origin + CSize(client.Width() / 2, client.Height() / 2);
  // Along the top row, still over the top dock bar.
  const CPoint alongTop = home.TopLeft() + CSize(grab.x + 40, grab.y);
  // One queued message. Key messages ignore `at` and are posted with an lParam of zero.
  struct Step {
    UINT message;
    WPARAM wParam;
    CPoint at;  // screen point of a mouse message
  };
  // A scripted drag. `floats` and `barAt` describe where the bar ends up after the loop has read
  // `steps`.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool floats;
    CPoint barAt;  // top-left corner afterwards
  };
  // Escape and the right button cancel, so the bar stays home even though the mouse went to the
  // middle. A move along the row docks 40 pixels further on. Ctrl held through the release forces
  // floating at the outline's place. Ctrl let go before the release docks the bar again.
  const Case cases[] = {
      {"Escape", {{WM_MOUSEMOVE, MK_LBUTTON, middle}, {WM_KEYDOWN, VK_ESCAPE, {}}, {WM_LBUTTONUP, 0, middle}}, false,
       home.TopLeft()},
      {"right button", {{WM_MOUSEMOVE, MK_LBUTTON, middle}, {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, middle}}, false,
       home.TopLeft()},
      {"moved along its row", {{WM_MOUSEMOVE, MK_LBUTTON, alongTop}, {WM_LBUTTONUP, 0, alongTop}}, false,
       home.TopLeft() + CSize(40, 0)},
      {"Ctrl held",
       {{WM_KEYDOWN, VK_CONTROL, {}}, {WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, alongTop}, {WM_LBUTTONUP, MK_CONTROL, alongTop}},
       true, home.TopLeft() + CSize(40, 0)},
      {"Ctrl pressed and let go", {{WM_KEYDOWN, VK_CONTROL, {}}, {WM_MOUSEMOVE, MK_LBUTTON, alongTop}, {WM_KEYUP, VK_CONTROL, {}},
       {WM_LBUTTONUP, 0, alongTop}}, false, home.TopLeft() + CSize(40, 0)},
  };
  for (const Case& c : cases) {
    // Put back at home first, so a case does not start from where the previous one left the bar.
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP, &home);
    ASSERT_EQ(ScreenRect(bar), home) << c.what;
    for (const Step& s : c.steps) {
      // Only mouse messages carry a point, converted to the bar's client coordinates.
      bool mouse = s.message >= WM_MOUSEFIRST && s.message <= WM_MOUSELAST;
      bar.PostMessage(s.message, s.wParam, mouse ? At(bar, s.at) : 0);
    }
    // The loop runs inside this call and returns once it has read an ending message.
    PressOn(bar, grab);
    EXPECT_EQ(bool(bar.IsFloating()), c.floats) << c.what;
    EXPECT_EQ(ScreenRect(bar).TopLeft(), c.barAt) << c.what;
    if (!c.floats) {
      EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_TOP) << c.what;
    }
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
    // Messages the loop did not consume are drained, so they cannot reach the next case's loop.
    Pump(10);  // what the loop left in the queue
  }

  // A quit request ends the drag as Escape does and stays for the program's own loop.
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP, &home);
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, middle));
  // The quit request is posted after the move, so the loop meets it while dragging.
  PostQuitMessage(7);
  PressOn(bar, grab);
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_EQ(ScreenRect(bar), home);
  MSG msg {};
  bool quit = false;
  while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
  EXPECT_EQ(msg.wParam, 7u);
}

// A message the drag or the close button's loop hands on may take the bar or the frame away: the
// loop ends there, lets the screen go, and leaves what came after for the program's own loop.
TEST_F(Docking, ALoopWhoseWindowIsDestroyedMeanwhileEndsThere) {
  // A bar made on the heap that goes with its window.
  struct OwnBar : TestBar {
    using TestBar::TestBar;
    // Deleting itself here means the object is freed together with its window, so the loop cannot
    // touch the bar after the window goes.
    void PostNcDestroy() override { delete this; }
  };
  CWnd marker;  // receives the release that follows the destruction
  // A separate popup whose queued release tells whether the loop kept reading after its own window
  // went.
  ASSERT_TRUE(marker.CreateEx(0, nullptr, u"marker", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const CPoint middle = origin + CSize(client.Width() / 2, client.Height() / 2);
  // True if the marker's WM_LBUTTONUP is still queued, meaning the loop stopped before reaching
  // it. The message is removed either way.
  auto markerLeft = [&] {
    MSG msg {};
    return PeekMessageW(&msg, marker.GetSafeHwnd(), WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE) != 0;
  };
  // LockWindowUpdate allows only one locked window at a time, so locking the marker succeeds only
  // if the drag loop released its lock. The lock is dropped again at once.
  auto screenUnlocked = [&] {
    const BOOL locked = ::LockWindowUpdate(marker.GetSafeHwnd());
    ::LockWindowUpdate(nullptr);
    return locked != FALSE;
  };

  // The loop must stop both when the window goes with the object still alive and when the object
  // is deleted along with it.
  for (bool deleted : {false, true}) {
    const char* what = deleted ? "bar deleted with its window" : "bar's window destroyed";
    TestBar kept(CSize(100, 26));
    // For the deleting case the bar lives on the heap and deletes itself; otherwise the stack
    // object outlives its window.
    TestBar* bar = deleted ? new OwnBar(CSize(100, 26)) : &kept;
    Dock(*bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
    // The handle is kept because in the deleting case `bar` dangles after the press.
    const HWND barWindow = bar->GetSafeHwnd();
    bar->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(*bar, middle));
    // WM_CLOSE reaches the loop after the move and destroys the bar's window while the drag is
    // running.
    bar->PostMessage(WM_CLOSE);
    marker.PostMessage(WM_LBUTTONUP, 0, 0);
    PressOn(*bar, CPoint(10, 10));
    EXPECT_FALSE(IsWindow(barWindow)) << what;
    EXPECT_EQ(::GetCapture(), nullptr) << what;
    EXPECT_TRUE(markerLeft()) << what << ": the loop ended with the bar";
    EXPECT_TRUE(screenUnlocked()) << what;
    // The dock bar no longer lists the destroyed bar.
    EXPECT_EQ(DockBar(AFX_IDW_DOCKBAR_TOP)->GetDockedCount(), 0) << what;
  }

  // While the close button is held, a frame whose window goes but whose object stays, and the
  // floating frame of a bar when its main frame closes (it goes with its owner and deletes itself).
  struct KeptFrame : CMiniFrameWnd {
    void PostNcDestroy() override {}
  };
  // Presses the close button of `mini` while a WM_CLOSE for `closing` and the marker's release
  // wait in the queue. The close-button loop reads the WM_CLOSE first.
  auto pressClose = [&](CMiniFrameWnd& mini, CWnd& closing) {
    const HWND miniWindow = mini.GetSafeHwnd();
    // The close button rectangle is relative to the window, so its centre is moved to screen
    // coordinates for the non-client message.
    const CPoint button = ScreenRect(mini).TopLeft() + CSize(mini.GetCloseButtonRect().CenterPoint().x,
                                                             mini.GetCloseButtonRect().CenterPoint().y);
    closing.PostMessage(WM_CLOSE);
    marker.PostMessage(WM_LBUTTONUP, 0, 0);
    mini.SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(button.x, button.y));
    EXPECT_FALSE(IsWindow(miniWindow));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(markerLeft()) << "the close button's loop ended with its frame";
  };
  KeptFrame kept;
  ASSERT_TRUE(kept.CreateEx(0, nullptr, u"kept", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CRect(200, 200, 300, 260), frame));
  // The frame closes itself in the middle of its own close-button loop.
  pressClose(kept, kept);

  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  frame->FloatControlBar(&bar, CPoint(300, 250));
  CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
  ASSERT_NE(mini, nullptr);
  // Closing the main frame destroys the floating frame it owns while that frame's loop is running.
  pressClose(*mini, *frame);
  // The fixture's frame is gone, so TearDown must not destroy it again.
  frame = nullptr;  // gone with its window
  marker.DestroyWindow();
}

TEST_F(Docking, TheBorderOfAFloatingDynamicBarResizesIt) {
  TestBar bar(CSize(120, 26));
  // A dynamic bar 120 wide, so its floating frame can be sized by its borders.
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP, nullptr, CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC);
  const int border = GetSystemMetrics(SM_CXFRAME);
  struct Case {
    const char* what;
    UINT hit;
    int dx;
    int barWidth;  // afterwards
  };
  // The bar keeps its committed width from one case to the next: 120 + 40 = 160, then dragging the
  // left border out by 30 gives 190. Moving the right border 300 inwards asks for less than 40,
  // and the bar answers its least width of 40.
  const Case cases[] = {
      {"right border outwards", HTRIGHT, 40, 160},
      {"left border outwards", HTLEFT, -30, 190},
      {"right border far inwards: the bar's least width", HTRIGHT, -300, 40},
  };
  for (const Case& c : cases) {
    // Floating again for each case rebuilds the frame around the current width.
    frame->FloatControlBar(&bar, CPoint(300, 300));
    CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
    ASSERT_NE(mini, nullptr) << c.what;
    EXPECT_TRUE(mini->GetStyle() & MFS_4THICKFRAME);
    EXPECT_FALSE(mini->GetStyle() & MFS_MOVEFRAME) << "a dynamic bar's frame sizes";
    const CRect before = ScreenRect(*mini);
    // 1 pixel inside the left edge, or 2 inside the right one, at mid-height: points in the
    // frame's thick border.
    const CPoint on(c.hit == HTLEFT ? before.left + 1 : before.right - 2, before.CenterPoint().y);
    // Checks that the point is really the border that the case names before the resize loop is
    // started with it.
    ASSERT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(on.x, on.y)), static_cast<LRESULT>(c.hit)) << c.what;
    const CPoint to = on + CSize(c.dx, 0);
    bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, to));
    bar.PostMessage(WM_LBUTTONUP, 0, At(bar, to));
    // Cleared so the requests are only those made by this resize.
    bar.requests.clear();
    mini->SendMessage(WM_NCLBUTTONDOWN, c.hit, MAKELPARAM(on.x, on.y));
    ASSERT_TRUE(bar.IsFloating()) << c.what;
    EXPECT_EQ(bar.m_width, c.barWidth) << c.what << ": the width the bar committed";
    const CRect after = ScreenRect(*FloatingFrameOf(bar));
    // The frame is the bar less its 4 tucked pixels, plus a border on each side. For example, for
    // 160: 156 + 2 * border.
    EXPECT_EQ(after.Width(), c.barWidth - 4 + 2 * border) << c.what;
    const bool fromLeft = c.hit == HTLEFT;
    // The border opposite the one dragged keeps its screen position.
    EXPECT_EQ(fromLeft ? after.right : after.left, fromLeft ? before.right : before.left) << c.what << ": the other edge stays";
  }
}

TEST_F(Docking, AToolBarIsDraggedByItsGripperAndTurnsUprightOnTheLeft) {
  CToolBar bar;
  // A flat tool bar with a gripper and dynamic sizing, docked on top.
  ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_SIZE_DYNAMIC));
  // Buttons of 24 by 22 holding images of 16 by 15.
  bar.SetSizes(CSize(24, 22), CSize(16, 15));
  const UINT ids[] = {201, 202, 203};
  ASSERT_TRUE(bar.SetButtons(ids, 3));
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  const CRect docked = ScreenRect(bar);
  // Docked on top, three buttons in one row are wider than they are high.
  ASSERT_GT(docked.Width(), docked.Height());

  // A press on a button is the button's: no drag.
  CRect button;
  bar.GetItemRect(0, &button);
  const CPoint onButton = button.CenterPoint();
  // A press on a button is taken by the tool bar's own button handling: the bar holds the capture
  // until the release, and no drag loop runs.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onButton.x, onButton.y));
  EXPECT_EQ(::GetCapture(), bar.GetSafeHwnd()) << "the button holds the mouse";
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(onButton.x, onButton.y));
  EXPECT_EQ(ScreenRect(bar), docked);

  // A press on the gripper (left of the client area) drags the bar.
  CRect client;
  bar.GetClientRect(&client);
  // 3 pixels left of the client area, which puts the point on the gripper.
  const CPoint onGripper(client.left - 3, client.Height() / 2);
  // The gripper part of the window still answers HTCLIENT, so the press reaches the bar as a
  // client click, as the drag expects.
  ASSERT_EQ(bar.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(docked.left + 4, docked.top + 10)), HTCLIENT);
  const CPoint leftEdge = origin + CSize(2, 150);
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, leftEdge));
  bar.PostMessage(WM_LBUTTONUP, 0, At(bar, leftEdge));
  PressOn(bar, onGripper);
  EXPECT_EQ(ParentId(bar), AFX_IDW_DOCKBAR_LEFT);
  const CRect upright = ScreenRect(bar);
  // On the left the tool bar lays its buttons out as a single column.
  EXPECT_GT(upright.Height(), upright.Width()) << "one column of buttons";
  // The left dock bar is exactly as wide as the upright tool bar.
  EXPECT_EQ(InParent(*DockBar(AFX_IDW_DOCKBAR_LEFT)).Width(), upright.Width());
}

TEST_F(Docking, APressOnAToolBarsSeparatorDragsTheBar) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC));
  // The middle item is a separator, which is not a button and so does not take the press.
  const UINT ids[] = {201, ID_SEPARATOR, 202};
  ASSERT_TRUE(bar.SetButtons(ids, 3));
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  CRect separator;
  bar.GetItemRect(1, &separator);
  // A point in the client area well away from the edges, so the dropped bar floats.
  const CPoint middle = origin + CSize(250, 200);
  bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(bar, middle));
  bar.PostMessage(WM_LBUTTONUP, 0, At(bar, middle));
  PressOn(bar, separator.CenterPoint());
  EXPECT_TRUE(bar.IsFloating());
}

// ---- Floating frames ---------------------------------------------------------------------------

TEST_F(Docking, TheCloseButtonHidesTheBarsOfAFloatingFrame) {
  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  frame->FloatControlBar(&bar, CPoint(300, 250));
  CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
  ASSERT_NE(mini, nullptr);
  const CPoint corner = ScreenRect(*mini).TopLeft();
  // The close button's centre is relative to the window and is added to the corner below.
  const CPoint button = mini->GetCloseButtonRect().CenterPoint();
  const CPoint onButton = corner + CSize(button.x, button.y);
  const CPoint onCaption = corner + CSize(mini->GetCaptionRect().left + 5, mini->GetCaptionRect().top + 5);
  EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onButton.x, onButton.y)), HTCLOSE);
  EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onCaption.x, onCaption.y)), HTCAPTION);
  // 1 pixel inside the left edge. A fixed-size bar's frame cannot be resized, so its border counts
  // as caption and moves the frame.
  const CPoint onBorder = corner + CSize(1, 20);
  EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onBorder.x, onBorder.y)), HTCAPTION)
      << "the border of a fixed bar's frame moves it";

  // Released away from the button: nothing.
  mini->PostMessage(WM_LBUTTONUP, 0, At(*mini, onCaption));
  mini->SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(onButton.x, onButton.y));
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_TRUE(mini->IsWindowVisible());

  // A release on the button hides the bar and its floating frame.
  mini->PostMessage(WM_LBUTTONUP, 0, At(*mini, onButton));
  mini->SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(onButton.x, onButton.y));
  EXPECT_FALSE(bar.IsVisible());
  EXPECT_FALSE(mini->IsWindowVisible());
  // Closing hides the bar; the bar stays floating.
  EXPECT_TRUE(bar.IsFloating()) << "hidden, not docked";

  // Showing the bar again shows its floating frame as well.
  frame->ShowControlBar(&bar, TRUE, FALSE);
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_TRUE(mini->IsWindowVisible());
}

TEST_F(Docking, TheIdleMomentShowsAFloatingBarThatWaitsForIt) {
  // The idle processing that shows the delayed bar runs through the application object, which
  // needs the frame as its main window.
  CWinApp app(u"docking");
  app.m_pMainWnd = frame;
  TestBar bar(CSize(100, 26));
  Dock(bar, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  frame->FloatControlBar(&bar, CPoint(300, 250));
  CMiniDockFrameWnd* mini = FloatingFrameOf(bar);
  ASSERT_NE(mini, nullptr);
  // An immediate hide also hides the floating frame.
  frame->ShowControlBar(&bar, FALSE, FALSE);
  EXPECT_FALSE(mini->IsWindowVisible());

  // A delayed show: the bar reports itself visible, but its frame is shown only at the next idle
  // moment.
  frame->ShowControlBar(&bar, TRUE, TRUE);
  EXPECT_TRUE(bar.IsVisible()) << "counts as shown at once";
  EXPECT_FALSE(mini->IsWindowVisible()) << "its frame waits for the idle moment";
  frame->PostMessage(WM_NULL);  // the idle moment follows a message
  // Messages are pumped until the idle moment has shown the frame.
  EXPECT_TRUE(PumpUntil([&] { return mini->IsWindowVisible(); }));
  EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);
  // The main window is cleared before the app object goes, since the frame outlives it.
  app.m_pMainWnd = nullptr;
}

// A frame whose minimum tracking size is its own.
class SizedFrame : public CMiniFrameWnd {
public:
  // The base values are kept and only the minimum tracking size is raised to 150 by 100, which the
  // resize loop must respect.
  void OnGetMinMaxInfo(MINMAXINFO* info) {
    CMiniFrameWnd::OnGetMinMaxInfo(info);
    info->ptMinTrackSize = POINT {150, 100};
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SizedFrame, CMiniFrameWnd)
  ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

TEST_F(Docking, AnOrdinaryMiniFrameMovesAndSizesWithinItsMinimum) {
  // A heap object, destroyed by DestroyWindow at the end of the test.
  auto* mini = new SizedFrame;
  // A 200 by 140 frame with a thick, sizeable border.
  ASSERT_TRUE(mini->Create(nullptr, u"palette", WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_THICKFRAME,
                           CRect(200, 200, 400, 340), frame));
  mini->ShowWindow(SW_SHOWNA);
  struct Case {
    const char* what;
    UINT hit;
    CSize by;
    UINT endMessage;
    CRect expected;
  };
  // Each case starts from the rectangle the previous one left. Bottom-right out by (50, 30) gives
  // 250 by 170. Top-left by (-10, -20) grows it to 260 by 190. Shrinking far stops at the 150 by
  // 100 minimum from (190, 180). The caption moves it by (15, 25). Escape keeps its place.
  const Case cases[] = {
      {"bottom-right corner", HTBOTTOMRIGHT, CSize(50, 30), WM_LBUTTONUP, CRect(200, 200, 450, 370)},
      {"top-left corner", HTTOPLEFT, CSize(-10, -20), WM_LBUTTONUP, CRect(190, 180, 450, 370)},
      {"down to the minimum", HTBOTTOMRIGHT, CSize(-500, -500), WM_LBUTTONUP, CRect(190, 180, 340, 280)},
      {"the caption moves", HTCAPTION, CSize(15, 25), WM_LBUTTONUP, CRect(205, 205, 355, 305)},
      {"Escape puts it back", HTRIGHT, CSize(80, 0), WM_KEYDOWN, CRect(205, 205, 355, 305)},
  };
  for (const Case& c : cases) {
    const CRect before = ScreenRect(*mini);
    CPoint from;
    switch (c.hit) {
    // The frame's last pixel inside its bottom-right corner.
    case HTBOTTOMRIGHT: from = before.BottomRight() - CSize(1, 1); break;
    case HTTOPLEFT: from = before.TopLeft(); break;
    case HTRIGHT: from = CPoint(before.right - 1, before.CenterPoint().y); break;
    // Any other hit is the caption: 40 pixels in and 10 down.
    default: from = before.TopLeft() + CSize(40, 10); break;
    }
    // Checks that the point hits the part of the frame the case names before the loop starts.
    ASSERT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), static_cast<LRESULT>(c.hit)) << c.what;
    const CPoint to = from + c.by;
    mini->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, At(*mini, to));
    // The button comes up where the mouse went, which is in the same place in the window when
    // the move took the window's corner along.
    const CPoint end = c.expected.TopLeft() == before.TopLeft() ? to : from;
    // Escape is sent as a key down. The other cases end with a plain release.
    mini->PostMessage(c.endMessage, c.endMessage == WM_KEYDOWN ? VK_ESCAPE : 0, At(*mini, end));
    mini->SendMessage(WM_NCLBUTTONDOWN, c.hit, MAKELPARAM(from.x, from.y));
    EXPECT_EQ(ScreenRect(*mini), c.expected) << c.what;
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
  }
  mini->DestroyWindow();
}

// ---- Dock state --------------------------------------------------------------------------------

std::vector<BYTE> Store(CDockState& state) {
  // The archive writes into a growing memory file. Close flushes it, so the length read afterwards
  // covers every byte stored.
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  state.Serialize(ar);
  ar.Close();
  // The file is read back from its start into a vector of exactly its length.
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Loads a state; the archive's error cause, or -1 when it loaded.
int Load(std::vector<BYTE> bytes, CDockState& state) {
  // The file reads straight from the vector, which is taken by value and so lives until the load
  // has finished.
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  try {
    CArchive ar(&file, CArchive::load);
    state.Serialize(ar);
    ar.Close();
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST_F(Docking, TheDockStateBringsBackRowsSidesFloatingPlacesAndVisibility) {
  // Six bars: a and b share the first top row, c and e get rows of their own, d is on the left,
  // and f at the bottom will be hidden.
  TestBar a(CSize(100, 26)), b(CSize(80, 26)), c(CSize(60, 26)), d(CSize(90, 30)), e(CSize(70, 24)),
      f(CSize(50, 20));
  Dock(a, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  CRect right = ScreenRect(a);
  right.OffsetRect(150, 0);
  Dock(b, ID_BAR_B, AFX_IDW_DOCKBAR_TOP, &right);
  Dock(c, ID_BAR_C, AFX_IDW_DOCKBAR_TOP);
  Dock(d, ID_BAR_D, AFX_IDW_DOCKBAR_LEFT);
  Dock(e, ID_BAR_D + 1, AFX_IDW_DOCKBAR_TOP);
  // e is floated at (420, 310), so the state records a floating bar and its place.
  frame->FloatControlBar(&e, CPoint(420, 310));
  Dock(f, ID_BAR_D + 2, AFX_IDW_DOCKBAR_BOTTOM);
  // f stays docked but hidden, so the state must bring back its visibility separately from its
  // place.
  frame->ShowControlBar(&f, FALSE, FALSE);
  // b's place along its row and e's floating rectangle are saved for comparison after the reload.
  const CRect bAt = InParent(b), eAt = ScreenRect(e);

  CDockState saved;
  frame->GetDockState(saved);
  // The state goes through bytes and back, so the archive format is tested along with the state
  // itself.
  const std::vector<BYTE> bytes = Store(saved);

  // Everything somewhere else.
  frame->FloatControlBar(&a, CPoint(200, 200));
  frame->DockControlBar(&b, AFX_IDW_DOCKBAR_BOTTOM);
  frame->DockControlBar(&c, AFX_IDW_DOCKBAR_RIGHT);
  frame->DockControlBar(&e, AFX_IDW_DOCKBAR_TOP);
  frame->ShowControlBar(&f, TRUE, FALSE);
  frame->ShowControlBar(&d, FALSE, FALSE);

  CDockState loaded;
  ASSERT_EQ(Load(bytes, loaded), -1);
  // The loaded state holds as many records as the saved one.
  ASSERT_EQ(loaded.m_arrBarInfo.GetSize(), saved.m_arrBarInfo.GetSize());
  frame->SetDockState(loaded);

  // e's old top row is not kept because e is floating, so the top holds a and b, then c.
  EXPECT_EQ(Rows(DockBar(AFX_IDW_DOCKBAR_TOP)), (std::vector<CControlBar*> {nullptr, &a, &b, nullptr, &c, nullptr}));
  EXPECT_EQ(InParent(b), bAt) << "its place along the row";
  EXPECT_EQ(ParentId(d), AFX_IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(d.IsVisible());
  EXPECT_EQ(ParentId(f), AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_FALSE(f.IsVisible());
  ASSERT_TRUE(e.IsFloating());
  EXPECT_EQ(ScreenRect(e), eAt);
  EXPECT_EQ(ScreenRect(*FloatingFrameOf(e)).TopLeft(), CPoint(420, 310));
  // Restoring a floating bar also sets its remembered floating place, so a later toggle floats it
  // back there.
  EXPECT_TRUE(e.m_pDockContext->m_bMRUFloatPosSet);
  EXPECT_EQ(e.m_pDockContext->m_ptMRUFloatPos, CPoint(420, 310));
  EXPECT_FALSE(a.IsFloating());
  // c was moved back from the right, so the empty right dock bar has zero width.
  EXPECT_EQ(InParent(*DockBar(AFX_IDW_DOCKBAR_RIGHT)).Width(), 0) << "c left the right side";

  // Taken again, the state says the same of every bar (the records' order may differ: the new
  // floating frame's dock bar joins the frame's bars last).
  CDockState again;
  frame->GetDockState(again);
  ASSERT_EQ(again.m_arrBarInfo.GetSize(), saved.m_arrBarInfo.GetSize());
  // Records are matched by bar ID, because their order can differ between the two states.
  for (INT_PTR i = 0; i < saved.m_arrBarInfo.GetSize(); ++i) {
    const CControlBarInfo& was = *saved.m_arrBarInfo[i];
    const CControlBarInfo* now = nullptr;
    for (INT_PTR k = 0; k < again.m_arrBarInfo.GetSize(); ++k)
      if (again.m_arrBarInfo[k]->m_nBarID == was.m_nBarID) now = again.m_arrBarInfo[k];
    ASSERT_NE(now, nullptr) << std::hex << was.m_nBarID;
    EXPECT_EQ(now->m_pointPos, was.m_pointPos) << std::hex << was.m_nBarID;
    EXPECT_EQ(now->m_bVisible, was.m_bVisible) << std::hex << was.m_nBarID;
    EXPECT_EQ(now->m_bFloating, was.m_bFloating) << std::hex << was.m_nBarID;
    EXPECT_EQ(now->m_uMRUDockID, was.m_uMRUDockID) << std::hex << was.m_nBarID;
    EXPECT_EQ(now->m_rectMRUDockPos, was.m_rectMRUDockPos) << std::hex << was.m_nBarID;
    // Only the number of slots is compared, since dock bar slot lists can carry different entries.
    EXPECT_EQ(now->m_arrBarID.GetSize(), was.m_arrBarID.GetSize()) << std::hex << was.m_nBarID;
  }
}

TEST_F(Docking, ADamagedOrForeignDockStateDoesNotLoad) {
  TestBar a(CSize(100, 26)), b(CSize(80, 26));
  Dock(a, ID_BAR_A, AFX_IDW_DOCKBAR_TOP);
  Dock(b, ID_BAR_B, AFX_IDW_DOCKBAR_LEFT);
  CDockState saved;
  frame->GetDockState(saved);
  const std::vector<BYTE> good = Store(saved);
  // At least 40 bytes, so the patches written into the header of `good` fall inside it.
  ASSERT_GT(good.size(), 40u);

  // Returns a copy of `bytes` with `patch` written over it from offset `at`. The patch must fit
  // inside the copy.
  auto with = [](std::vector<BYTE> bytes, size_t at, std::vector<BYTE> patch) {
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  // A state of one dock bar with one slot: its count of slots is 8 bytes from the end.
  CDockState one;
  // One dock bar record whose single slot is 0, the terminator of an empty row.
  auto* info = new CControlBarInfo;
  info->m_bDockBar = TRUE;
  info->m_arrBarID.Add(0);
  one.m_arrBarInfo.Add(info);
  const std::vector<BYTE> single = Store(one);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    int cause;
  };
  // A missing or short input runs out of bytes. A changed kind or version is a schema error.
  // Patched counts and places are index errors.
  const Case cases[] = {
      {"empty", {}, CArchiveException::endOfFile},
      {"cut short", std::vector<BYTE>(good.begin(), good.end() - 3), CArchiveException::endOfFile},
      {"another kind of record", with(good, 0, {'X', 'O', 'C', 'K'}), CArchiveException::badSchema},
      {"another version", with(good, 4, {2, 0}), CArchiveException::badSchema},
      {"a count of records past the limit", with(good, 6, {0x01, 0x10, 0, 0}), CArchiveException::badIndex},
      {"a count of slots past the limit", with(single, single.size() - 8, {0x01, 0x10, 0, 0}), CArchiveException::badIndex},
      // The record's place follows the header (10 bytes), its bar ID and its flags.
      {"a place far off every screen", with(single, 15, {0xFE, 0xFF, 0xFF, 0x7F}), CArchiveException::badIndex},
      {"a floating place far off every screen", with(single, 15 + 8 + 4 + 16 + 4 + 4, {0x00, 0x00, 0x00, 0x80}),
       CArchiveException::badIndex},
  };
  {
    CDockState loaded;
    // 0x00, 0x10, 0, 0 is 4096, the largest count allowed. Reading then fails only because the
    // stream has no more slots.
    ASSERT_EQ(Load(with(single, single.size() - 8, {0x00, 0x10, 0, 0}), loaded), CArchiveException::endOfFile)
        << "4096 slots are allowed (and missing here)";
  }
  // The frame's bars are noted so it can be shown that no failed load moved them.
  const CRect aAt = ScreenRect(a), bAt = ScreenRect(b);
  for (const Case& c : cases) {
    CDockState loaded;
    EXPECT_EQ(Load(c.bytes, loaded), c.cause) << c.what;
    // A failed load leaves the state with no records, so a caller cannot apply a partly read
    // state.
    EXPECT_EQ(loaded.m_arrBarInfo.GetSize(), 0) << c.what << ": nothing half-read is kept";
  }
  EXPECT_EQ(ScreenRect(a), aAt);
  EXPECT_EQ(ScreenRect(b), bAt);

  // A state that names bars the frame no longer has: those are passed over.
  CDockState stale;
  // The good bytes load, and the records are then edited before they are applied.
  ASSERT_EQ(Load(good, stale), -1);
  for (INT_PTR i = 0; i < stale.m_arrBarInfo.GetSize(); ++i) {
    CControlBarInfo* info = stale.m_arrBarInfo[i];
    // Each InsertAt puts its ID right after the first slot, so the left slots begin 0, ID_BAR_A,
    // 0x9999, followed by b's saved slot.
    if (info->m_nBarID == AFX_IDW_DOCKBAR_LEFT) {
      info->m_arrBarID.InsertAt(1, 0x9999);
      info->m_arrBarID.InsertAt(1, ID_BAR_A);
    }
    // b's own record is renamed to an ID no bar has, so only that record is passed over. b is
    // still placed through the left dock bar's list.
    if (info->m_nBarID == ID_BAR_B) info->m_nBarID = 0x9998;
  }
  frame->SetDockState(stale);
  // a moves to the left ahead of b, and the unknown 0x9999 leaves no slot.
  EXPECT_EQ(Rows(DockBar(AFX_IDW_DOCKBAR_LEFT)), (std::vector<CControlBar*> {nullptr, &a, &b, nullptr}));
  // a was listed in the left dock bar, so the top dock bar ends up empty.
  EXPECT_EQ(Rows(DockBar(AFX_IDW_DOCKBAR_TOP)), std::vector<CControlBar*> {nullptr});
}

// ---- On a real X display ----------------------------------------------------------------------

// A bar that shows a row (or a column) of small raised buttons, as a tool bar does.
class ButtonRowBar : public CControlBar {
public:
  // The number of 24-pixel squares the bar shows in its row or column.
  explicit ButtonRowBar(int buttons) : m_buttons(buttons) {}
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override {
    // The base size supplies the borders. The buttons' area is added on top of it.
    CSize size = CControlBar::CalcFixedLayout(stretch, horz);
    // The length grows by the buttons only when it is not stretched. For example, 7 buttons
    // horizontally add 168 across and 24 down, and vertically 24 across and 168 down.
    if (!stretch || !horz) size.cx += horz ? m_buttons * kButton : kButton;
    if (!stretch || horz) size.cy += horz ? kButton : m_buttons * kButton;
    return size;
  }
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
  void OnPaint() {
    CPaintDC dc(this);
    CRect all;
    GetClientRect(&all);
    dc.FillSolidRect(&all, GetSysColor(COLOR_BTNFACE));
    // The bar's current orientation decides whether the squares run across or down.
    const bool horz = m_dwStyle & CBRS_ORIENT_HORZ;
    for (int i = 0; i < m_buttons; ++i) {
      CRect button(CPoint(horz ? i * kButton : 0, horz ? 0 : i * kButton), CSize(kButton, kButton));
      // Each square is inset 2 pixels so its raised edge stands clear of the next one.
      button.DeflateRect(2, 2);
      // The fill shade changes with the index and repeats every 5 buttons.
      dc.FillSolidRect(&button, RGB(0x30 + 0x28 * (i % 5), 0x60, 0xA0 - 0x18 * (i % 5)));
      dc.Draw3dRect(&button, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
  }
  DECLARE_MESSAGE_MAP()

private:
  // The side of one button square in pixels.
  static constexpr int kButton = 24;
  int m_buttons;
};
BEGIN_MESSAGE_MAP(ButtonRowBar, CControlBar)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// A frame with a bar docked at the top, one docked at the left and one floating, on a real X
// display (the test runs on a virtual X display). The picture is kept with the artefacts.
TEST(DockingOnX11, AFrameWithDockedAndFloatingBars) {
  // Runs only on the X platform plugin. Elsewhere the test is skipped.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  CWnd view;
  CFrameWnd* frame = MakeFrameWithView(view, u"Docking", CRect(40, 40, 680, 460), true);
  ASSERT_NE(frame, nullptr);
  frame->EnableDocking(CBRS_ALIGN_ANY);
  // The CBRS_ part of this style goes to the bar's style and the rest to the window, as
  // TestBar::Create does.
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_GRIPPER;
  ButtonRowBar top(7), second(4), left(5), floating(6);
  struct Made {
    ButtonRowBar* bar;
    UINT id;
    LPCWSTR title;
  };
  for (const Made& m : {Made {&top, ID_BAR_A, u"File"}, Made {&second, ID_BAR_B, u"View"},
                        Made {&left, ID_BAR_C, u"Tools"}, Made {&floating, ID_BAR_D, u"Palette"}}) {
    // The bar style is set before the window exists because docking reads it from m_dwStyle.
    m.bar->m_dwStyle = style & CBRS_ALL;
    // A 2-pixel border on every side around the buttons.
    m.bar->SetBorders(2, 2, 2, 2);
    ASSERT_TRUE(m.bar->Create(nullptr, m.title, style & ~CBRS_ALL, CRect(0, 0, 0, 0), frame, m.id));
    m.bar->EnableDocking(CBRS_ALIGN_ANY);
  }
  frame->DockControlBar(&top, AFX_IDW_DOCKBAR_TOP);
  CRect beside = ScreenRect(top);
  // Next to `top` with a 20-pixel gap, so both share the first row.
  beside.OffsetRect(beside.Width() + 20, 0);
  frame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &beside);
  frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
  // The bar is docked first so that it has a dock bar, then floated.
  frame->DockControlBar(&floating, AFX_IDW_DOCKBAR_TOP);
  CRect inside;
  frame->GetClientRect(&inside);
  // The client rectangle in screen coordinates, so the floating frame can be placed 260 pixels
  // left of its right edge and 120 down.
  frame->ClientToScreen(&inside);
  frame->FloatControlBar(&floating, CPoint(inside.right - 260, inside.top + 120));
  CMiniDockFrameWnd* mini = dynamic_cast<CMiniDockFrameWnd*>(floating.m_pDockBar->GetParent());
  ASSERT_NE(mini, nullptr);

  const CRect miniRect = ScreenRect(*mini);
  const CRect topRect = ScreenRect(top);
  // The button face colour as a Qt pixel value, for comparing against the grab.
  const QRgb face = QColor(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                           GetBValue(GetSysColor(COLOR_BTNFACE))).rgb();
  auto colour = [](int index) {
    COLORREF c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c)).rgb();
  };
  QImage shot;
  const int border = GetSystemMetrics(SM_CXFRAME);
  // One pixel inside the frame's border at its top-left corner, which falls in the caption.
  const QPoint caption(miniRect.left + border + 1, miniRect.top + border + 1);
  bool captionActive = false;
  // The window manager's work is asynchronous: wait until the floating frame is on the screen and
  // its caption shows the activation it has (which the window manager may still be changing).
  EXPECT_TRUE(PumpUntil([&] {
    captionActive = mini->IsCaptionActive();
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.pixel(miniRect.left, miniRect.top) == colour(COLOR_3DLIGHT) &&
           shot.pixel(topRect.left + 4, topRect.top + topRect.Height() / 2) == colour(COLOR_BTNHIGHLIGHT) &&
           shot.pixel(caption) == colour(captionActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  }, 5000));
  // The folder for the saved picture is created first, since the image save does not create it.
  QDir().mkpath(QStringLiteral(QV_TEST_ARTIFACT_DIR));
  CRect whole = ScreenRect(*frame);
  // The saved picture is the frame plus a 10-pixel margin around it.
  whole.InflateRect(10, 10);
  shot.copy(whole.left, whole.top, whole.Width(), whole.Height()).save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/docking_x11.png"));

  // The docked bar's gripper: a raised grip 3 pixels wide, 2 pixels in from the bar's start.
  const int midY = topRect.top + topRect.Height() / 2;
  // With the bar's 2-pixel border the grip starts at +2. The highlight at +4, the shadow at +6 and
  // the face at +8 check its light side, dark side and the room after it.
  EXPECT_EQ(shot.pixel(topRect.left + 4, midY), colour(COLOR_BTNHIGHLIGHT)) << "the grip's light side";
  EXPECT_EQ(shot.pixel(topRect.left + 6, midY), colour(COLOR_BTNSHADOW)) << "the grip's dark side";
  EXPECT_EQ(shot.pixel(topRect.left + 8, midY), face) << "room after the grip";
  // The bar's bottom border: shadow, then highlight.
  EXPECT_EQ(shot.pixel(topRect.left + 40, topRect.bottom - 2), colour(COLOR_BTNSHADOW));
  EXPECT_EQ(shot.pixel(topRect.left + 40, topRect.bottom - 1), colour(COLOR_BTNHIGHLIGHT));
  // The floating frame: its raised border and a caption in the colour of the active one.
  EXPECT_EQ(shot.pixel(miniRect.left, miniRect.top + 30), colour(COLOR_3DLIGHT));
  EXPECT_EQ(shot.pixel(miniRect.right - 1, miniRect.top + 30), colour(COLOR_3DDKSHADOW));
  EXPECT_EQ(shot.pixel(caption), colour(captionActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  frame->DestroyWindow();
}

// ---- Batches of moves --------------------------------------------------------------------------

TEST(DeferWindowPos, ABatchMovesItsWindowsTogetherAndMergesEntriesForOneWindow) {
  CWnd parent, a, b;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(a.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
  ASSERT_TRUE(b.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 2));
  // Two entries are reserved but three are added. The third, for `a`, is merged with a's first
  // entry rather than added as a new one.
  HDWP batch = BeginDeferWindowPos(2);
  batch = DeferWindowPos(batch, a.GetSafeHwnd(), nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  batch = DeferWindowPos(batch, b.GetSafeHwnd(), nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
  // This entry only shows `a`. The merge must keep the move from the first entry.
  batch = DeferWindowPos(batch, a.GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NE(batch, nullptr);
  // No deferred change takes effect before EndDeferWindowPos.
  EXPECT_EQ(InParent(a), CRect(0, 0, 10, 10)) << "nothing moves before the batch ends";
  EXPECT_TRUE(EndDeferWindowPos(batch));
  EXPECT_EQ(InParent(a), CRect(5, 6, 15, 16)) << "the move stays when a later entry only shows";
  EXPECT_TRUE(a.GetStyle() & WS_VISIBLE);
  EXPECT_EQ(InParent(b), CRect(0, 0, 40, 30));

  HWND gone = a.GetSafeHwnd();
  a.DestroyWindow();
  batch = BeginDeferWindowPos(1);
  // Deferring for a destroyed window gives up the whole batch and returns null, so a caller must
  // not go on using the old handle.
  EXPECT_EQ(DeferWindowPos(batch, gone, nullptr, 0, 0, 1, 1, SWP_NOZORDER), nullptr) << "no window: the batch is given up";
  parent.DestroyWindow();
}

}  // namespace
