// The batch tree: filling levels from the store (lazily, forced, recursively, on failing reads),
// ordered and duplicate-free inserts, levels and addresses of items, finding items by their IDs,
// and deletions that neither report selection changes nor hide a failure.

#include "batchstore/ui/CQVBDEUITreeWnd.h"

#include "platform/core/tests/TestFolder.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A tree that notes what its hooks hear, and lets a test act while an item is being deleted.
class NotingTree : public CQVBDEUITreeWnd {
public:
  // Records every selection change the tree reports; the deletion tests check that no entry comes
  // while items are being deleted.
  BOOL OnSelChange(HTREEITEM item) override {
    changes.push_back(item);
    return TRUE;
  }
  void OnInitImageList() override { ++imageListInits; }
  // Records the text of each item whose icons are chosen, so a test can count the items inserted.
  void OnSetItemImage(HTREEITEM item) override { imaged.push_back(GetItemText(item).ToUtf8()); }
  // Calls onDelete for each TVN_DELETEITEMW before the base tree handles it, so a test can act
  // while that item is going.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_DELETEITEMW && onDelete) {
      const auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
      onDelete(nm->itemOld.hItem);
    }
    return CQVBDEUITreeWnd::OnChildNotify(message, wParam, lParam, result);
  }

  std::vector<HTREEITEM> changes;
  int imageListInits {};
  std::vector<std::string> imaged;
  std::function<void(HTREEITEM)> onDelete;
};

// Zero-pads an ID to eight digits, e.g. 7 gives "00000007", which is how AddImage names folders
// and files and how Dump expects item texts.
std::string IdName(ULONG id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(id));
  return text;
}

