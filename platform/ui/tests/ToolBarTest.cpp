// Tool bars: buttons laid out by size, clicks that become commands of the frame (unless their
// update handler disables them), check and drop-down buttons, tips, labels from the string pool,
// rows and columns by docking, wraps of floating bars, borders and gripper, controls over
// separators; and the version the common controls report.

#include "platform/core/module.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CFrameWnd.h"
#include "platform/ui/bars/CToolBar.h"
#include "platform/ui/shell/shlobj.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>

// Found by argument lookup from gtest's messages (CRect, CPoint and CSize print through
// UiTestSupport.h).
static std::ostream& operator<<(std::ostream& out, const SIZE& s) { return out << s.cx << " x " << s.cy; }

namespace {

// Three consecutive commands: ID_PRINT is 202 and ID_ZOOM is 203. The fixture's bar gives them
// button indexes 0, 2 and 3, with a separator at index 1.
enum : UINT { ID_OPEN = 201, ID_PRINT, ID_ZOOM };

// A bar as a derived bar sees it: its layout state, the dock side it records on every position
// change, and tips it may answer itself before its frame is asked.
class TestBar : public CToolBar {
public:
  using CToolBar::m_bDelayedButtonLayout;
  using CToolBar::m_nMRUWidth;
  using CToolBar::m_pStringMap;
  // The control ID of the bar's parent, read on each WM_WINDOWPOSCHANGING. Inside a window with ID
  // AFX_IDW_DOCKBAR_LEFT it becomes that ID.
  UINT dockSide = 0;
  // Counts every WM_WINDOWPOSCHANGING the bar receives, hidden or shown. Tests set it to 0 before
  // they count.
  int positionChanges = 0;
  // While non-null, OnTip answers tooltip requests with this text and the frame is never asked.
  // Null leaves every request to the frame.
  const char16_t* ownTip = nullptr;

protected:
  // Adds SWP_FRAMECHANGED before the base handler runs, so each move or resize also recalculates
  // the non-client area. It then records the parent's ID and counts the call.
  void OnWindowPosChanging(WINDOWPOS* pos) {
    pos->flags |= SWP_FRAMECHANGED;
    CToolBar::OnWindowPosChanging(pos);
    dockSide = static_cast<UINT>(GetParent()->GetDlgCtrlID());
    ++positionChanges;
  }
  // Returning FALSE lets TTN_NEEDTEXTW go on to the frame. Returning TRUE with *result set to 1
  // marks it handled, so Frame::OnTip does not run and its tipFor stays 0.
  BOOL OnTip(UINT, NMHDR* hdr, LRESULT* result) {
    if (!ownTip) return FALSE;
    // The tip text is only read, never written, so a pointer to constant text can be handed over.
    reinterpret_cast<NMTTDISPINFOW*>(hdr)->lpszText = const_cast<LPWSTR>(ownTip);
    *result = 1;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
// The TTN_NEEDTEXTW range covers every ID from 0 to 0xFFFF, so a tip request for any button
// reaches OnTip first.
BEGIN_MESSAGE_MAP(TestBar, CToolBar)
  ON_WM_WINDOWPOSCHANGING()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &TestBar::OnTip)
END_MESSAGE_MAP()

bool Near(QRgb a, COLORREF b) {
  // Each channel may differ by up to 7, to allow for rounding in screen grabs. For example, a
  // grabbed red of 190 matches 192, but 184 does not.
  return std::abs(qRed(a) - GetRValue(b)) < 8 && std::abs(qGreen(a) - GetGValue(b)) < 8 && std::abs(qBlue(a) - GetBValue(b)) < 8;
}

// What the screen shows of a window at a point of its client area.
QRgb PixelAt(HWND hwnd, CPoint client) {
  // grab() captures the host widget, so the client-area point is mapped into the host's
  // coordinates first.
  QPoint at = ClientOf(hwnd)->mapTo(HostOf(hwnd), QPoint(client.x, client.y));
  return HostOf(hwnd)->grab().toImage().pixel(at);
}

// A bar along the parent's edge with buttons of the size and commands given (0: a separator).
bool MakeBar(TestBar& bar, CWnd* parent, DWORD style, CSize button, std::initializer_list<UINT> ids,
             CRect margins = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR) {
  // The margins rectangle goes to CreateEx as the bar's border sizes. If creation fails, false is
  // returned so the caller's ASSERT stops the test.
  if (!bar.CreateEx(parent, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | style, margins, id)) return false;
  // Images are 16 x 15, so a 48-pixel-wide strip holds three pictures.
  bar.SetSizes(button, CSize(16, 15));
  // An ID of 0 in the list becomes a separator, and GetItemID reports 0 for it.
  return bar.SetButtons(ids.begin(), static_cast<int>(ids.size()));
}

// The bar's window rectangle, and its client rectangle in the same coordinates.
void BarRects(CWnd& bar, CRect& window, CRect& client) {
  // Both rectangles end up relative to the window's top-left corner, so the client rectangle reads
  // as insets. Example: a window at (100,50)-(160,80) whose client area spans (107,50)-(160,78) on
  // screen gives a window of (0,0,60,30) and a client of (7,0,60,28).
  bar.GetWindowRect(&window);
  bar.GetClientRect(&client);
  bar.ClientToScreen(&client);
  // The client rectangle must be shifted before the window rectangle, because this line still uses
  // the window's screen origin.
  client.OffsetRect(-window.left, -window.top);
  window.OffsetRect(-window.left, -window.top);
}

// Counts each command, records the item of the last drop-down and the ID of the last tip request,
// and enables Print only while canPrint is set.
class Frame : public CFrameWnd {
public:
  void OnOpen() { ++opened; }
  void OnPrint() { ++printed; }
  void OnZoom() { ++zoomed; }
  // Runs both when OnUpdateCmdUI refreshes the bar and when a click arrives, so Print works only
  // while canPrint is true.
  void OnUpdatePrint(CCmdUI* ui) { ui->Enable(canPrint); }
  void OnDropDown(NMHDR* hdr, LRESULT* result) {
    // iItem is the command of the button whose arrow was pressed, for example ID_OPEN.
    droppedFor = reinterpret_cast<NMTOOLBARW*>(hdr)->iItem;
    *result = TBDDRET_DEFAULT;
  }
  // Records idFrom, which is the command of the button under the mouse, and gives the same text
  // for every button.
  BOOL OnTip(UINT, NMHDR* hdr, LRESULT*) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    tipFor = static_cast<int>(hdr->idFrom);
    info->lpszText = const_cast<LPWSTR>(u"Open a batch");
    return TRUE;
  }
  // All counters start at 0 with each fixture. A tipFor of 0 therefore means the frame was never
  // asked.
  int opened = 0, printed = 0, zoomed = 0, droppedFor = 0, tipFor = 0;
  bool canPrint = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CFrameWnd)
  ON_COMMAND(ID_OPEN, &Frame::OnOpen)
  ON_COMMAND(ID_PRINT, &Frame::OnPrint)
  ON_COMMAND(ID_ZOOM, &Frame::OnZoom)
  ON_UPDATE_COMMAND_UI(ID_PRINT, &Frame::OnUpdatePrint)
  ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, &Frame::OnDropDown)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &Frame::OnTip)
