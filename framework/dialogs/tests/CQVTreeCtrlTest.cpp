// The framework's tree control: placing, moving, merging and splitting items with their subtrees,
// quiet and notifying selection, the right-click menu hooks, and dragging an item onto another
// through the mouse (refused targets, drags from elsewhere, auto-scroll, modifier keys).

#include "framework/dialogs/CQVTreeCtrl.h"

#include "platform/ui/afx/CMenu.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/ole/DragDrop.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Exercises CQVTreeCtrl's operations on items with their subtrees (insert, move, merge, split,
// remove, find) and its mouse handling: selection, right-click menus and drag and drop. The
// fixture makes a popup parent window holding the tree, and NotingTree overrides the hooks,
// recording what they hear and in several of them checking the state the tree is in at that
// moment. A drag runs its own loop inside the call that starts it, so tests queue steps with Then,
// and RunDrag arms them as timers 40 ms apart just before that call; the steps send synthesized
// moves, releases or Escape. Dump renders the tree as text such as "a(b c) d" for comparison.
void* Word(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

// A tree that notes what its hooks hear.
class NotingTree : public CQVTreeCtrl {
public:
  // Called once for each moved item, with its new and old handles; the checks show that the old
  // item still exists when the hook is called and already has no children, which is why the names
  // arrive bottom up.
  void OnMoveItem(HTREEITEM newItem, HTREEITEM oldItem) override {
    EXPECT_EQ(GetItemText(newItem), GetItemText(oldItem)) << "the old item is still there";
    EXPECT_FALSE(GetChildItem(oldItem)) << "everything below has moved already";
    moved.push_back(GetItemText(newItem).ToUtf8());
  }
  // onCanDrag lets a test act just as a drag is about to start; with dragAllowed false every drag
  // is refused, otherwise the base decides.
  BOOL CanDrag(HTREEITEM item) override {
    if (onCanDrag) onCanDrag();
    return dragAllowed && CQVTreeCtrl::CanDrag(item);
  }
  BOOL CanDrop(HTREEITEM dragged, HTREEITEM target) override {
    return target != refused && CQVTreeCtrl::CanDrop(dragged, target);
  }
  // Checks that the earlier selection is back before the refusal is reported.
  void OnDropRefused(HTREEITEM dragged, HTREEITEM target) override {
    EXPECT_NE(GetSelectedItem(), dragged) << "the selection has gone back first";
    refusals.emplace_back(dragged, target);
  }
  BOOL OnSelectChanged(HTREEITEM item) override {
    selected.push_back(item);
    return TRUE;
  }
  // Called while a drag rests over an item. Before expanding, it records the index among the
  // top-level siblings of the first visible item, counting from the root, so the index is only
  // meaningful when the top of the view is a top-level item.
  void ExpandItem(HTREEITEM item) override {
    HTREEITEM first = GetFirstVisibleItem();
    int index = 0;
    for (HTREEITEM at = GetRootItem(); at && at != first; at = GetNextSiblingItem(at)) ++index;
    firstVisibleAtOver.push_back(index);
    CQVTreeCtrl::ExpandItem(item);
    const bool expanded = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    // A negative GetKeyState means the key is down; Shift is checked before Ctrl, so both together
    // read as "shift".
    const char* keys = GetKeyState(VK_SHIFT) < 0 ? "shift" : GetKeyState(VK_CONTROL) < 0 ? "ctrl" : "none";
    // Each change of what the drag saw, not every step: the loop also steps on its timer.
    std::string seen = GetItemText(item).ToUtf8() + " " + keys + (expanded ? " expanded" : " collapsed");
    // A record is added only when it differs from the last one, so repeated steps over the same
    // item in the same state leave a single record.
    if (expandedOver.empty() || expandedOver.back() != seen) expandedOver.push_back(seen);
  }
  // Builds a bar with one pop-up, "Item", holding the two commands; Detach hands the pop-up to the
  // bar and the bar's handle to the tree, and lastMenu keeps that handle so a test can check it
  // was destroyed. With offerMenu false no menu is returned.
  HMENU CreatePopupMenu(UINT menuId) override {
    menuAsked.push_back(menuId);
    if (!offerMenu) return nullptr;
    CMenu bar, popup;
    bar.CreateMenu();
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, 501, u"Open");
    popup.AppendMenu(MF_STRING, 502, u"Close");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), u"Item");
    lastMenu = bar.Detach();
    return lastMenu;
  }
  // Records the command before passing it on, so a test sees what the chosen menu entry sent.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CQVTreeCtrl::OnCommand(wParam, lParam);
  }
  // The id set here is the one CreatePopupMenu is then asked for, as menuAsked shows.
  void GetPopupMenuID(HTREEITEM item, UINT& menuId) override {
    menuFor.push_back(item);
    EXPECT_NE(GetSelectedItem(), item) << "the menu comes before the selection moves";
    menuId = 4711;
  }

  std::function<void()> onCanDrag;
  bool dragAllowed {true};
  HTREEITEM refused {};  // the item CanDrop turns down, besides those the base does
  std::vector<std::pair<HTREEITEM, HTREEITEM>> refusals;
  std::vector<std::string> moved;
  std::vector<HTREEITEM> selected;
  std::vector<int> firstVisibleAtOver;
  std::vector<std::string> expandedOver;
  std::vector<UINT> menuAsked;
  std::vector<HTREEITEM> menuFor;
  bool offerMenu {};
  HMENU lastMenu {};
  std::vector<UINT> commands;
};

