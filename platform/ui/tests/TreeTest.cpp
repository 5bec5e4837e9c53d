// Tree views and image lists.

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/ui/afx/CImageList.h"
#include "platform/ui/afx/CTreeCtrl.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One notification as Parent records it: the code, the action, and the new item's lParam.
struct TreeNote {
  UINT code;
  UINT action;
  LPARAM newParam;
};

class Trees : public ::testing::Test {
protected:
  void SetUp() override {
    parent.CreateEx(0, u"AfxWnd", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0);
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 300), &parent, 7));
    // Notes are wired only after the tree exists, so notifications sent while it is being created
    // are not recorded.
    parent.notes = &notes;
  }

  class Parent : public CWnd {
  public:
    std::vector<TreeNote>* notes {};

  protected:
    // Records every notification it gets, whatever its code, and reports each one as handled with
    // result 0.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
      if (notes) notes->push_back({nm->hdr.code, nm->action, nm->itemNew.lParam});
      if (result) *result = 0;
      return TRUE;
    }
  };

  // Counts the recorded notifications that carry the given code.
  int Count(UINT code) const {
    int n = 0;
    for (const TreeNote& note : notes) n += note.code == code;
    return n;
  }

  Parent parent;
  CTreeCtrl tree;
  std::vector<TreeNote> notes;
};

TEST_F(Trees, ItemsGoWhereTheyAreToldAndTheirHandlesDieWithThem) {
  HTREEITEM b = tree.InsertItem(u"b");
  // TVI_FIRST puts a before b. Inserting c with b as the sibling puts c right after b, giving a,
  // b, c.
  HTREEITEM a = tree.InsertItem(u"a", TVI_ROOT, TVI_FIRST);
  HTREEITEM c = tree.InsertItem(u"c", TVI_ROOT, b);
  HTREEITEM child = tree.InsertItem(u"child", b);
  tree.SetItemData(child, 42);
  EXPECT_EQ(tree.GetRootItem(), a);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_EQ(tree.GetNextSiblingItem(b), c);
  EXPECT_EQ(tree.GetPrevSiblingItem(c), b);
  EXPECT_EQ(tree.GetChildItem(b), child);
  EXPECT_EQ(tree.GetParentItem(child), b);
  EXPECT_EQ(tree.GetParentItem(a), nullptr);
  EXPECT_TRUE(tree.ItemHasChildren(b));
  EXPECT_FALSE(tree.ItemHasChildren(a));
  EXPECT_EQ(tree.GetItemText(c), CString(u"c"));
  EXPECT_EQ(tree.GetItemData(child), 42u);
  EXPECT_EQ(tree.GetCount(), 4u);
  // TVI_SORT places "bb" by its text, between b and c.
  HTREEITEM sorted = tree.InsertItem(u"bb", TVI_ROOT, TVI_SORT);
  EXPECT_EQ(tree.GetPrevSiblingItem(sorted), b);
  EXPECT_EQ(tree.InsertItem(u"x", TVI_ROOT, child), nullptr) << "the sibling must be under the same parent";

  // Deleting b also deletes its child. Each removed item raises a TVN_DELETEITEMW, and their
  // handles stop working.
  EXPECT_TRUE(tree.DeleteItem(b));
  EXPECT_EQ(Count(TVN_DELETEITEMW), 2) << "the item and its child are reported";
  EXPECT_EQ(tree.GetItemText(child), CString());
  EXPECT_FALSE(tree.SetItemText(b, u"again")) << "a deleted item's handle stays dead";
  EXPECT_EQ(tree.GetNextSiblingItem(a), sorted);
  HTREEITEM fresh = tree.InsertItem(u"fresh");
  EXPECT_NE(fresh, b) << "handles are not reused";
}