END_MESSAGE_MAP()

void Click(CToolBar& bar, int index, int fromRight = -1) {
  CRect r;
  bar.GetItemRect(index, &r);
  QWidget* widget = ClientOf(bar.GetSafeHwnd());
  QPoint at(fromRight >= 0 ? r.right - fromRight : r.CenterPoint().x, r.CenterPoint().y);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  // The release reports no button held, as a real release does after the press.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

// A 500 x 300 frame with a bar on top. The bar holds Open, a separator, Print and Zoom, with 24 x
// 22 buttons, tooltips and a three-picture navy strip.
class ToolBars : public ::testing::Test {
protected:
  void SetUp() override {
    frame = new Frame;
    ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    // CBRS_TOOLTIPS makes the bar raise tooltip requests (TTN_NEEDTEXTW) for its buttons.
    ASSERT_TRUE(MakeBar(bar, frame, CBRS_TOP | CBRS_TOOLTIPS, CSize(24, 22), {ID_OPEN, 0, ID_PRINT, ID_ZOOM}));
    // Three pictures side by side.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // 48 x 15 at 32 bits holds the three 16 x 15 pictures side by side. Separators take no
    // picture.
    strip.CreateBitmap(48, 15, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&strip);
    // Fills all three pictures with navy, RGB(0,0,128), which the redraw test reads back from the
    // screen.
    dc.FillSolidRect(0, 0, 48, 15, RGB(0, 0, 128));
    // The strip is deselected from the memory DC before the bar gets it, because a GDI bitmap can
    // be selected into only one DC at a time.
    dc.SelectObject(old);
    ASSERT_TRUE(bar.SetBitmap(static_cast<HBITMAP>(strip.GetSafeHandle())));
    // Places the bar along the top of the frame's client area.
    frame->RecalcLayout();
  }
  void TearDown() override {
    bar.DestroyWindow();
    frame->DestroyWindow();
  }
  Frame* frame {};
  TestBar bar;
  CBitmap strip;
};

// Layout: Open spans 0 to 24, the separator 24 to 32, and Print starts at 32. The bar is 24 tall:
// 22 for the buttons and 2 for the bottom border.
TEST_F(ToolBars, ButtonsSitSideBySideAndTheBarAlongTheTop) {
  CRect open, separator, print;
  bar.GetItemRect(0, &open);
  bar.GetItemRect(1, &separator);
  bar.GetItemRect(2, &print);
  EXPECT_EQ(open, CRect(0, 0, 24, 22));
  EXPECT_EQ(separator.Width(), 8);
  EXPECT_EQ(print.left, 32);
  EXPECT_EQ(bar.GetItemID(2), ID_PRINT);
  EXPECT_EQ(bar.GetItemID(1), 0u) << "a separator has no command";
  EXPECT_EQ(bar.CommandToIndex(ID_ZOOM), 3);
  CRect place, client;
  bar.GetWindowRect(&place);
  frame->ScreenToClient(&place);
  frame->GetClientRect(&client);
  EXPECT_EQ(place.top, client.top);
  EXPECT_EQ(place.Width(), client.Width()) << "a bar docked on top is as wide as the frame";
  EXPECT_EQ(place.Height(), 24) << "the buttons and the border below them";
}

TEST_F(ToolBars, ClicksAreCommandsUnlessTheUpdateHandlerDisablesThem) {
  Click(bar, 0);
  EXPECT_EQ(frame->opened, 1);
  // With TRUE, a button with no update handler is disabled. OnUpdatePrint runs with canPrint
  // false, so Print becomes disabled.
  bar.OnUpdateCmdUI(frame, TRUE);
  EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_DISABLED);
  Click(bar, 2);
  EXPECT_EQ(frame->printed, 0) << "a disabled button does nothing";
  frame->canPrint = true;
  bar.OnUpdateCmdUI(frame, TRUE);
  EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_DISABLED);
  Click(bar, 2);
  EXPECT_EQ(frame->printed, 1);
  // Shown enabled, but disabled by the time the click arrives: the frame asks again.
  bar.GetToolBarCtrl().EnableButton(ID_PRINT, TRUE);
  frame->canPrint = false;
  Click(bar, 2);
  EXPECT_EQ(frame->printed, 1);
}

