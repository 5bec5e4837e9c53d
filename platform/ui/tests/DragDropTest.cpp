// Drag and drop inside the program: a tree drags an item onto another through its own drop
// target, drags end with the target's answer limited to what the source allows, cancel, follow
// the modifier keys, keep asking a target the mouse rests on, and survive targets and windows that
// go away under them.

#include "platform/ui/afx/CTreeCtrl.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/ole/DragDrop.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What a target heard.
struct Heard {
  int enters {};
  int overs {};
  int leaves {};
  int drops {};
  // FixedTarget overwrites lastKeys with 0 on drop, so a test that checks keys must do it from a
  // step inside the drag.
  DWORD lastKeys {};
  CPoint lastPoint;
  // This stays 0 until a drop happens, so it also tells whether OnDrop ran with a nonzero effect.
  DROPEFFECT dropEffect {};
  bool attached {true};  // every call showed the target a data object standing for the source
};

// A target that always answers the same.
class FixedTarget : public COleDropTarget {
public:
  // Move is the default answer, used by the tests that only need some target to accept.
  explicit FixedTarget(DROPEFFECT answer = DROPEFFECT_MOVE) : answer(answer) {}

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
    ++heard.enters;
    Note(data, keys, point);
    return answer;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
    ++heard.overs;
    Note(data, keys, point);
    // The answer is read before the hook runs, because once the hook deletes this target its
    // members can no longer be touched.
    DROPEFFECT result = answer;
    if (auto hook = onOver) hook();  // a copy: the hook may delete this target
    return result;
  }
  // Leave records no point or keys, so lastPoint keeps the value from the last enter, over or
  // drop.
  void OnDragLeave(CWnd*) override { ++heard.leaves; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    ++heard.drops;
    heard.dropEffect = effect;
    Note(data, 0, point);
    return TRUE;
  }

  DROPEFFECT answer;
  Heard heard;
  std::function<void()> onOver;

private:
  void Note(COleDataObject* data, DWORD keys, CPoint point) {
    heard.lastKeys = keys;
    heard.lastPoint = point;
    // The && keeps the first failure, so one call with no data object, an unattached one, or one
    // where CF_DIB is available turns this false for the rest of the target's life.
    heard.attached = heard.attached && data && data->IsAttached() && !data->IsDataAvailable(CF_DIB);
  }
};

// The tree's target as the framework's tree control has it: the dragged item is the selection,
// the item under the cursor becomes the drop highlight, a move is offered onto any other item.
class TreeTarget : public COleDropTarget {
public:
  // The fixture declares tree before treeTarget, so this reference always binds to a member that
  // is already constructed.
  explicit TreeTarget(CTreeCtrl& tree) : tree(tree) {}

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD keys, CPoint point) override {
    ++heard.enters;
    return Answer(keys, point);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD keys, CPoint point) override {
    ++heard.overs;
    CRect client;
    tree.GetClientRect(&client);
    // Each over that lands within 20 px of the client bottom scrolls one line. In the 300 px tree,
    // a point at y 290 qualifies because 290 >= 280.
    if (point.y >= client.bottom - 20) {
      ++scrollSteps;
      tree.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    }
    return Answer(keys, point);
  }
  // Clearing the highlight here means a drag that ends outside the tree leaves no item
  // highlighted. The tests check this through GetDropHilightItem.
  void OnDragLeave(CWnd*) override {
    ++heard.leaves;
    tree.SelectDropTarget(nullptr);
  }
  BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT effect, CPoint) override {
    ++heard.drops;
    heard.dropEffect = effect;
    // The pair is (dragged, target): the selection is the item being dragged and the drop
    // highlight is the item it lands on.
    dropped.emplace_back(tree.GetSelectedItem(), tree.GetDropHilightItem());
    tree.SelectDropTarget(nullptr);
    return TRUE;
  }

  CTreeCtrl& tree;
  Heard heard;
  int scrollSteps {};
  std::vector<std::pair<HTREEITEM, HTREEITEM>> dropped;

private:
  DROPEFFECT Answer(DWORD keys, CPoint point) {
    heard.lastKeys = keys;
    heard.lastPoint = point;
    UINT flags = 0;
    HTREEITEM hit = tree.HitTest(point, &flags);
    // The highlight only moves when the point is on an item. Elsewhere the previous highlight
    // stays and keeps deciding the answer.
    if (hit && (flags & TVHT_ONITEM)) tree.SelectDropTarget(hit);
    HTREEITEM dragged = tree.GetSelectedItem();
    HTREEITEM over = tree.GetDropHilightItem();
    // Over the dragged item itself, dragged == over and the answer is none, which is why the first
    // test sees the forbidden cursor there.
    return dragged && over && dragged != over ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  }
};