TEST_F(Trees, SelectionIsReportedWithItsCause) {
  // The lParam values 1 and 2 come back as newParam in the selection notifications.
  HTREEITEM one = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"one", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
  HTREEITEM two = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"two", 0, 0, 0, 0, 2, TVI_ROOT, TVI_LAST);
  EXPECT_EQ(Count(TVN_SELCHANGEDW), 0) << "inserting selects nothing";
  tree.SelectItem(one);
  ASSERT_EQ(Count(TVN_SELCHANGEDW), 1);
  // A selection made by the program is reported with TVC_UNKNOWN. A selection made with the arrow
  // key is reported with TVC_BYKEYBOARD.
  EXPECT_EQ(notes.back().action, static_cast<UINT>(TVC_UNKNOWN));
  EXPECT_EQ(notes.back().newParam, 1);
  EXPECT_EQ(tree.GetSelectedItem(), one);
  tree.SetFocus();
  PressKey(Qt::Key_Down);
  EXPECT_EQ(tree.GetSelectedItem(), two);
  ASSERT_EQ(Count(TVN_SELCHANGEDW), 2);
  EXPECT_EQ(notes.back().action, static_cast<UINT>(TVC_BYKEYBOARD));
  // The drop highlight is separate from the selection: it sets TVIS_DROPHILITED on one, and null
  // clears it.
  tree.SelectDropTarget(one);
  EXPECT_EQ(tree.GetDropHilightItem(), one);
  EXPECT_EQ(tree.GetItemState(one, TVIS_DROPHILITED), static_cast<UINT>(TVIS_DROPHILITED));
  tree.SelectDropTarget(nullptr);
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

// A drag that passes over an item highlights it; once the highlight moves on, the item is drawn
// as before, its text in the tree's own colour instead of the highlight's (white on white).
TEST_F(Trees, AnItemLeftByTheDropHighlightLooksAsBefore) {
  HTREEITEM one = tree.InsertItem(u"one");
  tree.InsertItem(u"two");
  Pump();
  // The whole client area is grabbed before the highlight so it can be compared pixel for pixel
  // afterwards.
  const QImage before = ClientOf(tree.GetSafeHwnd())->grab().toImage();
  tree.SelectDropTarget(one);
  Pump();
  EXPECT_NE(ClientOf(tree.GetSafeHwnd())->grab().toImage(), before) << "the highlight shows";
  tree.SelectDropTarget(nullptr);
  Pump();
  EXPECT_EQ(ClientOf(tree.GetSafeHwnd())->grab().toImage(), before);
}

TEST_F(Trees, ARightClickIsToldWithoutMovingTheSelection) {
  HTREEITEM one = tree.InsertItem(u"one");
  HTREEITEM two = tree.InsertItem(u"two");
  tree.SelectItem(one);
  notes.clear();
  CRect text;
  ASSERT_TRUE(tree.GetItemRect(two, &text, TRUE));
  // A point 3 pixels inside two's label, in client coordinates, packed as the mouse message's
  // lParam.
  LPARAM at = MAKELPARAM(text.left + 3, text.CenterPoint().y);
  tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
  tree.SendMessage(WM_RBUTTONUP, 0, at);
  EXPECT_EQ(tree.GetSelectedItem(), one);
  EXPECT_EQ(Count(TVN_SELCHANGEDW), 0);
  EXPECT_EQ(Count(NM_RCLICK), 1);
}

TEST_F(Trees, HitTestsFindTheItemAndWhereOnItItIs) {
  HTREEITEM first = tree.InsertItem(u"First item");
  tree.InsertItem(u"Second");
  CRect row, text;
  ASSERT_TRUE(tree.GetItemRect(first, &row, FALSE));
  ASSERT_TRUE(tree.GetItemRect(first, &text, TRUE));
  EXPECT_GT(text.Width(), 20);
  UINT flags = 0;
  // Inside the label the flag is TVHT_ONITEMLABEL. Past the text on the same row, the item is
  // still returned, with TVHT_ONITEMRIGHT.
  EXPECT_EQ(tree.HitTest(CPoint(text.left + 3, text.CenterPoint().y), &flags), first);
  EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
  EXPECT_EQ(tree.HitTest(CPoint(text.right + 40, text.CenterPoint().y), &flags), first);
  EXPECT_TRUE(flags & TVHT_ONITEMRIGHT);
  // Below the last item (y 280) the flag is TVHT_NOWHERE. Above the client area (y -5) it is
  // TVHT_ABOVE. Both return null.
  EXPECT_EQ(tree.HitTest(CPoint(5, 280), &flags), nullptr);
  EXPECT_TRUE(flags & TVHT_NOWHERE);
  EXPECT_EQ(tree.HitTest(CPoint(5, -5), &flags), nullptr);
  EXPECT_TRUE(flags & TVHT_ABOVE);
}