// Docked, the bar's window is a child of a dock bar, and floating of a dock bar in a mini frame:
// its clicks are still its frame's commands, and only a press and release on one button is a click.
TEST_F(ToolBars, ClicksOfADockedOrFloatingBarReachTheFrame) {
  // Both the frame and the bar must allow docking before DockControlBar will reparent the bar into
  // the frame's left dock bar.
  frame->EnableDocking(CBRS_ALIGN_ANY);
  bar.EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  ASSERT_NE(bar.GetParent(), frame);
  Click(bar, 0);
  EXPECT_EQ(frame->opened, 1) << "docked";

  CRect open, zoom;
  bar.GetItemRect(0, &open);
  bar.GetItemRect(3, &zoom);
  QWidget* widget = ClientOf(bar.GetSafeHwnd());
  // Sends one mouse event at a client point. held is the button state after the event: LeftButton
  // for a press, NoButton for a release.
  auto send = [&](QEvent::Type type, CPoint at, Qt::MouseButtons held) {
    QPoint p(at.x, at.y);
    QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
  };
  // A pressed button's top-left pixel is drawn in the shadow colour. An unpressed button's is not.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_FALSE(Near(PixelAt(bar.GetSafeHwnd(), open.TopLeft()), shadow));
  send(QEvent::MouseButtonPress, open.CenterPoint(), Qt::LeftButton);
  EXPECT_TRUE(Near(PixelAt(bar.GetSafeHwnd(), open.TopLeft()), shadow)) << "held down, the button looks pressed";
  EXPECT_EQ(frame->opened, 1) << "a press alone runs nothing";
  // The release lands over Zoom, so neither Open nor Zoom runs.
  send(QEvent::MouseButtonRelease, zoom.CenterPoint(), Qt::NoButton);
  EXPECT_EQ(frame->opened, 1) << "released on another button";
  EXPECT_EQ(frame->zoomed, 0);

  // Moves the bar into a floating mini frame at screen point (200,200). Its clicks must still
  // reach this frame.
  frame->FloatControlBar(&bar, CPoint(200, 200));
  ASSERT_TRUE(bar.IsFloating());
  Click(bar, 3);
  EXPECT_EQ(frame->zoomed, 1) << "floating";
}

TEST_F(ToolBars, CheckButtonsToggleAndDropDownsAskTheFrame) {
  // A check button toggles on every click and still sends its command each time, so two clicks
  // leave it unchecked with zoomed at 2.
  bar.SetButtonStyle(3, TBBS_CHECKBOX);
  Click(bar, 3);
  EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonChecked(ID_ZOOM));
  Click(bar, 3);
  EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonChecked(ID_ZOOM));
  EXPECT_EQ(frame->zoomed, 2);

  // With TBSTYLE_EX_DRAWDDARROWS, a drop-down button gets a separate arrow at its right. A point 4
  // pixels from the right edge hits the arrow and raises TBN_DROPDOWN. A point 30 pixels from the
  // right edge lies on the face and runs the command.
  bar.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
  bar.SetButtonStyle(0, TBBS_DROPDOWN);
  Click(bar, 0, 4);
  EXPECT_EQ(frame->droppedFor, static_cast<int>(ID_OPEN)) << "the arrow drops the menu";
  EXPECT_EQ(frame->opened, 0);
  Click(bar, 0, 30);
  EXPECT_EQ(frame->opened, 1) << "the face runs the command";
}

TEST_F(ToolBars, TipsComeFromTheFrameByCommand) {
  CRect open;
  bar.GetItemRect(0, &open);
  QWidget* widget = ClientOf(bar.GetSafeHwnd());
  QPoint at = QPoint(open.CenterPoint().x, open.CenterPoint().y);
  // A ToolTip help event over Open makes the bar send TTN_NEEDTEXTW with idFrom set to ID_OPEN.
  // Neither bar.ownTip nor any bar handler answers it, so the frame does.
  QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &help);
  EXPECT_EQ(frame->tipFor, static_cast<int>(ID_OPEN));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Open a batch"));
}