class TreeCtrl : public ::testing::Test {
protected:
  void SetUp() override {
    // The parent covers screen area (50, 40) to (450, 340) and the 200 px wide tree fills its left
    // half, so a point with a tree x of 300 is over the parent but outside the tree.
    ASSERT_TRUE(parent.CreateEx(0, u"AfxWnd", u"tree", WS_POPUP | WS_VISIBLE, CRect(50, 40, 450, 340), nullptr, 0));
    ASSERT_TRUE(tree.Create(CRect(0, 0, 200, 300), &parent, 7));
    Pump(20);
    CancelDragWhenDue(watchdog, 8000);
  }
  void TearDown() override {
    // No window may still hold the mouse capture, so every drag a test started must have ended.
    EXPECT_EQ(GetCapture(), nullptr);
    parent.DestroyWindow();
  }

  // The tree below the item (the top level for null) as "a(b c) d".
  std::string Dump(HTREEITEM under = nullptr) const {
    std::string out;
    // Pre-order: each item's children, in brackets, come before its next sibling.
    for (HTREEITEM at = under ? tree.GetChildItem(under) : tree.GetRootItem(); at; at = tree.GetNextSiblingItem(at)) {
      if (!out.empty()) out += ' ';
      out += tree.GetItemText(at).ToUtf8();
      if (tree.GetChildItem(at)) out += "(" + Dump(at) + ")";
    }
    return out;
  }
  // Mode 0 with no sibling appends at the end of the level, as the insert cases show.
  HTREEITEM Add(const char* text, HTREEITEM under = nullptr, int data = 0) {
    return tree.Insert(CString::FromUtf8(text), Word(data), under, 0, nullptr);
  }
  HTREEITEM Find(const char* text, HTREEITEM under = nullptr) const {
    // Depth-first and pre-order, so the first item with this text wins.
    for (HTREEITEM at = under ? tree.GetChildItem(under) : tree.GetRootItem(); at; at = tree.GetNextSiblingItem(at)) {
      if (tree.GetItemText(at).ToUtf8() == text) return at;
      if (HTREEITEM found = Find(text, at)) return found;
    }
    return nullptr;
  }