class BatchTree : public ::testing::Test {
protected:
  // A visible popup holds the tree, and the helper is pointed at the temporary job root and batch
  // B1, so OpenItem reads the folders the test makes.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, u"AfxWnd", u"batch", WS_POPUP | WS_VISIBLE, CRect(50, 40, 350, 440), nullptr, 0));
    ASSERT_TRUE(tree.Create(CRect(0, 0, 300, 400), &parent, 7));
    folder.MakeFolder("B1");
    tree.GetHelper().SetJobRootDir(folder.Wide());
    tree.GetHelper().SetActiveBatch(u"B1");
  }
  void TearDown() override { parent.DestroyWindow(); }

  // An image is an empty .tif file in its page folder; for example, AddImage(2, 3, 9) writes
  // B1/00000002/00000003/00000009.tif.
  void AddImage(ULONG document, ULONG page, ULONG image) {
    const std::string dir = "B1/" + IdName(document) + "/" + IdName(page);
    folder.MakeFolder(dir);
    folder.Write(dir + "/" + IdName(image) + ".tif", "");
  }
  void AddPage(ULONG document, ULONG page) { folder.MakeFolder("B1/" + IdName(document) + "/" + IdName(page)); }

  // The tree below the item (the top level for null) as "1(2(3 4)) 5", IDs without leading zeros,
  // checking on the way that every item shows its ID's eight digits.
  std::string Dump(HTREEITEM under = nullptr) const {
    std::string out;
    for (HTREEITEM at = tree.GetChildItem(under); at; at = tree.GetNextSiblingItem(at)) {
      const ULONG id = static_cast<ULONG>(tree.GetItemData(at));
      EXPECT_EQ(tree.GetItemText(at).ToUtf8(), IdName(id));
      if (!out.empty()) out += ' ';
      out += std::to_string(id);
      // Recurses only into items that already have children, so levels that have not been read yet
      // add nothing.
      if (tree.GetChildItem(at)) out += "(" + Dump(at) + ")";
    }
    return out;
  }
  // GetItemRect with TRUE gives the rectangle of the item's text, not of the whole row, so the
  // point lies 4 pixels into the label at its middle height.
  POINT OnItem(HTREEITEM item) const {
    CRect text;
    EXPECT_TRUE(tree.GetItemRect(item, &text, TRUE));
    CPoint p(text.left + 4, text.CenterPoint().y);
    tree.ClientToScreen(&p);
    return p;
  }
  void Click(HTREEITEM item) {
    const POINT at = OnItem(item);
    SetCursorPos(at.x, at.y);
    SendViewMouse(tree.GetSafeHwnd(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendViewMouse(tree.GetSafeHwnd(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // Lets the press and release be handled before the test reads `changes`.
    Pump(20);
  }

  TestFolder folder;
  CWnd parent;
  NotingTree tree;
};

TEST_F(BatchTree, OpensLevelByLevelInAscendingOrder) {
  // The image list was set up when Create made the window, before any item existed.
  EXPECT_EQ(tree.imageListInits, 1) << "once, when the window was made";
  EXPECT_TRUE(tree.OpenItem(nullptr, FALSE, FALSE)) << "an empty batch";
  EXPECT_EQ(Dump(), "");

  // The folders are made out of order (document 2 before 1, image 9 before 4), so the dumps show
  // that the tree sorts ascending.
  AddImage(2, 3, 9);
  AddImage(2, 3, 4);
  AddImage(2, 1, 7);
  // Document 10 has a page but no image, so it later dumps as 10(1) with no third level.
  AddPage(10, 1);
  AddImage(1, 1, 1);
  ASSERT_TRUE(tree.OpenItem(nullptr, FALSE, FALSE));
  EXPECT_EQ(Dump(), "1 2 10") << "the documents only";
  HTREEITEM two = tree.FindItem(nullptr, 2);
  ASSERT_TRUE(tree.OpenItem(two, FALSE, FALSE));
  EXPECT_EQ(Dump(), "1 2(1 3) 10");
  HTREEITEM page = tree.FindItem(two, 3);
  ASSERT_TRUE(tree.OpenItem(page, FALSE, FALSE));
  EXPECT_EQ(Dump(), "1 2(1 3(4 9)) 10");
  // An image has no level below it, yet opening it still succeeds and adds nothing.
  EXPECT_TRUE(tree.OpenItem(tree.FindItem(page, 4), TRUE, TRUE)) << "an image has no children";
  EXPECT_EQ(Dump(), "1 2(1 3(4 9)) 10");

  tree.imaged.clear();
  // Both flags TRUE reads every level: 3 documents, 4 pages and 4 images make the 11 items whose
  // icons were chosen.
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, TRUE));
  EXPECT_EQ(Dump(), "1(1(1)) 2(1(7) 3(4 9)) 10(1)") << "the whole batch";
  EXPECT_EQ(tree.imaged.size(), 11u) << "every inserted item got its icons chosen";
}

TEST_F(BatchTree, AnItemWithChildrenIsReadAgainOnlyWhenForced) {
  AddImage(1, 1, 1);
  AddImage(1, 1, 2);
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, FALSE));
  // An image ID of 0 stops the address at the page, so this finds page 1 of document 1.
  HTREEITEM page = tree.FindItem(1, 1, 0);
  ASSERT_EQ(Dump(page), "1 2");

  AddImage(1, 1, 3);
  // The store now holds images 2 and 3, while the tree still shows 1 and 2.
  ASSERT_EQ(::remove(folder.Native("B1/00000001/00000001/00000001.tif").c_str()), 0);
  EXPECT_TRUE(tree.OpenItem(page, FALSE, FALSE));
  EXPECT_EQ(Dump(page), "1 2") << "not read again";
  EXPECT_TRUE(tree.OpenItem(nullptr, FALSE, FALSE));
  EXPECT_EQ(Dump(), "1(1(1 2))") << "the top level neither";
  EXPECT_TRUE(tree.OpenItem(page, FALSE, TRUE));
  // The third argument forces the read, so image 1 goes and image 3 comes.
  EXPECT_EQ(Dump(page), "2 3") << "replaced by what the store holds now";
}