TEST_F(ToolBars, ButtonTextsShowBelowThePictures) {
  // CalcFixedLayout with no stretch, horizontal: the bar's height. The fixture's bar has no
  // labels, so this is the height of the pictures alone.
  int heightBefore = bar.CalcFixedLayout(FALSE, TRUE).cy;
  ASSERT_TRUE(bar.SetButtonText(0, u"Open"));
  EXPECT_EQ(bar.GetButtonText(0), CString(u"Open"));
  EXPECT_GT(bar.CalcFixedLayout(FALSE, TRUE).cy, heightBefore) << "a row of text under the pictures";
  // With zero text rows, labels are hidden and the height falls back to the picture-only value.
  bar.GetToolBarCtrl().SetMaxTextRows(0);
  EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE).cy, heightBefore) << "no text rows, no texts";
}

TEST_F(ToolBars, TheBarIsAskedForTipsBeforeItsFrame) {
  CRect zoom;
  bar.GetItemRect(3, &zoom);
  QWidget* widget = ClientOf(bar.GetSafeHwnd());
  QPoint at(zoom.CenterPoint().x, zoom.CenterPoint().y);
  QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
  // The bar answers first. The frame's tipFor keeps its initial 0 because the request was handled
  // before reaching it.
  bar.ownTip = u"Zoom in";
  QCoreApplication::sendEvent(widget, &help);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Zoom in"));
  EXPECT_EQ(frame->tipFor, 0) << "answered by the bar";
  bar.ownTip = nullptr;
  QCoreApplication::sendEvent(widget, &help);
  EXPECT_EQ(frame->tipFor, static_cast<int>(ID_ZOOM)) << "left to the frame";
}

TEST_F(ToolBars, EachDistinctLabelEntersTheStringPoolOnce) {
  // The pool is created only when the first label is set.
  EXPECT_EQ(bar.m_pStringMap, nullptr);
  ASSERT_TRUE(bar.SetButtonText(0, u"Open"));
  ASSERT_TRUE(bar.SetButtonText(2, u"Open"));
  // Labels are matched by exact text, with case: "Open" twice shares one entry and "open" gets its
  // own, so the pool holds 2.
  ASSERT_TRUE(bar.SetButtonText(3, u"open"));
  ASSERT_NE(bar.m_pStringMap, nullptr);
  EXPECT_EQ(bar.m_pStringMap->GetCount(), 2);
  TBBUTTON open {}, print {}, zoom {};
  CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
  ctrl.GetButton(0, &open);
  ctrl.GetButton(2, &print);
  ctrl.GetButton(3, &zoom);
  EXPECT_EQ(open.iString, print.iString);
  EXPECT_NE(open.iString, zoom.iString);
  EXPECT_EQ(bar.GetButtonText(2), CString(u"Open"));
  EXPECT_EQ(bar.GetButtonText(3), CString(u"open"));

  // The pool held two texts; a list of texts gets the next indexes and answers the first.
  EXPECT_EQ(ctrl.AddStrings(u"One\0Two\0"), 2);
  EXPECT_EQ(ctrl.AddStrings(u""), 4) << "an empty text is a text";
  EXPECT_EQ(ctrl.AddStrings(u"Three\0"), 5);
  EXPECT_EQ(ctrl.SendMessage(TB_ADDSTRINGW, 0, 0), -1);
  // A button with command 300 and picture 0 whose iString is 3, the index of "Two" in the pool.
  TBBUTTON extra {0, 300, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 3};
  ASSERT_TRUE(ctrl.InsertButton(4, &extra));
  EXPECT_EQ(bar.GetButtonText(4), CString(u"Two"));
  // Rewriting a button (here its style) keeps its label, also one that was given by pointer: the
  // caller's text is its own again once the button is in.
  bar.SetButtonStyle(4, TBBS_CHECKBOX);
  EXPECT_EQ(bar.GetButtonText(4), CString(u"Two"));
  std::u16string callers = u"Zoom in";
  // iString holds a text pointer instead of a pool index. The label is copied when the button is
  // inserted, so later changes to callers do not reach the button.
  TBBUTTON byPointer {1, 301, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, reinterpret_cast<INT_PTR>(callers.c_str())};
  ASSERT_TRUE(ctrl.InsertButton(5, &byPointer));
  callers.assign(u"Changed");
  bar.SetButtonStyle(5, TBBS_CHECKBOX);
  EXPECT_EQ(bar.GetButtonText(5), CString(u"Zoom in"));
}