  POINT OnItem(HTREEITEM item) const {
    CRect text;
    EXPECT_TRUE(tree.GetItemRect(item, &text, TRUE));
    // 4 px into the label at its vertical centre, so the point is on the text and not on the
    // indent or the expand button.
    CPoint p(text.left + 4, text.CenterPoint().y);
    tree.ClientToScreen(&p);
    return p;
  }
  POINT InTree(int x, int y) const {
    CPoint p(x, y);
    tree.ClientToScreen(&p);
    return p;
  }
  void SendMouse(QEvent::Type type, POINT screen, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    SendViewMouse(tree.GetSafeHwnd(), type, screen, button, buttons, modifiers);
  }
  void Click(POINT at, Qt::MouseButton button) {
    // The cursor is moved first so a later query of its position agrees with the events; the 20 ms
    // pump lets the click be handled.
    SetCursorPos(at.x, at.y);
    SendMouse(QEvent::MouseButtonPress, at, button, button);
    SendMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    Pump(20);
  }
  // Steps that run inside the next drag's loop, one after the other.
  void Then(std::function<void()> step) { pending.push_back(std::move(step)); }
  // Runs `start`, which enters a drag's loop, with the steps given before, 40 ms apart from now on
  // (so that a slow set-up before the drag cannot make a step come before it); steps left when the
  // drag has ended are dropped.
  void RunDrag(const std::function<void()>& start) {
    // Timers bound to this local context are discarded when it is destroyed at the end of RunDrag,
    // so steps left when the drag ends never run; three queued steps fire 40, 80 and 120 ms after
    // this point.
    QObject context;
    running = &context;
    for (size_t i = 0; i < pending.size(); ++i)
      QTimer::singleShot(static_cast<int>(i + 1) * 40, &context, std::move(pending[i]));
    pending.clear();
    start();
    running = nullptr;
  }
  void MoveTo(POINT at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Then([this, at, modifiers] { SendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers); });
  }
  void ReleaseAt(POINT at) {
    Then([this, at] { SendMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); });
  }
  // Moves onto the item and releases there.
  void DropOn(HTREEITEM item) {
    POINT to = OnItem(item);
    MoveTo(to);
    // A second move 2 px further over the same item, so the release comes after a move that is
    // already over the target.
    MoveTo(POINT {to.x + 2, to.y});
    ReleaseAt(POINT {to.x + 2, to.y});
  }
  void Cancel() {
    // Escape is posted to whichever window holds the capture when the step runs.
    Then([] { PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0); });
  }
  // Cancels the drag once `done` holds, looking every 20 ms (a loaded machine takes longer).
  void CancelWhen(std::function<bool()> done) { Then([this, done] { CancelOnceDone(done); }); }
  void CancelOnceDone(const std::function<bool()>& done) {
    // While not yet done, it looks again 20 ms later on the drag's context, so checking stops once
    // the drag has ended.
    if (done()) PostMessageW(GetCapture(), WM_KEYDOWN, VK_ESCAPE, 0);
    else QTimer::singleShot(20, running, [this, done] { CancelOnceDone(done); });
  }
  // Presses on the item and moves beyond the drag threshold: the tree runs its drag, with the
  // steps given before.
  void DragItem(HTREEITEM item) {
    POINT from = OnItem(item);
    SetCursorPos(from.x, from.y);
    Pump(10);
    SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The 6 px diagonal move passes the drag threshold; the tree enters its drag loop while
    // handling this move, so all queued steps run inside this call.
    RunDrag([&] { SendMouse(QEvent::MouseMove, POINT {from.x + 6, from.y + 6}, Qt::NoButton, Qt::LeftButton); });
  }

  QTimer watchdog;
  std::vector<std::function<void()>> pending;
  QObject* running {};  // the context of the steps while a drag runs
  CWnd parent;
  NotingTree tree;
};