// Reading an item's children again (pages imported into the document, say) keeps the chosen
// item chosen by its address, and says nothing of it.
TEST_F(BatchTree, ReadingAgainKeepsTheChosenItemByItsAddress) {
  for (ULONG page : {1, 2, 3}) AddImage(1, page, 1);
  AddImage(2, 1, 1);
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, FALSE));
  // Expands document 1 so that its page 3 is on screen to be clicked.
  tree.Expand(tree.FindItem(nullptr, 1), TVE_EXPAND);
  Click(tree.FindItem(1, 3, 0));
  ASSERT_EQ(tree.changes.size(), 1u);
  auto chosen = [&] {
    ULONG document = 0, page = 0, image = 0;
    tree.GetAddress(tree.GetSelectedItem(), document, page, image);
    return std::to_string(document) + "/" + std::to_string(page) + "/" + std::to_string(image);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    // Returns the item each case reads again, or null for the whole batch.
    HTREEITEM (*opened)(NotingTree&);
    std::string chosen;
  } const cases[] = {
      {"the document read again, a page added", [&] { AddImage(1, 4, 1); },
       [](NotingTree& t) { return t.FindItem(nullptr, 1); }, "1/3/0"},
      {"the whole batch read again", [] {}, [](NotingTree&) { return HTREEITEM {}; }, "1/3/0"},
      {"the chosen page gone: its document", [&] { std::filesystem::remove_all(folder.Native("B1/00000001/00000003")); },
       [](NotingTree& t) { return t.FindItem(nullptr, 1); }, "1/0/0"},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(tree.OpenItem(c.opened(tree), TRUE, TRUE)) << c.what;
    EXPECT_EQ(chosen(), c.chosen) << c.what;
    // `changes` stays at the one click, because none of the reads reported the selection they kept
    // or moved.
    EXPECT_EQ(tree.changes.size(), 1u) << c.what << ": nothing reported";
  }
  Click(tree.FindItem(nullptr, 2));
  EXPECT_TRUE(tree.OpenItem(tree.FindItem(nullptr, 1), TRUE, TRUE));
  EXPECT_EQ(chosen(), "2/0/0") << "a choice outside the item read stays as it is";
}

TEST_F(BatchTree, AFailedReadLeavesTheTreeAsItWas) {
  AddImage(1, 1, 1);
  AddImage(2, 1, 1);
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, FALSE));
  ASSERT_EQ(Dump(), "1(1(1)) 2(1(1))");

  std::filesystem::remove_all(folder.Native("B1/00000002"));
  // Document 2's folder is gone, so the forced read fails and its old items stay.
  EXPECT_FALSE(tree.OpenItem(tree.FindItem(2, 0, 0), FALSE, TRUE)) << "a document gone from the store";
  EXPECT_EQ(Dump(), "1(1(1)) 2(1(1))");

  tree.GetHelper().SetActiveBatch(u"..");
  EXPECT_FALSE(tree.OpenItem(nullptr, FALSE, TRUE)) << "a batch name against the rule";
  EXPECT_EQ(Dump(), "1(1(1)) 2(1(1))");
  tree.GetHelper().SetActiveBatch(u"B2");
  // A read that succeeds replaces the old items, here with none.
  EXPECT_TRUE(tree.OpenItem(nullptr, FALSE, TRUE)) << "a batch that does not exist holds no documents";
  EXPECT_EQ(Dump(), "");
}