// The tree's parent: what the tree reports when a drag begins, and what it does then.
class TreeParent : public CWnd {
public:
  // Copies of the begin-drag notifications in arrival order; the tests only clear it by hand.
  std::vector<NMTREEVIEWW> beginDrags;
  std::vector<UINT> selectionCauses;  // of every reported selection change
  // This is called from inside OnNotify, so a drag it starts runs to its end before the tree's
  // notification returns.
  std::function<void(HTREEITEM)> onBeginDrag;

protected:
  // Every notification is read as NMTREEVIEWW, but action and itemNew are only looked at for the
  // two tree codes. Every notification is answered with TRUE and a result of 0.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
    if (nm->hdr.code == TVN_BEGINDRAGW) {
      beginDrags.push_back(*nm);
      if (onBeginDrag) onBeginDrag(nm->itemNew.hItem);
    }
    if (nm->hdr.code == TVN_SELCHANGEDW) selectionCauses.push_back(nm->action);
    if (result) *result = 0;
    return TRUE;
  }
};

class DragDrop : public ::testing::Test {
protected:
  void SetUp() override {
    // The driver fires once per start; RunNextStep restarts it, which keeps steps strictly one at
    // a time.
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [this] { RunNextStep(); });
    // The parent is on screen at (50, 40). The tree takes the left 200 x 300 of it, and other sits
    // at (220, 0) to (370, 150) in its client area.
    ASSERT_TRUE(parent.CreateEx(0, u"AfxWnd", u"drag", WS_POPUP | WS_VISIBLE, CRect(50, 40, 450, 340), nullptr, 0));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 200, 300), &parent, 7));
    ASSERT_TRUE(other.CreateEx(0, u"AfxWnd", u"", WS_CHILD | WS_VISIBLE, CRect(220, 0, 370, 150), &parent, 8));
    // Sixty items give the tree more than it shows at once, which the scrolling test needs in
    // order to scroll several lines.
    for (int i = 0; i < 60; ++i) items.push_back(tree.InsertItem(CString::FromUtf8("item " + std::to_string(i))));
    ASSERT_TRUE(treeTarget.Register(&tree));
    Pump(20);
    CancelDragWhenDue(watchdog, 5000);
  }
  void TearDown() override {
    // Every drag, even a cancelled one, must give back the mouse capture and remove its override
    // cursor before the test ends.
    EXPECT_EQ(GetCapture(), nullptr) << "the drag let the mouse go";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the drag's cursor is gone";
    parent.DestroyWindow();
  }

  POINT ScreenOf(const CWnd& wnd, int x, int y) const {
    CPoint p(x, y);
    wnd.ClientToScreen(&p);
    return p;
  }
  // A point on the item's label, in screen coordinates.
  POINT OnItem(int index) const {
    // GetItemRect with TRUE gives the label's rectangle. A point 4 px in from its left, at its
    // vertical middle, lands on the text.
    CRect text;
    EXPECT_TRUE(tree.GetItemRect(items[index], &text, TRUE));
    return ScreenOf(tree, text.left + 4, text.CenterPoint().y);
  }
  // Runs the step from the drag's loop (once the drag holds the mouse), 40 ms after the step given
  // before it has run. Steps left when the drag ends are dropped.
  void Then(std::function<void()> step) { When(HoldsMouse, std::move(step)); }
  // Once the condition holds (looked at every 10 ms, after the steps given before), runs the step.
  void When(std::function<bool()> condition, std::function<void()> step) {
    // The timer is only started when idle, so adding a step never pushes back one already waiting.
    pending.push_back({std::move(condition), std::move(step)});
    if (!driver.isActive()) driver.start(40);
  }
  // Steps run one after another, each timed from the one before, so that a slow start of the drag
  // (a loaded machine) never lets a step overtake its predecessor or run before the drag holds
  // the mouse. The next step is due before this one runs, as it may run a loop of its own.
  void RunNextStep() {
    if (pending.empty()) return;
    Step step = std::move(pending.front());
    pending.pop_front();
    // A step that is not ready goes back to the front and is looked at again in 10 ms, so later
    // steps cannot jump ahead of it.
    if (!step.ready()) {
      pending.push_front(std::move(step));
      driver.start(10);
      return;
    }
    driver.start(40);
    step.run();
  }
  void ForgetSteps() {
    // This is called after every drag, so steps that the drag never reached do not run in the next
    // case.
    driver.stop();
    pending.clear();
  }
  // Posts a mouse message to the window that holds the mouse, as the desktop delivers input.
  static void Post(UINT message, POINT screen, WPARAM keys) {
    // With nothing holding the mouse the message is dropped, so steps that are still queued after
    // a drag ends do nothing.
    HWND capture = GetCapture();
    if (!capture) return;
    // Coordinates are made relative to the capturing window, the same way the desktop would
    // deliver them.
    ScreenToClient(capture, &screen);
    PostMessageW(capture, message, keys, MAKELPARAM(screen.x, screen.y));
  }
  // Mouse input for the drag.
  void MoveTo(POINT screen) {
    // A move always reports the left button held; ReleaseAt reports no buttons, so it ends the
    // drag.
    Then([screen] { Post(WM_MOUSEMOVE, screen, MK_LBUTTON); });
  }
  void ReleaseAt(POINT screen) {
    Then([screen] { Post(WM_LBUTTONUP, screen, 0); });
  }
  static bool HoldsMouse() { return GetCapture() != nullptr; }
  // Sends Qt's mouse event to the tree's item view, the way the desktop delivers it.
  void SendMouse(QEvent::Type type, POINT screen, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    SendViewMouse(tree.GetSafeHwnd(), type, screen, button, buttons, modifiers);
  }
  // Runs a drag from the point; the steps given before run inside it.
  DROPEFFECT DragFrom(POINT start, DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                      LPCRECT startRect = nullptr) {
    // The cursor is placed and events are pumped first, because the start-rectangle tests show
    // that the cursor's position when the drag begins matters.
    SetCursorPos(start.x, start.y);
    Pump(10);
    // DoDragDrop runs its own loop until the drag ends; the queued steps run inside it from the
    // driver's timeouts.
    DROPEFFECT result = source.DoDragDrop(allowed, startRect);
    ForgetSteps();
    return result;
  }

  QTimer watchdog;
  // ready is asked before run; for Then it is HoldsMouse.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> run;
  };
  std::deque<Step> pending;
  QTimer driver;
  TreeParent parent;
  CTreeCtrl tree;
  CWnd other;
  std::vector<HTREEITEM> items;
  TreeTarget treeTarget {tree};
  COleDataSource source;
};