TEST_F(TreeCtrl, InsertPlacesBeforeOrAfterTheSiblingAndAtTheEndsWithoutOne) {
  struct Case {
    const char* text;
    int mode;
    const char* sibling;
    const char* after;
  };
  // Mode 1 inserts before the sibling, or first when there is none; mode 0 inserts after it, or
  // last; mode 7 places "x" after "0", as mode 0 would.
  const Case cases[] = {
      {"c", 0, nullptr, "c"},           {"a", 1, nullptr, "a c"},       {"e", 0, nullptr, "a c e"},
      {"b", 1, "c", "a b c e"},         {"d", 0, "c", "a b c d e"},     {"0", 1, "a", "0 a b c d e"},
      {"f", 0, "e", "0 a b c d e f"},   {"x", 7, "0", "0 x a b c d e f"},
  };
  for (const Case& c : cases) {
    HTREEITEM sibling = c.sibling ? Find(c.sibling) : nullptr;
    HTREEITEM item = tree.Insert(CString::FromUtf8(c.text), Word(9), nullptr, c.mode, sibling);
    ASSERT_NE(item, nullptr) << c.text;
    EXPECT_EQ(Dump(), c.after) << c.text;
  }
  HTREEITEM a = Find("a");
  HTREEITEM child = tree.Insert(u"a1", Word(5), a, 1, nullptr);
  EXPECT_EQ(Dump(a), "a1");
  void* data = nullptr;
  EXPECT_TRUE(tree.GetData(child, data));
  EXPECT_EQ(data, Word(5));
  int image = -1, selectedImage = -1;
  EXPECT_TRUE(tree.GetItemImage(child, image, selectedImage));
  EXPECT_EQ(image, 0);
  EXPECT_EQ(selectedImage, 0);

  // An insert with no text yields no item, and Update, SetData and GetData on a null item fail.
  EXPECT_EQ(tree.Insert(nullptr, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_FALSE(tree.Update(u"z", nullptr));
  EXPECT_FALSE(tree.SetData(nullptr, Word(1)));
  EXPECT_FALSE(tree.GetData(nullptr, data));
  EXPECT_TRUE(tree.Update(u"A", a));
  EXPECT_EQ(tree.GetItemText(a), CString(u"A"));
}

TEST_F(TreeCtrl, MoveRebuildsTheSubtreeAndReportsEveryItemBottomUp) {
  HTREEITEM r = Add("r");
  HTREEITEM a = Add("a", r, 1);
  HTREEITEM a1 = Add("a1", a, 2);
  Add("a11", a1, 3);
  Add("a2", a, 4);
  HTREEITEM b = Add("b", r, 5);
  ASSERT_TRUE(tree.SetItemImage(a, 3, 4));

  // a with its subtree goes under b; the order a11, a1, a2, a below shows each item's children are
  // reported before it, in their order.
  HTREEITEM moved = tree.Move(a, b, 0, nullptr);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Dump(), "r(b(a(a1(a11) a2)))");
  EXPECT_EQ(tree.moved, (std::vector<std::string> {"a11", "a1", "a2", "a"}));
  void* data = nullptr;
  EXPECT_TRUE(tree.GetData(moved, data));
  EXPECT_EQ(data, Word(1));
  int image = 0, selectedImage = 0;
  tree.GetItemImage(moved, image, selectedImage);
  EXPECT_EQ(std::make_pair(image, selectedImage), std::make_pair(3, 4));
  // Finding a11 by its data under r shows that the data and images travel to the new handles.
  EXPECT_EQ(tree.FindNode(r, Word(3)), Find("a11"));

  // Back to the top level, before r.
  tree.moved.clear();
  // Mode 1 with r as the sibling puts a back at the top level in front of r.
  ASSERT_NE(tree.Move(moved, nullptr, 1, r), nullptr);
  EXPECT_EQ(Dump(), "a(a1(a11) a2) r(b)");
  EXPECT_EQ(tree.moved.back(), "a");
  EXPECT_TRUE(tree.selected.empty());
}

TEST_F(TreeCtrl, AnItemNeverMovesIntoItsOwnSubtree) {
  HTREEITEM a = Add("a");
  HTREEITEM a1 = Add("a1", a);
  HTREEITEM a11 = Add("a11", a1);
  HTREEITEM b = Add("b");
  const std::string before = Dump();
  struct Case {
    const char* what;
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"move of no item", [&] { return !tree.Move(nullptr, b, 0, nullptr); }},
      {"move next to itself", [&] { return !tree.Move(a, nullptr, 0, a); }},
      {"move under itself", [&] { return !tree.Move(a, a, 0, nullptr); }},
      {"move under a grandchild", [&] { return !tree.Move(a, a11, 0, nullptr); }},
      {"children into a child", [&] { return !tree.MoveWithChild(a, a1); }},
      {"children with no target", [&] { return !tree.MoveWithChild(a, nullptr); }},
      {"merge into a child", [&] { return !tree.MergeItems(a, a11); }},
      {"merge into itself", [&] { return !tree.MergeItems(b, b); }},
      {"drop onto itself", [&] { return !tree.CanDrop(a, a) && !tree.Drop(a, a); }},
      {"drop onto a grandchild", [&] { return !tree.CanDrop(a, a11) && !tree.Drop(a, a11); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.refused()) << c.what;
    EXPECT_EQ(Dump(), before) << c.what;
  }
  EXPECT_TRUE(tree.moved.empty());
  EXPECT_TRUE(tree.CanDrop(a1, b));
  // A drop is refused only onto the dragged item or below it; a descendant onto its ancestor is
  // allowed.
  EXPECT_TRUE(tree.CanDrop(a11, a)) << "onto an ancestor is a move like any other";
}

TEST_F(TreeCtrl, MergeMovesTheChildrenWithTheirSubtreesAndSelectsTheTarget) {
  HTREEITEM s = Add("s");
  HTREEITEM x = Add("x", s, 1);
  Add("x1", x, 2);
  Add("y", s, 3);
  HTREEITEM t = Add("t");
  Add("z", t);
  Add("e");
  ASSERT_TRUE(tree.MergeItems(s, t));
  // s's children follow t's own child z, s itself is gone, and t is selected without
  // OnSelectChanged being called.
  EXPECT_EQ(Dump(), "t(z x(x1) y) e");
  EXPECT_EQ(tree.moved, (std::vector<std::string> {"x1", "x", "y"})) << "each moved item, the ones below first";
  EXPECT_EQ(tree.GetSelectedItem(), t);
  EXPECT_TRUE(tree.selected.empty());
  EXPECT_EQ(tree.FindNode(t, Word(2)), Find("x1"));

  // A source without children merges to nothing and goes.
  ASSERT_TRUE(tree.MergeItems(Find("e"), t));
  EXPECT_EQ(Dump(), "t(z x(x1) y)");
  EXPECT_FALSE(tree.MergeItems(nullptr, t));
  EXPECT_FALSE(tree.MergeItems(t, nullptr));
}

TEST_F(TreeCtrl, SplitPutsTheItemAndItsFollowersUnderANewItemAfterTheirParent) {
  HTREEITEM g = Add("g");
  HTREEITEM p = Add("p", g);
  Add("a", p);
  Add("b", p);
  HTREEITEM c = Add("c", p, 3);
  Add("c1", c);
  Add("d", p);
  Add("q", g);
  ASSERT_TRUE(tree.SetItemImage(p, 6, 7));

  // c and every sibling after it move under the new item n, which is placed after their parent p
  // and takes p's images (6, 7); the first moved item is then selected, quietly.
  ASSERT_TRUE(tree.SplitItems(c, u"n", Word(8)));
  EXPECT_EQ(Dump(), "g(p(a b) n(c(c1) d) q)");
  EXPECT_EQ(tree.moved, (std::vector<std::string> {"c1", "c", "d"})) << "each moved item, the ones below first";
  HTREEITEM n = Find("n");
  int image = 0, selectedImage = 0;
  tree.GetItemImage(n, image, selectedImage);
  EXPECT_EQ(std::make_pair(image, selectedImage), std::make_pair(6, 7));
  EXPECT_EQ(tree.FindNode(g, Word(8)), n);
  EXPECT_EQ(tree.GetSelectedItem(), tree.GetChildItem(n));
  EXPECT_TRUE(tree.selected.empty());

  const std::string before = Dump();
  // p's parent g is at the top level, so there is no level to place the new item on.
  EXPECT_FALSE(tree.SplitItems(p, u"m", nullptr)) << "the parent is at the top level";
  EXPECT_FALSE(tree.SplitItems(g, u"m", nullptr)) << "no parent";
  EXPECT_FALSE(tree.SplitItems(nullptr, u"m", nullptr));
  EXPECT_EQ(Dump(), before);
}

TEST_F(TreeCtrl, FindNodeSearchesTheSubtreePreOrder) {
  HTREEITEM r = Add("r", nullptr, 1);
  HTREEITEM a = Add("a", r, 2);
  HTREEITEM a1 = Add("a1", a, 3);
  HTREEITEM b = Add("b", r, 3);
  Add("b1", b, 4);
  EXPECT_EQ(tree.FindNode(r, Word(1)), r) << "the start itself first";
  // a1 and b both carry data 3; a1 is found because it is in the subtree of a, which comes before
  // b.
  EXPECT_EQ(tree.FindNode(r, Word(3)), a1) << "a child's subtree before the next child";
  EXPECT_EQ(tree.FindNode(b, Word(3)), b);
  EXPECT_EQ(tree.FindNode(a, Word(4)), nullptr) << "only below the start";
  EXPECT_EQ(tree.FindNode(nullptr, Word(1)), nullptr);
  EXPECT_TRUE(tree.AtSameLevel(a, b));
  EXPECT_FALSE(tree.AtSameLevel(a, a1));
  // True for a1 and b, which carry the same data (3), false for a and b (2 and 3).
  EXPECT_TRUE(tree.CompareData(a1, b));
  EXPECT_FALSE(tree.CompareData(a, b));
}

TEST_F(TreeCtrl, RemoveSelectsTheNextSiblingElseThePreviousElseTheParent) {
  struct Case {
    const char* remove;
    const char* selects;
    const char* after;
  };
  const Case cases[] = {
      {"b", "c", "r(a c)"},
      {"c", "a", "r(a)"},
      {"a", "r", "r"},
  };
  Add("r");
  Add("a", Find("r"));
  Add("b", Find("r"));
  Add("c", Find("r"));
  // The cases share one tree and run in order: b has the next sibling c, then c is last and falls
  // back to a, then a is alone and falls back to r.
  for (const Case& c : cases) {
    HTREEITEM item = Find(c.remove);
    tree.SelectItem(item);
    EXPECT_TRUE(tree.Remove(nullptr, item)) << c.remove;
    EXPECT_EQ(tree.GetSelectedItem(), Find(c.selects)) << c.remove;
    EXPECT_EQ(Dump(), c.after) << c.remove;
  }
  EXPECT_FALSE(tree.Remove(nullptr, nullptr));
  EXPECT_TRUE(tree.selected.empty()) << "removing is not the user's choice";
}

TEST_F(TreeCtrl, OnlyTheUsersChoiceOfItemReachesOnSelectChanged) {
  HTREEITEM a = Add("a");
  HTREEITEM b = Add("b");
  EXPECT_TRUE(tree.SelectItem(a));
  EXPECT_EQ(tree.GetSelectedItem(), a);
  EXPECT_TRUE(tree.selected.empty());

  // Only a click is reported; the SelectItem call above was not.
  Click(OnItem(b), Qt::LeftButton);
  EXPECT_EQ(tree.GetSelectedItem(), b);
  EXPECT_EQ(tree.selected, std::vector<HTREEITEM> {b});
  Click(OnItem(b), Qt::LeftButton);
  EXPECT_EQ(tree.selected.size(), 1u) << "the same item again is no change";
}

TEST_F(TreeCtrl, ARightClickOnAnItemAsksForItsMenuThenSelectsIt) {
  HTREEITEM a = Add("a");
  HTREEITEM b = Add("b");
  tree.SelectItem(a);
  // Tree point (100, 280) lies below both items, so no item is hit.
  Click(InTree(100, 280), Qt::RightButton);
  EXPECT_TRUE(tree.menuFor.empty()) << "a click on no item shows no menu";

  Click(OnItem(b), Qt::RightButton);
  EXPECT_EQ(tree.menuFor, std::vector<HTREEITEM> {b});
  EXPECT_EQ(tree.menuAsked, std::vector<UINT> {4711});
  EXPECT_EQ(tree.GetSelectedItem(), b);
  EXPECT_TRUE(tree.selected.empty()) << "the item is selected as the program selects, without OnSelectChanged";
}

TEST_F(TreeCtrl, TheChosenCommandOfThePopUpMenuGoesToTheTree) {
  tree.SelectItem(Add("a"));
  HTREEITEM b = Add("b");
  tree.offerMenu = true;
  // Fires after the right-click has opened the menu, picks the entry whose action data is 502 and
  // presses Return on it.
  QTimer::singleShot(30, [] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "the menu's first sub-menu is shown";
    for (QAction* action : popup->actions())
      if (action->data().toUInt() == 502) popup->setActiveAction(action);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  Click(OnItem(b), Qt::RightButton);
  // The command may arrive after Click has returned, so the test waits for it.
  EXPECT_TRUE(PumpUntil([&] { return !tree.commands.empty(); }));
  EXPECT_EQ(tree.commands, std::vector<UINT> {502});
  EXPECT_FALSE(IsMenu(tree.lastMenu)) << "the menu is destroyed afterwards";
}

TEST_F(TreeCtrl, DraggingAnItemOntoAnotherMovesItsSubtreeThere) {
  HTREEITEM a = Add("a", nullptr, 1);
  Add("a1", a, 2);
  Add("b");
  HTREEITEM c = Add("c");
  // a is expanded so a1 has a row of its own while the drag runs.
  tree.Expand(a, TVE_EXPAND);
  Pump(20);
  // The drop is queued first; DragItem then starts the drag, and the queued steps run inside it.
  DropOn(c);
  DragItem(a);
  EXPECT_EQ(Dump(), "b c(a(a1))");
  EXPECT_EQ(tree.moved, (std::vector<std::string> {"a1", "a"}));
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  // The dragged item was selected and went with the drop: the tree hears where the selection is now.
  ASSERT_NE(tree.GetSelectedItem(), nullptr);
  EXPECT_EQ(tree.selected, std::vector<HTREEITEM> {tree.GetSelectedItem()});
}

TEST_F(TreeCtrl, AQuickDragWhoseMovesCameAsOneDropsWhereTheButtonComesUp) {
  // A busy program gets the press, then one move where the pointer ended, the release behind it.
  HTREEITEM a = Add("a");
  Add("b");
  HTREEITEM c = Add("c");
  Pump(20);
  POINT from = OnItem(a), to = OnItem(c);
  SetCursorPos(from.x, from.y);
  Pump(10);
  SendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  CPoint release = to;
  tree.ScreenToClient(&release);
  // Posted as the drag is about to start, so the button-up is already queued when the drag loop
  // begins and no further move comes; the drop must land where the button came up, on c.
  tree.onCanDrag = [&] { tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y)); };
  SetCursorPos(to.x, to.y);
  SendMouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Dump(), "b c(a)");
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