TEST_F(ToolBars, LabelsMakeButtonsAsLargeAsTheyNeed) {
  CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
  // Resets the button size to 23 x 21. Every case below checks widths against 23 and heights
  // against 21.
  bar.SetSizes(CSize(23, 21), CSize(16, 15));
  // AddStrings answers the pool index of the first text it adds, and restyle stores that index as
  // the button's iString.
  const int open = ctrl.AddStrings(u"Open a batch\0");
  const int print = ctrl.AddStrings(u"Print\0");
  // Open: autosized, its label shown; Print: autosized, label not asked for beside the picture;
  // Zoom: a plain button without a label.
  auto restyle = [&](int index, BYTE style, INT_PTR label) {
    TBBUTTON b {};
    ctrl.GetButton(index, &b);
    b.fsStyle = style;
    b.iString = label;
    ctrl.DeleteButton(index);
    ctrl.InsertButton(index, &b);
  };
  restyle(0, BTNS_AUTOSIZE | BTNS_SHOWTEXT, open);
  restyle(2, BTNS_AUTOSIZE, print);
  auto sizeOf = [&](int index) {
    CRect r;
    ctrl.GetItemRect(index, &r);
    return r.Size();
  };
  const CSize imageOnly(23, 21);
  struct Case {
    const char* what;
    bool list;
    DWORD exStyle;
    int rows;
    bool openWide, printWide, tall;
  };
  // In list mode with TBSTYLE_EX_MIXEDBUTTONS, only BTNS_SHOWTEXT buttons (Open) show a label
  // beside the picture. Without it, every label shows. Outside list mode, labels go below, so
  // every button gets taller. With 0 rows, nothing is labelled.
  const Case cases[] = {
      {"no text rows: pictures only", true, TBSTYLE_EX_MIXEDBUTTONS, 0, false, false, false},
      {"beside the pictures, only where asked", true, TBSTYLE_EX_MIXEDBUTTONS, 1, true, false, false},
      {"beside the pictures, every label", true, 0, 1, true, true, false},
      {"below the pictures, every label", false, TBSTYLE_EX_MIXEDBUTTONS, 1, true, true, true},
  };
  for (const Case& c : cases) {
    // Turns TBSTYLE_LIST on or off while keeping the rest of the bar's window style.
    ctrl.SendMessage(TB_SETSTYLE, 0, static_cast<LPARAM>(c.list ? bar.GetStyle() | TBSTYLE_LIST : bar.GetStyle() & ~TBSTYLE_LIST));
    ctrl.SetExtendedStyle(c.exStyle);
    ctrl.SetMaxTextRows(c.rows);
    const CSize button = ctrl.GetButtonSize();
    // Zoom (index 3) has no label, so its rectangle always equals the control's common button
    // size.
    EXPECT_EQ(sizeOf(3), button) << c.what << ": a plain button has the size every button has";
    EXPECT_EQ(button.cx, 23) << c.what;
    EXPECT_EQ(button.cy > 21, c.tall) << c.what << ": " << button;
    EXPECT_EQ(sizeOf(0).cx > 23, c.openWide) << c.what << ": " << sizeOf(0);
    EXPECT_EQ(sizeOf(2).cx > 23, c.printWide) << c.what << ": " << sizeOf(2);
    EXPECT_EQ(sizeOf(0).cy, button.cy) << c.what;
    // When Open shows no label and buttons are not tall, autosizing must not change it: it is
    // exactly 23 x 21.
    if (!c.openWide && !c.tall) {
      EXPECT_EQ(sizeOf(0), imageOnly) << c.what;
    }
    if (c.tall) {
      // Below the pictures, each autosized button fits its own label. "Open a batch" is longer
      // than "Print", so Open is wider.
      EXPECT_GT(sizeOf(0).cx, sizeOf(2).cx) << c.what << ": the longer label is wider";
    }
  }
}

TEST_F(ToolBars, WhileRedrawIsOffTheBarKeepsWhatItShowed) {
  // Pump first, so the bar has painted its pictures before the first grab.
  Pump();
  CRect open;
  bar.GetItemRect(0, &open);
  // Five pixels in from Open's left edge lies inside the navy picture.
  const CPoint inPicture(open.left + 5, open.CenterPoint().y);
  const QRgb picture = PixelAt(bar.GetSafeHwnd(), inPicture);
  ASSERT_EQ(picture, qRgb(0, 0, 128));
  // With redraw off, hiding Open and invalidating must leave the screen as it was, even after
  // Pump.
  bar.SendMessage(WM_SETREDRAW, FALSE);
  bar.GetToolBarCtrl().HideButton(ID_OPEN);
  bar.Invalidate();
  Pump();
  EXPECT_EQ(PixelAt(bar.GetSafeHwnd(), inPicture), picture) << "nothing painted while redraw is off";
  // Turning redraw back on repaints at once. Open is hidden, so the button face colour now shows
  // where its picture was.
  bar.SendMessage(WM_SETREDRAW, TRUE);
  EXPECT_TRUE(Near(PixelAt(bar.GetSafeHwnd(), inPicture), GetSysColor(COLOR_BTNFACE))) << "the button is gone";
}

TEST_F(ToolBars, AControlOverAPlaceholderPaintsAboveTheBar) {
  const int index = bar.CommandToIndex(ID_ZOOM);
  // Turns Zoom into an 80-wide separator that keeps command ID_ZOOM. This gap is the place for the
  // edit control.
  bar.SetButtonInfo(index, ID_ZOOM, TBBS_SEPARATOR, 80);
  EXPECT_EQ(bar.CommandToIndex(ID_ZOOM), index) << "a placeholder keeps its command";
  CRect place;
  bar.GetItemRect(index, &place);
  EXPECT_EQ(place.Width(), 80) << "a separator is as wide as its image";
  EXPECT_EQ(place.Height(), 22);

  CEdit edit;
  // The edit is a child of the bar with the placeholder's ID, inset 2 pixels from the
  // placeholder's top and bottom.
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(place.left, place.top + 2, place.right, place.bottom - 2),
                          &bar, ID_ZOOM));
  ASSERT_NE(bar.GetFont(), nullptr);
  edit.SetFont(bar.GetFont());
  // WS_CLIPCHILDREN keeps the bar's own painting off the edit, so the placeholder's centre shows
  // the edit's window colour.
  bar.ModifyStyle(0, WS_CLIPCHILDREN);
  bar.Invalidate();
  Pump();
  EXPECT_TRUE(Near(PixelAt(bar.GetSafeHwnd(), place.CenterPoint()), GetSysColor(COLOR_WINDOW)));

  // Hidden by its command, the placeholder takes no room.
  CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
  // HideButton finds the placeholder by its command, just as with a button. Once hidden, it has no
  // item rectangle.
  ASSERT_TRUE(ctrl.HideButton(ID_ZOOM));
  EXPECT_TRUE(ctrl.IsButtonHidden(ID_ZOOM));
  CRect hidden;
  EXPECT_FALSE(ctrl.GetItemRect(index, &hidden));
  edit.DestroyWindow();
}