TEST_F(BatchTree, InsertsKeepTheOrderAndRefuseInvalidIds) {
  HTREEITEM three = tree.InsertItemAuto(nullptr, 3);
  tree.InsertItemAuto(nullptr, 1);
  tree.InsertItemAuto(nullptr, 2);
  EXPECT_EQ(Dump(), "1 2 3");
  // A duplicate ID inserts nothing and returns the item already there.
  EXPECT_EQ(tree.InsertItemAuto(nullptr, 3), three) << "the item that is there";
  EXPECT_EQ(Dump(), "1 2 3");
  tree.InsertItemAuto(three, 99999999);
  tree.InsertItemAuto(three, 5);
  EXPECT_EQ(Dump(), "1 2 3(5 99999999)");

  // 0 and 100000000 are refused by both insert calls, while 99999999 above was taken: an item's ID
  // must fit its eight-digit name.
  for (ULONG id : {0ul, 100000000ul}) {
    EXPECT_EQ(tree.InsertItemAuto(nullptr, id), nullptr) << id;
    EXPECT_EQ(tree.InsertItem(nullptr, id, 0, nullptr), nullptr) << id;
  }
  // The third argument 1 inserts before the given sibling (or first when it is null), and 0
  // inserts after it: "1 2 3" becomes "1 2 7 3", then "1 8 2 7 3", then "6 1 8 2 7 3".
  tree.InsertItem(nullptr, 7, 1, three);
  tree.InsertItem(nullptr, 8, 0, tree.FindItem(nullptr, 1));
  tree.InsertItem(nullptr, 6, 1, nullptr);
  EXPECT_EQ(Dump(), "6 1 8 2 7 3(5 99999999)") << "before, after and first as asked";
  // 3 + 2 + 3 items were inserted; the refused and duplicate inserts chose no icons.
  EXPECT_EQ(tree.imaged.size(), 8u);
}

TEST_F(BatchTree, LevelsAddressesAndLookUps) {
  AddImage(4, 2, 6);
  AddImage(4, 3, 1);
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, FALSE));
  HTREEITEM document = tree.FindItem(nullptr, 4);
  HTREEITEM page = tree.FindItem(document, 2);
  HTREEITEM image = tree.FindItem(page, 6);
  ASSERT_TRUE(image);
  // An item below an image (text not an ID, data 9) sits at a depth that has no level, so it gets
  // level 0 and no address.
  HTREEITEM deeper = tree.Insert(u"below an image", reinterpret_cast<void*>(uintptr_t(9)), image, 0, nullptr);
  ASSERT_TRUE(deeper);
  HTREEITEM gone = tree.InsertItemAuto(nullptr, 8);
  ASSERT_TRUE(tree.DeleteItem(gone));

  struct Address {
    const char* what;
    HTREEITEM item;
    int level;
    ULONG document, page, image;
  } addresses[] = {
      {"an image", image, 3, 4, 2, 6},
      {"a page", page, 2, 4, 2, 0},
      {"a document", document, 1, 4, 0, 0},
      {"no item", nullptr, 0, 0, 0, 0},
      {"an item below an image", deeper, 0, 0, 0, 0},
      {"a deleted item", gone, 0, 0, 0, 0},
  };
  for (const Address& a : addresses) {
    // Every part starts at 11, so the expected zeros show that GetAddress clears the parts an
    // address lacks, even for no item.
    ULONG d = 11, p = 11, i = 11;
    EXPECT_EQ(tree.GetItemType(a.item), a.level) << a.what;
    EXPECT_EQ(tree.GetAddress(a.item, d, p, i), a.level) << a.what;
    EXPECT_EQ(d, a.document) << a.what;
    EXPECT_EQ(p, a.page) << a.what;
    EXPECT_EQ(i, a.image) << a.what;
  }

  struct Find {
    const char* what;
    ULONG document, page, image;
    HTREEITEM expected;
  } finds[] = {
      {"the image", 4, 2, 6, image},
      {"the page", 4, 2, 0, page},
      {"the document", 4, 0, 6, document},
      {"an invalid document", 0, 2, 6, nullptr},
      {"a missing document", 5, 0, 0, nullptr},
      {"a missing page", 4, 9, 0, nullptr},
      {"a missing image", 4, 3, 6, nullptr},
      {"an image ID out of range", 4, 2, 100000000, page},
  };
  for (const Find& f : finds) EXPECT_EQ(tree.FindItem(f.document, f.page, f.image), f.expected) << f.what;
  EXPECT_EQ(tree.FindItem(image, 6), nullptr) << "an item without children";
}