TEST_F(TreeCtrl, DropsOntoTheDraggedItemOrItsSubtreeAreRefused) {
  HTREEITEM a = Add("a");
  HTREEITEM a1 = Add("a1", a);
  HTREEITEM a11 = Add("a11", a1);
  Add("b");
  tree.Expand(a, TVE_EXPAND);
  tree.Expand(a1, TVE_EXPAND);
  Pump(20);
  const std::string before = Dump();
  // Each target starts from the same unchanged tree, since every drop is refused.
  for (HTREEITEM target : {a, a1, a11}) {
    DropOn(target);
    DragItem(a);
    EXPECT_EQ(Dump(), before) << tree.GetItemText(target).ToUtf8();
    EXPECT_TRUE(tree.moved.empty());
  }
}

// The drag selects the dragged item quietly; unless something is dropped, the item chosen before
// is the chosen one again, so that the tree shows what its owner shows. Only a release over a
// refused item is told as a refusal.
TEST_F(TreeCtrl, ADragThatDropsNothingGivesTheSelectionBackAndTellsOnlyARefusedRelease) {
  struct Case {
    const char* what;
    std::function<void(HTREEITEM target)> end;
    bool draggable;
    bool told;
  };
  const Case cases[] = {
      {"let go over an item that takes no drop", [this](HTREEITEM target) { DropOn(target); }, true, true},
      {"cancelled with Escape over that item",
       [this](HTREEITEM target) {
         MoveTo(OnItem(target));
         Cancel();
       },
       true, false},
      {"let go outside the tree",
       [this](HTREEITEM target) {
         MoveTo(OnItem(target));
         MoveTo(InTree(300, 40));
         ReleaseAt(InTree(300, 40));
       },
       true, false},
      {"an item that cannot be dragged", [](HTREEITEM) {}, false, false},
  };
  HTREEITEM a = Add("a");
  HTREEITEM b = Add("b");
  HTREEITEM c = Add("c");
  Pump(20);
  for (const Case& k : cases) {
    tree.SelectItem(c);
    Pump(10);
    tree.refused = b;
    tree.dragAllowed = k.draggable;
    tree.selected.clear();
    tree.refusals.clear();
    // Queues the case's ending steps before DragItem starts the drag.
    k.end(b);
    DragItem(a);
    // No drag loop ran to take the release, so it is sent here to end the press.
    if (!k.draggable) SendMouse(QEvent::MouseButtonRelease, OnItem(a), Qt::LeftButton, Qt::NoButton);
    Pump(20);
    EXPECT_EQ(Dump(), "a b c") << k.what;
    EXPECT_EQ(tree.GetSelectedItem(), c) << k.what;
    EXPECT_TRUE(tree.selected.empty()) << k.what << ": the owner still shows what it showed";
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr) << k.what;
    using Refusals = std::vector<std::pair<HTREEITEM, HTREEITEM>>;
    EXPECT_EQ(tree.refusals, (k.told ? Refusals {{a, b}} : Refusals {})) << k.what;
    // A click on the item that was dragged is the user's choice, told as one.
    Click(OnItem(a), Qt::LeftButton);
    EXPECT_EQ(tree.selected, std::vector<HTREEITEM> {a}) << k.what;
  }
}