TEST_F(ToolBars, ADerivedBarSeesEveryPositionChangeAndItsParent) {
  CWnd dock;
  // A plain window with the left dock bar's ID, standing in as the bar's parent so dockSide can be
  // checked.
  ASSERT_TRUE(dock.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 100, 300, 200), frame, AFX_IDW_DOCKBAR_LEFT));
  bar.SetParent(&dock);
  bar.positionChanges = 0;
  // Resizing makes the bar receive WM_WINDOWPOSCHANGING, and dockSide then reads the new parent's
  // ID.
  bar.SetWindowPos(nullptr, 0, 0, 30, 90, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(bar.dockSide, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
  bar.ShowWindow(SW_HIDE);
  // Neither moving nor sizing, on a hidden bar, still sends WM_WINDOWPOSCHANGING. This brings the
  // count to at least 2.
  bar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_GE(bar.positionChanges, 2) << "hidden bars hear of position changes too";
  // The bar is given back to the frame before dock is destroyed. Destroying a window also destroys
  // its children.
  bar.SetParent(frame);
  bar.DestroyWindow();
  dock.DestroyWindow();
}

TEST(CommonControls, TheirModuleReportsTheVersionTheControlsFollow) {
  // Module names are matched without regard to case, so loading "COMCTL32.dll" returns the same
  // handle as "comctl32.dll".
  HMODULE comctl = LoadLibraryW(u"COMCTL32.dll");
  ASSERT_NE(comctl, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"comctl32.dll"), comctl);
  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(comctl, "DllGetVersion"));
  ASSERT_NE(getVersion, nullptr);
  // Clears info and sets cbSize to the given size before each call, so no result is left over from
  // an earlier call.
  auto ask = [&](DWORD size, DLLVERSIONINFO& info) {
    info = DLLVERSIONINFO {};
    info.cbSize = size;
    return getVersion(&info);
  };
  DLLVERSIONINFO info {};
  // 20 is sizeof(DLLVERSIONINFO): five DWORDs. A cbSize of 16 is too small and is refused with
  // E_INVALIDARG, as is a null pointer.
  ASSERT_EQ(ask(20, info), S_OK);
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(ask(16, info), E_INVALIDARG);
  EXPECT_EQ(getVersion(nullptr), E_INVALIDARG);

  struct Case {
    DWORD major, minor;
    HRESULT result;
  };
  // Each case sets the version the module reports. A version of 0.0 makes DllGetVersion fail with
  // E_FAIL.
  const Case cases[] = {{4, 70, S_OK}, {4, 71, S_OK}, {5, 80, S_OK}, {0, 0, E_FAIL}};
  for (const Case& c : cases) {
    SetCommonControlsVersion(c.major, c.minor);
    EXPECT_EQ(ask(20, info), c.result) << c.major << "." << c.minor;
    if (c.result == S_OK) {
      // Compares major and minor packed into one number. For example, 4.71 becomes 4 << 16 | 71 =
      // 0x40047.
      EXPECT_EQ(info.dwMajorVersion << 16 | info.dwMinorVersion, c.major << 16 | c.minor);
    }
  }
  // Restores the reported version to 6.0 so later tests see the value checked at the start.
  SetCommonControlsVersion(6, 0);
  EXPECT_EQ(GetProcAddress(comctl, "DllInstall"), nullptr);
  EXPECT_TRUE(FreeLibrary(comctl));
}

// A bar of 23 x 21 buttons A, B, a separator (8 wide), C, D, E and F (commands 1-6): 146 wide in
// one row. Without borders, margins or gripper its size is its buttons' size.
class ToolBarLayouts : public ::testing::Test {
protected:
  // A plain frame. CBRS_SIZE_DYNAMIC lets CalcDynamicLayout choose rows from a requested length.
  void SetUp() override {
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    ASSERT_TRUE(MakeBar(bar, frame, CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC, CSize(23, 21), {1, 2, 0, 3, 4, 5, 6}));
  }
  void TearDown() override {
    bar.DestroyWindow();
    frame->DestroyWindow();
  }
  CRect ItemRect(int index) {
    CRect r;
    bar.GetToolBarCtrl().GetItemRect(index, &r);
    return r;
  }
  CFrameWnd* frame {};
  TestBar bar;
};