TEST_F(DragDrop, ATreeItemDraggedOntoAnotherIsDroppedThereFromTheBeginDragNotification) {
  DROPEFFECT result = DROPEFFECT_NONE;
  // The item is selected before the drag so that TreeTarget sees it as the dragged item. The
  // result is set before the SendMouse that started the drag returns.
  parent.onBeginDrag = [&](HTREEITEM item) {
    tree.SelectItem(item);
    result = source.DoDragDrop();
  };
  std::vector<Qt::CursorShape> cursors;
  auto noteCursor = [&] {
    QCursor* cursor = QGuiApplication::overrideCursor();
    cursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
  };
  POINT from = OnItem(1), to = OnItem(4);
  // A move of only (8, 3) stays on item 1, the dragged item, so the first cursor noted is the
  // forbidden one.
  Then([&] { SendMouse(QEvent::MouseMove, POINT {from.x + 8, from.y + 3}, Qt::NoButton, Qt::LeftButton); });
  Then(noteCursor);  // over the dragged item itself: nothing to drop
  Then([&] { SendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); });
  // The second move on item 4 is shifted 2 px, which gives the drop a point the test can tell
  // apart from the first.
  Then([&] { SendMouse(QEvent::MouseMove, POINT {to.x + 2, to.y}, Qt::NoButton, Qt::LeftButton); });
  Then(noteCursor);
  Then([&] { SendMouse(QEvent::MouseButtonRelease, POINT {to.x + 2, to.y}, Qt::LeftButton, Qt::NoButton); });

  SetCursorPos(from.x, from.y);
  Pump(10);
  SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  // (6, 2) is past the threshold that the next test places between 4 and 5 px, so this move begins
  // the drag and the steps above run inside it.
  SendMouse(QEvent::MouseMove, POINT {from.x + 6, from.y + 2}, Qt::NoButton, Qt::LeftButton);  // runs the drag

  ASSERT_EQ(parent.beginDrags.size(), 1u);
  EXPECT_EQ(parent.beginDrags[0].itemNew.hItem, items[1]);
  EXPECT_EQ(result, DROPEFFECT_MOVE);
  ASSERT_EQ(treeTarget.dropped.size(), 1u);
  EXPECT_EQ(treeTarget.dropped[0], std::make_pair(items[1], items[4]));
  EXPECT_EQ(treeTarget.heard.dropEffect, DROPEFFECT_MOVE);
  EXPECT_EQ(treeTarget.heard.enters, 1);
  EXPECT_EQ(treeTarget.heard.leaves, 0) << "a drop is not a leave";
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  // The drop point comes from the release at (to.x + 2, to.y) in screen coordinates, so it is
  // converted to the tree's client area for the comparison.
  CPoint inTree = to;
  tree.ScreenToClient(&inTree);
  EXPECT_EQ(treeTarget.heard.lastPoint, CPoint(inTree.x + 2, inTree.y)) << "points are the tree's client coordinates";
  EXPECT_EQ(cursors, (std::vector<Qt::CursorShape> {Qt::ForbiddenCursor, Qt::DragMoveCursor}));
}