// cChildren of 1 shows the folder as having children although none are inserted.
TEST_F(Trees, ExpandingByTheUserIsReportedBeforeAndAfter) {
  // A folder whose children are filled in when it opens.
  TVINSERTSTRUCTW insert {TVI_ROOT, TVI_LAST, TVITEMW {TVIF_TEXT | TVIF_CHILDREN, nullptr, 0, 0,
                                                        const_cast<LPWSTR>(u"folder"), 0, 0, 0, 1, 0}};
  HTREEITEM folder = tree.InsertItem(&insert);
  EXPECT_TRUE(tree.ItemHasChildren(folder));
  tree.Expand(folder, TVE_EXPAND);
  // Expanding from code raises no TVN_ITEMEXPANDINGW. The Right key on the collapsed, selected
  // folder raises one TVN_ITEMEXPANDINGW and one TVN_ITEMEXPANDEDW.
  EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 0) << "the program's expanding is not reported";
  EXPECT_EQ(tree.GetItemState(folder, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  tree.Expand(folder, TVE_COLLAPSE);
  tree.SelectItem(folder);
  tree.SetFocus();
  PressKey(Qt::Key_Right);
  EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 1);
  EXPECT_EQ(Count(TVN_ITEMEXPANDEDW), 1);
}

TEST(ImageLists, StripsAreCutIntoImagesAndMasksMakeThemTransparent) {
  // A 48 x 16 strip: three squares, red, green, blue, each with a magenta corner pixel.
  CImageList list;
  // 16 x 16 images with a mask. The initial size is 0 and the list grows by 4 at a time.
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4));
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CBitmap strip;
  strip.CreateBitmap(48, 16, 1, 32, nullptr);
  CBitmap* old = screen.SelectObject(&strip);
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    screen.FillSolidRect(i * 16, 0, 16, 16, colours[i]);
    screen.SetPixel(i * 16, 0, RGB(255, 0, 255));
  }
  screen.SelectObject(old);
  // Magenta is the mask colour: those pixels become transparent. The strip is cut into 48 / 16 = 3
  // images, and Add answers 0, the index of the first.
  EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 3);

  CBitmap target;
  target.CreateBitmap(20, 20, 1, 32, nullptr);
  old = screen.SelectObject(&target);
  screen.FillSolidRect(0, 0, 20, 20, RGB(255, 255, 255));
  // Image 1 drawn at (2,2) covers (2,2) to (18,18). Its magenta corner lands on (2,2), which stays
  // white, while (10,10) is green and (1,1) lies outside the image.
  ASSERT_TRUE(list.Draw(&screen, 1, CPoint(2, 2), ILD_TRANSPARENT));
  EXPECT_EQ(screen.GetPixel(10, 10), RGB(0, 255, 0)) << "image 1 is the green square";
  EXPECT_EQ(screen.GetPixel(2, 2), RGB(255, 255, 255)) << "its magenta corner is transparent";
  EXPECT_EQ(screen.GetPixel(1, 1), RGB(255, 255, 255)) << "nothing outside the image";
  screen.SelectObject(old);
  // Indexes run 0 to 2, so drawing index 3 fails.
  EXPECT_FALSE(list.Draw(&screen, 3, CPoint(0, 0), ILD_NORMAL)) << "there is no fourth image";
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.GetImageCount(), 2);
  CImageList empty;
  // A list whose Create was never called adds nothing and answers -1.
  EXPECT_EQ(empty.Add(&strip, RGB(0, 0, 0)), -1) << "a list not made takes nothing";
}

}  // namespace