TEST_F(ToolBarLayouts, DockedAlongTheTopARowAlongASideAColumn) {
  // One row: six buttons of 23 plus the 8-wide separator gives 146. LM_STRETCH asks for the full
  // length, which comes back as 32767.
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(146, 21));
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_STRETCH | LM_HORZ | LM_HORZDOCK), CSize(32767, 21));
  // Every button in a row of its own; the separator ends B's row and opens an 8-pixel gap.
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_VERTDOCK), CSize(23, 6 * 21 + 8));
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_STRETCH | LM_VERTDOCK), CSize(23, 32767));

  // Measuring leaves the control as it is; committing writes the rows into it.
  EXPECT_EQ(ItemRect(6), CRect(123, 0, 146, 21));
  bar.CalcDynamicLayout(0, LM_VERTDOCK | LM_COMMIT);
  // A at 0 and B at 21. The separator is skipped (-1) and opens an 8-pixel gap, so C is at 21 + 21
  // + 8 = 50, then D 71, E 92 and F 113.
  const int tops[] = {0, 21, -1, 50, 71, 92, 113};
  for (int i = 0; i < 7; ++i) {
    if (tops[i] < 0) continue;
    EXPECT_EQ(ItemRect(i), CRect(0, tops[i], 23, tops[i] + 21)) << "button " << i;
  }
  // Rows stay as they are with CBRS_SIZE_FIXED.
  bar.SetBarStyle(bar.GetBarStyle() | CBRS_SIZE_FIXED);
  // The committed column is kept even when a horizontal layout is asked for: 23 x 134.
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(23, 134));
}

TEST_F(ToolBarLayouts, AWrappedSeparatorOpensAGapAsTallAsItIsWide) {
  // The separator at index 2 becomes 12 wide.
  bar.SetButtonInfo(2, 0, TBBS_SEPARATOR, 12);
  bar.CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
  EXPECT_EQ(ItemRect(2), CRect(46, 0, 58, 21)) << "in a row: its width, a button's height";
  // Committing a column marks the separator TBBS_WRAPPED. It sits at the end of B's row (x 23, y
  // 42) and is 12 tall, so C starts at 42 + 12 = 54. The common button size stays 23 x 21.
  bar.CalcDynamicLayout(0, LM_VERTDOCK | LM_COMMIT);
  EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_WRAPPED);
  EXPECT_EQ(ItemRect(2), CRect(23, 42, 35, 54)) << "wrapped: at the end of its row, as tall as it is wide";
  EXPECT_EQ(ItemRect(3).top, 54);
  EXPECT_EQ(bar.GetToolBarCtrl().GetButtonSize(), CSize(23, 21));
}

TEST_F(ToolBarLayouts, AFloatingBarWrapsToTheWidthItWasLastGiven) {
  // Floating: the requested width picks the rows, and the width used is kept.
  bar.SetBarStyle(bar.GetBarStyle() | CBRS_FLOATING);
  struct Case {
    int width;
    CSize size;  // and the width it keeps
  };
  // Rows break at the separator first. At width 100, A B fit, then C D E F (92), so the size is 92
  // wide and 21 + 8 + 21 = 50 tall. At width 60, the rows are A B, C D and E F: 46 wide and 71
  // tall. At width 0, the bar is a single column.
  const Case cases[] = {
      {500, {146, 21}},
      {146, {146, 21}},
      {100, {92, 21 + 8 + 21}},       // A B | C D E F: the row ends at the separator
      {60, {46, 21 + 8 + 21 + 21}},   // A B | C D | E F
      {0, {23, 6 * 21 + 8}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bar.CalcDynamicLayout(c.width, LM_HORZ | LM_COMMIT), c.size) << c.width;
    // m_nMRUWidth keeps the width actually used, not the width requested. LM_MRUWIDTH and
    // CalcFixedLayout while floating both reuse it.
    EXPECT_EQ(bar.m_nMRUWidth, c.size.cx) << c.width;
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH), c.size) << c.width;
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), c.size) << c.width << ": floating, no length: the kept width";
    EXPECT_EQ(ItemRect(6).bottom, c.size.cy) << c.width;
  }
  // Without CBRS_SIZE_DYNAMIC a length is not asked for: one row.
  bar.SetBarStyle(bar.GetBarStyle() & ~CBRS_SIZE_DYNAMIC);
  // With CBRS_SIZE_DYNAMIC removed, the requested 60 is ignored and the bar stays one row.
  // m_nMRUWidth keeps the 23 from the width-0 case above.
  EXPECT_EQ(bar.CalcDynamicLayout(60, LM_HORZ | LM_COMMIT), CSize(146, 21));
  EXPECT_EQ(bar.m_nMRUWidth, 23) << "only a dynamic bar keeps its width";
}

TEST_F(ToolBarLayouts, ByHeightTheNarrowestLayoutThatFits) {
  bar.SetBarStyle(bar.GetBarStyle() | CBRS_FLOATING);
  struct Case {
    int height;
    CSize size;
  };
  const Case cases[] = {
      {10, {146, 21}},  // nothing fits: one row
      {21, {146, 21}},
      {49, {146, 21}},
      {50, {92, 50}},
      {70, {92, 50}},
      {71, {46, 71}},
      {134, {23, 134}},
      {1000, {23, 134}},
  };
  // LM_LENGTHY treats the length as a height and returns the narrowest layout that fits it. 49
  // cannot hold the 50-tall two-row layout, so the bar stays one row. 71 allows 46 x 71, and 134
  // allows the column. Heights too small for anything give one row.
  for (const Case& c : cases) EXPECT_EQ(bar.CalcDynamicLayout(c.height, LM_HORZ | LM_LENGTHY), c.size) << c.height;
}