TEST_F(DragDrop, ThePressOnAnItemSelectsItOnReleaseUnlessItBecomesADrag) {
  struct Case {
    const char* what;
    bool onItem;
    int dx, dy;
    bool begins;
    bool selects;
  };
  // The first case moves 4 px across and 4 px up and stays a click; the second moves 5 px down and
  // becomes a drag. In a tree with two items, the point (10, 250) is on no item.
  const Case cases[] = {
      {"4 px is within the threshold: a click", true, 4, -4, false, true},
      {"5 px is beyond it: a drag, the selection stays", true, 0, 5, true, false},
      {"a press on no item", false, 30, 0, false, false},
  };
  for (const Case& c : cases) {
    // Each case starts with just two items, and items is replaced so that OnItem(0) points into
    // the new tree.
    tree.DeleteAllItems();
    items = {tree.InsertItem(u"a"), tree.InsertItem(u"b")};
    parent.beginDrags.clear();
    parent.selectionCauses.clear();
    POINT from = c.onItem ? OnItem(0) : ScreenOf(tree, 10, 250);
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(parent.selectionCauses.empty()) << c.what << ": the press alone selects nothing";
    SendMouse(QEvent::MouseMove, POINT {from.x + c.dx, from.y + c.dy}, Qt::NoButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, POINT {from.x + c.dx, from.y + c.dy}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(parent.beginDrags.size(), c.begins ? 1u : 0u) << c.what;
    EXPECT_EQ(tree.GetSelectedItem(), c.selects ? items[0] : nullptr) << c.what;
    // Only a click selects, and it does so on release, with the change reported as made by the
    // mouse.
    EXPECT_EQ(parent.selectionCauses, c.selects ? std::vector<UINT> {TVC_BYMOUSE} : std::vector<UINT> {}) << c.what;
  }
}

TEST_F(DragDrop, ADragThatEndsWhereNothingCanBeDroppedAnswersNoneAndLeaves) {
  struct Case {
    const char* what;
    std::function<POINT()> end;
  };
  // other has no target registered in this test. On item 1 the tree target answers none because
  // the dragged item and the highlighted one are the same.
  const Case cases[] = {
      {"outside every window", [] { return POINT {780, 580}; }},
      {"over a window without a target", [this] { return ScreenOf(other, 20, 20); }},
      {"back on the dragged item", [this] { return OnItem(1); }},
  };
  for (const Case& c : cases) {
    treeTarget.heard = Heard {};
    // Item 1 is selected so that TreeTarget treats it as the dragged item.
    tree.SelectItem(items[1]);
    POINT end = c.end();
    // The move onto item 3 gives the single enter. Every case then ends with one leave and no
    // drop, even the one that stays in the tree.
    MoveTo(OnItem(3));
    MoveTo(end);
    ReleaseAt(end);
    EXPECT_EQ(DragFrom(OnItem(1)), DROPEFFECT_NONE) << c.what;
    EXPECT_EQ(treeTarget.heard.enters, 1) << c.what;
    EXPECT_EQ(treeTarget.heard.leaves, 1) << c.what;
    EXPECT_EQ(treeTarget.heard.drops, 0) << c.what;
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr) << c.what;
  }
}