TEST_F(BatchTree, DeletingReportsNoSelectionChange) {
  AddImage(1, 1, 1);
  AddImage(2, 1, 1);
  AddImage(3, 1, 1);
  ASSERT_TRUE(tree.OpenItem(nullptr, TRUE, FALSE));
  tree.Expand(tree.FindItem(nullptr, 1), TVE_EXPAND);
  HTREEITEM two = tree.FindItem(nullptr, 2);
  Click(two);
  ASSERT_EQ(tree.changes, std::vector<HTREEITEM> {two}) << "the user's choice is reported";

  // The control may move the selection while items go; the tree says nothing of it then.
  std::vector<BOOL> answers;
  // For each item being deleted, asks the tree to take a selection change and keeps its answer.
  tree.onDelete = [&](HTREEITEM) { answers.push_back(tree.OnSelectChanged(tree.FindItem(nullptr, 1))); };
  EXPECT_TRUE(tree.DeleteItem(two));
  // Three deletions (the image, the page and the document) each answered FALSE, and nothing was
  // reported.
  EXPECT_EQ(answers, std::vector<BOOL>(3, FALSE)) << "image, page and document went quietly";
  EXPECT_EQ(tree.changes.size(), 1u);
  EXPECT_EQ(Dump(), "1(1(1)) 3(1(1))");

  tree.onDelete = nullptr;
  Click(tree.FindItem(1, 1, 0));
  EXPECT_EQ(tree.changes.size(), 2u) << "reported again once the deletion is over";
  // A null item cannot be deleted.
  EXPECT_FALSE(tree.DeleteItem(nullptr));
  // CloseItem drops document 3's children but keeps the document.
  EXPECT_TRUE(tree.CloseItem(tree.FindItem(nullptr, 3)));
  EXPECT_EQ(Dump(), "1(1(1)) 3");
  EXPECT_TRUE(tree.DeleteAllItems(nullptr));
  EXPECT_EQ(Dump(), "");
  EXPECT_EQ(tree.changes.size(), 2u);
}

// An item that vanishes while its elder sibling is deleted (an owner freeing what belongs
// together) cannot be deleted in turn: the caller learns that the tree was not emptied.
TEST_F(BatchTree, DeleteAllItemsReportsAnItemItCouldNotDelete) {
  for (ULONG id : {1ul, 2ul, 3ul, 4ul}) tree.InsertItemAuto(nullptr, id);
  tree.onDelete = [&](HTREEITEM item) {
    // CTreeCtrl::DeleteItem goes straight to the control and skips the tree's own override, so
    // item 2 disappears while item 1 is being deleted.
    if (tree.GetItemText(item) == u"00000001") tree.CTreeCtrl::DeleteItem(tree.FindItem(nullptr, 2));
  };
  EXPECT_FALSE(tree.DeleteAllItems(nullptr));
  // Deletion stopped at the vanished item 2, so 3 and 4 were never reached.
  EXPECT_EQ(Dump(), "3 4") << "it stopped at the item that was gone";
  tree.onDelete = nullptr;

  AddImage(5, 1, 1);
  tree.onDelete = [&](HTREEITEM item) {
    if (tree.GetItemText(item) == u"00000003") tree.CTreeCtrl::DeleteItem(tree.FindItem(nullptr, 4));
  };
  // The forced read first deletes the old items; item 4 vanishes while 3 is going, so the read
  // fails and document 5 is never inserted.
  EXPECT_FALSE(tree.OpenItem(nullptr, FALSE, TRUE)) << "the old items could not all go";
  EXPECT_EQ(Dump(), "") << "nothing inserted after the failure";
}

}  // namespace