TEST_F(ToolBarLayouts, HiddenButtonsTakeNoRoom) {
  CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
  // Hides command 3, which is C. The row becomes 146 - 23 = 123 wide and the column 5 * 21 + 8 =
  // 113 tall.
  ASSERT_TRUE(ctrl.HideButton(3));
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(123, 21));
  EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_VERTDOCK), CSize(23, 5 * 21 + 8));
  ASSERT_TRUE(ctrl.HideButton(0));  // the separator: the first button with command 0
  // With both C and the separator hidden, the committed column puts D directly under B, at y 42.
  bar.CalcDynamicLayout(0, LM_VERTDOCK | LM_COMMIT);
  EXPECT_EQ(ItemRect(4), CRect(0, 42, 23, 63)) << "D right below B";
  CRect hidden;
  EXPECT_FALSE(ctrl.GetItemRect(3, &hidden));
  EXPECT_FALSE(ctrl.GetItemRect(2, &hidden));
}

TEST_F(ToolBarLayouts, TheFrameDocksItAsARowOrAColumnAndTheControlFollows) {
  // Docked on top, the bar takes the full client width and is 21 tall, the button height, since no
  // borders are set.
  frame->RecalcLayout();
  CRect client, place;
  frame->GetClientRect(&client);
  bar.GetWindowRect(&place);
  frame->ScreenToClient(&place);
  EXPECT_EQ(place, CRect(0, 0, client.Width(), 21));
  CRect last;
  bar.GetItemRect(6, &last);
  EXPECT_EQ(last, CRect(123, 0, 146, 21));

  // Changing the alignment only marks the button layout as delayed. The next RecalcLayout lays out
  // the column and clears the mark.
  bar.SetBarStyle((bar.GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_LEFT);
  EXPECT_TRUE(bar.m_bDelayedButtonLayout);
  frame->RecalcLayout();
  bar.GetWindowRect(&place);
  frame->ScreenToClient(&place);
  EXPECT_EQ(place, CRect(0, 0, 23, client.Height()));
  bar.GetItemRect(6, &last);
  EXPECT_EQ(last, CRect(0, 113, 23, 134));
  EXPECT_FALSE(bar.m_bDelayedButtonLayout);
}

// Each case makes a two-button bar and checks that its size is the buttons plus its insets.
// Example: "top with a gripper" gives 46 + 7 = 53 wide and 21 + 2 = 23 tall. A floating bar draws
// no gripper but has a 2-pixel border on every side. Margins turn with a vertical bar: {4,1,6,3}
// becomes {1,4,3,6}.
TEST_F(ToolBarLayouts, BordersMarginsAndTheGripperSurroundTheButtons) {
  struct Case {
    const char* what;
    DWORD style;
    CRect margins;  // as given to CreateEx
    DWORD mode;
    CRect inside;  // the client area's insets in the window: left, top, right, bottom
  };
  const Case cases[] = {
      {"top with a gripper", CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_GRIPPER, {}, LM_HORZ | LM_HORZDOCK, {7, 0, 0, 2}},
      {"left with a gripper", CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_GRIPPER, {}, LM_VERTDOCK, {0, 7, 2, 0}},
      {"floating: no gripper", CBRS_ALIGN_TOP | CBRS_BORDER_ANY | CBRS_GRIPPER | CBRS_FLOATING, {}, LM_HORZ | LM_HORZDOCK,
       {2, 2, 2, 2}},
      {"margins", CBRS_ALIGN_TOP, {4, 1, 6, 3}, LM_HORZ | LM_HORZDOCK, {4, 1, 6, 3}},
      {"margins turn with the bar", CBRS_ALIGN_LEFT, {4, 1, 6, 3}, LM_VERTDOCK, {1, 4, 3, 6}},
  };
  for (const Case& c : cases) {
    TestBar other;
    ASSERT_TRUE(MakeBar(other, frame, CBRS_SIZE_DYNAMIC | c.style, CSize(23, 21), {1, 2}, c.margins, 0xE805));
    // Two buttons: 46 x 21 in a row, or 23 x 42 in a column.
    const CSize content = (c.mode & LM_HORZ) ? CSize(46, 21) : CSize(23, 42);
    const CSize size = other.CalcDynamicLayout(-1, c.mode);
    EXPECT_EQ(size, CSize(content.cx + c.inside.left + c.inside.right, content.cy + c.inside.top + c.inside.bottom))
        << c.what;
    // The window must be given the computed size first, so that BarRects measures the insets the
    // bar really reserves.
    other.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect window, client;
    BarRects(other, window, client);
    EXPECT_EQ(client, CRect(c.inside.left, c.inside.top, size.cx - c.inside.right, size.cy - c.inside.bottom)) << c.what;
    other.DestroyWindow();
  }
}

}  // namespace