TEST_F(DragDrop, EscapeTheRightButtonOrALostCaptureCancels) {
  struct Case {
    const char* what;
    std::function<void()> cancel;
  };
  const Case cases[] = {
      {"escape", [] { PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"escape typed", [this] {
         tree.SetFocus();
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(ClientOf(tree.GetSafeHwnd()), &press);
       }},
      {"the right button", [this] { Post(WM_RBUTTONDOWN, OnItem(4), MK_LBUTTON | MK_RBUTTON); }},
      {"another window takes the mouse", [this] { other.SetCapture(); }},
  };
  for (const Case& c : cases) {
    treeTarget.heard = Heard {};
    tree.SelectItem(items[1]);
    MoveTo(OnItem(4));
    Then(c.cancel);
    // ReleaseAt posts nothing once nobody holds the mouse, so this last step does nothing.
    ReleaseAt(OnItem(4));  // too late: the drag is over
    EXPECT_EQ(DragFrom(OnItem(1)), DROPEFFECT_NONE) << c.what;
    EXPECT_EQ(treeTarget.heard.leaves, 1) << c.what;
    EXPECT_EQ(treeTarget.heard.drops, 0) << c.what;
    // The case where another window takes the mouse leaves other holding it, and TearDown expects
    // no capture.
    ReleaseCapture();
  }
}

TEST_F(DragDrop, ShiftCtrlAndAltArriveInTheKeyState) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    DWORD keys;
  };
  const Case cases[] = {
      {Qt::NoModifier, MK_LBUTTON},
      {Qt::ShiftModifier, MK_LBUTTON | MK_SHIFT},
      {Qt::ControlModifier, MK_LBUTTON | MK_CONTROL},
      {Qt::AltModifier, MK_LBUTTON | MK_ALT},
      {Qt::ShiftModifier | Qt::ControlModifier, MK_LBUTTON | MK_SHIFT | MK_CONTROL},
  };
  for (const Case& c : cases) {
    treeTarget.heard = Heard {};
    POINT at = OnItem(4);
    // Capturing c by reference is fine because DragFrom runs all these steps before the loop moves
    // on.
    Then([&, at] { SendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, c.modifiers); });
    // A second move 1 px off makes sure an over call carries the modifiers even if the first move
    // was taken as the enter.
    Then([&, at] { SendMouse(QEvent::MouseMove, POINT {at.x + 1, at.y}, Qt::NoButton, Qt::LeftButton, c.modifiers); });
    Then([&] { EXPECT_EQ(treeTarget.heard.lastKeys, c.keys) << "modifiers " << c.modifiers; });
    // Escape ends each case; only the keys reported during the drag are checked.
    Then([] { PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0); });
    DragFrom(OnItem(1));
  }
  // A modifier pressed while the mouse rests is told at once.
  treeTarget.heard = Heard {};
  MoveTo(OnItem(4));
  // The key is posted with no move around it, so only the drag's own handling of the key can tell
  // the target about it.
  Then([] { PostMessageW(GetCapture(), WM_KEYDOWN, VK_CONTROL, 0); });
  Then([&] { EXPECT_EQ(treeTarget.heard.lastKeys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL)); });
  Then([] { PostMessageW(GetCapture(), WM_KEYUP, VK_CONTROL, 0); });
  Then([&] { EXPECT_EQ(treeTarget.heard.lastKeys, static_cast<DWORD>(MK_LBUTTON)); });
  Then([] { PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0); });
  DragFrom(OnItem(1));
}

TEST_F(DragDrop, TheAllowedEffectsLimitTheAnswerTheCursorAndTheDrop) {
  struct Case {
    DROPEFFECT allowed;
    DROPEFFECT answer;
    Qt::CursorShape cursor;
    DROPEFFECT result;
  };
  const DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // The last two cases show the limit: a move answer with only copy allowed drops nothing, and
  // copy|move with only move allowed becomes move.
  const Case cases[] = {
      {all, DROPEFFECT_MOVE, Qt::DragMoveCursor, DROPEFFECT_MOVE},
      {all, DROPEFFECT_COPY, Qt::DragCopyCursor, DROPEFFECT_COPY},
      {all, DROPEFFECT_LINK, Qt::DragLinkCursor, DROPEFFECT_LINK},
      {all, DROPEFFECT_NONE, Qt::ForbiddenCursor, DROPEFFECT_NONE},
      {DROPEFFECT_COPY, DROPEFFECT_MOVE, Qt::ForbiddenCursor, DROPEFFECT_NONE},
      {DROPEFFECT_MOVE, DROPEFFECT_COPY | DROPEFFECT_MOVE, Qt::DragMoveCursor, DROPEFFECT_MOVE},
  };
  for (const Case& c : cases) {
    // Each case's target is destroyed at the end of its iteration, which frees other for the next
    // one, as the DropTargets tests show.
    FixedTarget target(c.answer);
    ASSERT_TRUE(target.Register(&other));
    Qt::CursorShape cursor = Qt::ArrowCursor;
    MoveTo(ScreenOf(other, 30, 30));
    MoveTo(ScreenOf(other, 31, 30));
    // This step runs after both moves, while the drag still holds the mouse, so an override cursor
    // is in place.
    Then([&] { cursor = QGuiApplication::overrideCursor()->shape(); });
    ReleaseAt(ScreenOf(other, 31, 30));
    // lastPoint is (31, 30) because the drop reports the release point in other's client
    // coordinates.
    EXPECT_EQ(DragFrom(ScreenOf(other, 20, 20), c.allowed), c.result) << c.allowed << " " << c.answer;
    EXPECT_EQ(cursor, c.cursor) << c.allowed << " " << c.answer;
    // Any nonzero result counts as one drop; when none was allowed the release leaves instead.
    EXPECT_EQ(target.heard.drops, c.result ? 1 : 0);
    EXPECT_EQ(target.heard.dropEffect, c.result);
    EXPECT_EQ(target.heard.leaves, c.result ? 0 : 1) << "a release where nothing can drop leaves";
    EXPECT_EQ(target.heard.lastPoint, CPoint(31, 30));
    EXPECT_TRUE(target.heard.attached);
  }
}