TEST_F(TreeCtrl, ADragTheTreeDidNotStartFindsNothingToDropOn) {
  HTREEITEM a = Add("a");
  HTREEITEM b = Add("b");
  tree.SelectItem(a);
  DropOn(b);
  // Tree point (150, 280) lies below the items; the queued DropOn(b) then moves and releases over
  // b.
  POINT from = InTree(150, 280);
  SetCursorPos(from.x, from.y);
  Pump(10);
  COleDataSource source;
  // A drag from an OLE data source, not from the tree, finds no target: no effect is returned and
  // nothing moves.
  RunDrag([&] { EXPECT_EQ(source.DoDragDrop(), DROPEFFECT_NONE); });
  EXPECT_EQ(Dump(), "a b");
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

TEST_F(TreeCtrl, ADragRestingNearTheBottomScrollsOneLinePerStep) {
  // Sixty top-level items overflow the 300 px tree, so there is room to scroll.
  for (int i = 0; i < 60; ++i) Add(("item " + std::to_string(i)).c_str());
  Pump(20);
  CRect client;
  tree.GetClientRect(&client);
  // 8 px above the bottom of the client area, inside the band where a resting drag scrolls.
  POINT edge = InTree(30, client.bottom - 8);
  // What the drag did before it came to the edge is not counted.
  Then([&] {
    tree.firstVisibleAtOver.clear();
    SendMouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton);
  });
  MoveTo(POINT {edge.x + 1, edge.y});
  // Waits for five records, then cancels; at least four are required below.
  CancelWhen([&] { return tree.firstVisibleAtOver.size() >= 5; });
  DragItem(tree.GetRootItem());
  const std::vector<int>& seen = tree.firstVisibleAtOver;
  ASSERT_GE(seen.size(), 4u);
  // Each record of the first visible item is exactly one more than the one before: one line per
  // step.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i] - seen[i - 1], 1) << "step " << i;
  EXPECT_EQ(Dump().substr(0, 6), "item 0") << "scrolling moves nothing";
}

TEST_F(TreeCtrl, ShiftExpandsAndCtrlCollapsesTheItemUnderTheDrag) {
  Add("a");
  HTREEITEM b = Add("b");
  Add("b1", b);
  Pump(20);
  // What the tree did at each move is recorded as it happens, so that a loaded machine delivering
  // a move late cannot make a check look too early.
  const Qt::KeyboardModifiers moves[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::NoModifier, Qt::ControlModifier};
  POINT over = OnItem(b);
  // The drag starts with the first move, onto b; each move after that is a step over b.
  MoveTo(over);
  int dx = 0;
  for (Qt::KeyboardModifiers modifiers : moves) MoveTo(POINT {over.x + ++dx, over.y}, modifiers);
  Cancel();
  DragItem(Find("a"));
  std::vector<std::string> overB;
  // Records over other items, such as a while the drag starts, are left out.
  for (const std::string& seen : tree.expandedOver)
    if (seen.starts_with("b ")) overB.push_back(seen);
  EXPECT_EQ(overB, (std::vector<std::string> {"b none collapsed", "b shift expanded", "b none expanded", "b ctrl collapsed"}));
}

}  // namespace