TEST_F(DragDrop, TheDropHappensWhereTheReleaseIsSeen) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM keys;
  };
  const Case cases[] = {
      {"the button's release", WM_LBUTTONUP, 0},
      {"a move that finds the button up", WM_MOUSEMOVE, MK_SHIFT},
  };
  for (const Case& c : cases) {
    FixedTarget target(DROPEFFECT_MOVE);
    ASSERT_TRUE(target.Register(&other));
    MoveTo(ScreenOf(other, 30, 30));
    // Moving out and then releasing over other makes the target entered twice; the second enter
    // comes with the release point.
    MoveTo(POINT {780, 580});  // out again
    Then([&] { Post(c.message, ScreenOf(other, 40, 35), c.keys); });
    EXPECT_EQ(DragFrom(ScreenOf(other, 20, 20)), DROPEFFECT_MOVE) << c.what;
    EXPECT_EQ(target.heard.enters, 2) << c.what;
    EXPECT_EQ(target.heard.drops, 1) << c.what;
    EXPECT_EQ(target.heard.lastPoint, CPoint(40, 35)) << c.what;
  }
}

TEST_F(DragDrop, ATargetScrollingItselfAnswersForOnDragOver) {
  struct ScrollTarget : FixedTarget {
    ScrollTarget() : FixedTarget(DROPEFFECT_MOVE) {}
    DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint point) override {
      // Below y 100 the target scrolls and answers copy. At (30, 30) it answers none, so
      // OnDragOver is still asked there.
      return point.y > 100 ? DROPEFFECT_SCROLL | DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
  } target;
  ASSERT_TRUE(target.Register(&other));
  Qt::CursorShape cursor = Qt::ArrowCursor;
  MoveTo(ScreenOf(other, 30, 30));
  MoveTo(ScreenOf(other, 30, 120));
  Then([&] {
    // The count is reset after the move to y 120, so any later over would show up in the check
    // below.
    target.heard.overs = 0;
    cursor = QGuiApplication::overrideCursor()->shape();
  });
  ReleaseAt(ScreenOf(other, 30, 120));
  // The scroll bit does not survive into the result, only copy does.
  EXPECT_EQ(DragFrom(ScreenOf(other, 20, 20)), DROPEFFECT_COPY);
  EXPECT_EQ(target.heard.overs, 0) << "OnDragOver is not asked while the target scrolls";
  EXPECT_EQ(target.heard.dropEffect, DROPEFFECT_COPY);
  EXPECT_EQ(cursor, Qt::DragCopyCursor);
}

TEST_F(DragDrop, OnDropExDecidesTheDropWithoutOnDrop) {
  struct ExTarget : FixedTarget {
    // Link is returned as well but is not allowed, so the drag ends with copy alone.
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint) override {
      offered = dropDefault;
      list = dropList;
      return DROPEFFECT_COPY | DROPEFFECT_LINK;
    }
    DROPEFFECT offered {}, list {};
  } target;
  ASSERT_TRUE(target.Register(&other));
  MoveTo(ScreenOf(other, 30, 30));
  ReleaseAt(ScreenOf(other, 30, 30));
  EXPECT_EQ(DragFrom(ScreenOf(other, 20, 20), DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
  // The default offered is FixedTarget's move answer; the list is the allowed effects.
  EXPECT_EQ(target.offered, DROPEFFECT_MOVE);
  EXPECT_EQ(target.list, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(target.heard.drops, 0);
}

TEST_F(DragDrop, ATargetTheMouseRestsOnIsAskedAgainSoTheTreeScrollsLineByLine) {
  tree.SelectItem(items[0]);
  HTREEITEM firstVisible = tree.GetFirstVisibleItem();
  ASSERT_EQ(firstVisible, items[0]);
  // y 290 is inside the 20 px band at the tree's bottom, so every over at this point scrolls one
  // line.
  POINT nearBottom = ScreenOf(tree, 40, 290);
  MoveTo(nearBottom);
  // The release waits until four scroll steps have happened, however long the machine takes.
  When([this] { return treeTarget.scrollSteps >= 4; }, [nearBottom] { Post(WM_LBUTTONUP, nearBottom, 0); });
  DragFrom(OnItem(0));
  EXPECT_EQ(treeTarget.heard.overs, treeTarget.scrollSteps) << "one move, then the mouse rested";
  EXPECT_GE(treeTarget.scrollSteps, 4);
  HTREEITEM now = tree.GetFirstVisibleItem();
  int lines = 0;
  // Visible items are counted from the old first one up to the new first one, which gives the
  // number of lines scrolled.
  for (HTREEITEM item = firstVisible; item && item != now; item = tree.GetNextVisibleItem(item)) ++lines;
  EXPECT_EQ(lines, treeTarget.scrollSteps) << "one line per step";
}

TEST_F(DragDrop, ATargetOrWindowThatGoesAwayEndsTheDrag) {
  struct Case {
    const char* what;
    // fromOver makes the removal happen inside OnDragOver through onOver.
    bool fromOver;     // else from a step of the loop
    bool destroyWindow;  // else the target object
  };
  const Case cases[] = {
      {"window destroyed meanwhile", false, true},
      {"window destroyed by the target", true, true},
      {"target deleted meanwhile", false, false},
      {"target deleted by itself", true, false},
  };
  for (const Case& c : cases) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, u"AfxWnd", u"", WS_CHILD | WS_VISIBLE, CRect(220, 160, 370, 290), &parent, 9));
    auto target = std::make_unique<FixedTarget>();
    ASSERT_TRUE(target->Register(&window));
    int leaves = 0;
    // goAway is captured by reference in both paths and lives until the end of the iteration.
    std::function<void()> goAway = [&] {
      if (c.destroyWindow) {
        window.DestroyWindow();
      } else {
        // leaves is read before the reset, since after it the count is gone along with the target.
        leaves = target->heard.leaves;
        target.reset();
      }
    };
    if (c.fromOver) target->onOver = [&] { goAway(); };
    MoveTo(ScreenOf(window, 30, 30));
    MoveTo(ScreenOf(window, 31, 30));
    // Otherwise the removal runs as a step after the second move, between two of the drag's
    // checks.
    if (!c.fromOver) Then([&] { goAway(); });
    // No release follows: the drag ends by itself.
    EXPECT_EQ(DragFrom(ScreenOf(window, 20, 20)), DROPEFFECT_NONE) << c.what;
    // In the window cases the target still exists, so its own count is read here.
    if (target) leaves = target->heard.leaves;
    EXPECT_EQ(leaves, 0) << c.what << ": nobody is left to hear it";
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
    // This destroys the window in the target cases; in the window cases it was already destroyed.
    window.DestroyWindow();
  }
}

TEST_F(DragDrop, ChildWindowsWithoutATargetBelongToTheirNearestRegisteredAncestor) {
  CWnd outer, plainChild, ownChild;
  // outer sits at (220, 160) in parent. plainChild is at (10, 10) inside outer and ownChild at
  // (80, 10), and both end at y 60.
  ASSERT_TRUE(outer.CreateEx(0, u"AfxWnd", u"", WS_CHILD | WS_VISIBLE, CRect(220, 160, 380, 290), &parent, 9));
  ASSERT_TRUE(plainChild.CreateEx(0, u"AfxWnd", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), &outer, 1));
  ASSERT_TRUE(ownChild.CreateEx(0, u"AfxWnd", u"", WS_CHILD | WS_VISIBLE, CRect(80, 10, 130, 60), &outer, 2));
  FixedTarget outerTarget(DROPEFFECT_COPY), childTarget(DROPEFFECT_LINK);
  ASSERT_TRUE(outerTarget.Register(&outer));
  ASSERT_TRUE(childTarget.Register(&ownChild));
  struct Case {
    const char* what;
    CWnd* in;
    FixedTarget* expected;
    CPoint point;  // in the expected target's window
    DROPEFFECT result;
  };
  const Case cases[] = {
      {"a child without a target", &plainChild, &outerTarget, CPoint(15, 15), DROPEFFECT_COPY},
      {"a child with its own target", &ownChild, &childTarget, CPoint(5, 5), DROPEFFECT_LINK},
      {"the registered window itself", &outer, &outerTarget, CPoint(5, 100), DROPEFFECT_COPY},
  };
  for (const Case& c : cases) {
    outerTarget.heard = childTarget.heard = Heard {};
    CPoint at = c.point;
    // A point meant for outer at (15, 15) is (5, 5) in plainChild, because the child's origin is
    // 10 px in on both axes.
    if (c.in != &outer && c.expected == &outerTarget) at.Offset(-10, -10);  // the child sits at (10, 10)
    POINT screen = ScreenOf(*c.in, at.x, at.y);
    MoveTo(screen);
    ReleaseAt(screen);
    // Every case starts the drag on the tree at (5, 5), so only the end point differs.
    EXPECT_EQ(DragFrom(ScreenOf(tree, 5, 5)), c.result) << c.what;
    EXPECT_EQ(c.expected->heard.drops, 1) << c.what;
    EXPECT_EQ(c.expected->heard.lastPoint, c.point) << c.what;
    // Exactly one of the two targets hears the drop, which rules out both an ancestor and a child
    // taking it.
    EXPECT_EQ(outerTarget.heard.drops + childTarget.heard.drops, 1) << c.what;
  }
}

TEST_F(DragDrop, ADragStartsOnLeavingTheStartRectangleOrAfterAPause) {
  FixedTarget target(DROPEFFECT_COPY);
  ASSERT_TRUE(target.Register(&other));
  POINT start = ScreenOf(other, 50, 50);
  // The rectangle reaches 10 px each way from the start. A move to client (55, 50) is 5 px right
  // and stays inside it.
  CRect around(start.x - 10, start.y - 10, start.x + 10, start.y + 10);

  // Queued before the drag, so they come before its pause is over.
  SetCursorPos(start.x, start.y);
  Pump(10);
  // These are posted before DoDragDrop, so the drag finds them queued before its pause can run
  // out.
  other.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(55, 50));
  other.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(55, 50));
  EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY, &around), DROPEFFECT_NONE) << "released inside the rectangle";
  EXPECT_EQ(target.heard.enters, 0);

  // Each empty step adds 40 ms while the mouse is held.
  for (int i = 0; i < 6; ++i) Then([] {});  // 240 ms without a move
  ReleaseAt(start);
  EXPECT_EQ(DragFrom(start, DROPEFFECT_COPY, &around), DROPEFFECT_COPY) << "held still long enough";
  EXPECT_EQ(target.heard.enters, 1);
  EXPECT_EQ(target.heard.drops, 1);
}

TEST_F(DragDrop, ACursorOutsideTheStartRectangleStartsTheDragAndAReleaseThereDrops) {
  // A busy program gets a quick drag's moves as one: the cursor is outside the rectangle when the
  // drag is asked for, or the release comes outside it with no move before.
  POINT start = ScreenOf(other, 50, 50);
  // The rectangle reaches 10 px around start, so client (70, 60), which is 20 px right and 10 px
  // down, is outside it.
  CRect around(start.x - 10, start.y - 10, start.x + 10, start.y + 10);
  struct Case {
    const char* what;
    POINT cursor;
  };
  const Case cases[] = {{"the cursor outside already", ScreenOf(other, 70, 60)}, {"the release outside", start}};
  for (const Case& c : cases) {
    FixedTarget target(DROPEFFECT_COPY);
    ASSERT_TRUE(target.Register(&other));
    SetCursorPos(c.cursor.x, c.cursor.y);
    Pump(10);
    // In both cases the release comes at (70, 60), outside the rectangle, with no move posted
    // first.
    other.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(70, 60));
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY, &around), DROPEFFECT_COPY) << c.what;
    EXPECT_EQ(target.heard.drops, 1) << c.what;
    // The drop point is the release point, in other's client coordinates.
    EXPECT_EQ(target.heard.lastPoint, CPoint(70, 60)) << c.what;
  }
}

TEST(DropTargets, EachWindowTakesOneTargetAndEachTargetOneWindow) {
  CWnd first, second, none;
  ASSERT_TRUE(first.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  ASSERT_TRUE(second.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  COleDropTarget a, b;
  // Register fails with no window and with a CWnd that has no window behind it.
  EXPECT_FALSE(a.Register(nullptr));
  EXPECT_FALSE(a.Register(&none)) << "a CWnd without a window";
  EXPECT_TRUE(a.Register(&first));
  // One target takes one window and one window takes one target; both refusals return FALSE.
  EXPECT_FALSE(a.Register(&second)) << "the target is registered already";
  EXPECT_FALSE(b.Register(&first)) << "the window has a target";
  // Revoke frees both sides: the window takes b again and a takes another window.
  a.Revoke();
  EXPECT_TRUE(b.Register(&first)) << "revoked, the target left the window";
  EXPECT_TRUE(a.Register(&second));
  first.DestroyWindow();
  second.DestroyWindow();
}

TEST(DropTargets, AWindowOrATargetThatGoesAwayLetsTheOtherGo) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  COleDropTarget target;
  ASSERT_TRUE(target.Register(&window));
  // A new window is created in the same CWnd after the old one is destroyed. Registering on it
  // works only if the destroyed window gave up the target.
  window.DestroyWindow();
  ASSERT_TRUE(window.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  EXPECT_TRUE(target.Register(&window)) << "the destroyed window took its registration with it";

  target.Revoke();
  {
    // shortLived is destroyed at the closing brace, and target's registration afterwards shows the
    // window was freed.
    COleDropTarget shortLived;
    ASSERT_TRUE(shortLived.Register(&window));
  }
  EXPECT_TRUE(target.Register(&window)) << "the destroyed target left the window";
  window.DestroyWindow();
}

}  // namespace
