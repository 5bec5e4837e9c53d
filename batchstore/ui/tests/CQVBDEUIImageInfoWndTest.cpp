// The image information window: the tags of the image at the active address, following the
// address as it changes, and an empty window for every address that names no stored image file.

#include "batchstore/ui/CQVBDEUIImageInfoWnd.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each test starts from a popup parent that holds the window and a folder with two stored images
// under batch B1, document 1, page 2: image 3 is 64 wide and image 4 is 96 wide. The address
// points at image 3.
class ImageInfo : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, u"AfxWnd", u"info", WS_POPUP | WS_VISIBLE, CRect(20, 20, 420, 520), nullptr, 0));
    ASSERT_TRUE(window.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 500), &parent, 3));
    // The page folder has to exist before WritePage saves files into it.
    folder.MakeFolder("B1/00000001/00000002");
    WritePage("B1/00000001/00000002/00000003.tif", 64, 40);
    WritePage("B1/00000001/00000002/00000004.tif", 96, 8);
    // The address is set only after both files are written, so the first Refresh in a test can
    // find image 3.
    CQVBDEHelper& address = window.GetHelper();
    address.SetJobRootDir(folder.Wide());
    address.SetActiveBatch(u"B1");
    address.SetActiveDocument(1);
    address.SetActivePage(2);
    address.SetActiveImage(3);
  }
  void TearDown() override { parent.DestroyWindow(); }

  void WritePage(const std::string& relative, int width, int height) {
    CQVBitmapHandle page;
    ASSERT_TRUE(page.Create(width, height, 1));
    ASSERT_TRUE(page.Save(folder.Wide(relative), 3, 0, 0));
  }
  // The value of the image width tag, or "" when the window shows no such tag.
  std::string ShownWidth() const {
    CString name, value;
    // GetTag is asked with rising indexes until it fails. The first tag whose name matches tag 256
    // gives the width.
    for (int i = 0; window.GetTag(i, name, value); ++i)
      if (name == CQVTiffFile::GetTagName(256)) return value.ToUtf8();
    return "";
  }
  // Gives an empty string when the window shows no file.
  std::string ShownFile() const {
    CString name;
    window.GetFilename(name);
    return name.ToUtf8();
  }

  TestFolder folder;
  CWnd parent;
  CQVBDEUIImageInfoWnd window;
};

TEST_F(ImageInfo, ShowsTheTagsOfTheImageAtTheActiveAddress) {
  window.Refresh();
  EXPECT_EQ(ShownWidth(), "64");
  EXPECT_EQ(ShownFile(), folder.Native("B1/00000001/00000002/00000003.tif"));
  // Only the image part of the address changes, so the window has to follow it to file 4, which is
  // 96 wide.
  window.GetHelper().SetActiveImage(4);
  window.Refresh();
  EXPECT_EQ(ShownWidth(), "96");
  // Reset empties both the tags and the file name without any change to the address.
  window.Reset();
  EXPECT_EQ(window.GetTagCount(), 0);
  EXPECT_EQ(ShownFile(), "");
}

TEST_F(ImageInfo, AnAddressWithoutAnImageFileEmptiesTheWindow) {
  folder.Write("B1/00000001/00000002/00000005.thumb", "");
  struct Case {
    const char* what;
    const char16_t* batch;
    ULONG document, page, image;
  } cases[] = {
      {"no active image", u"B1", 1, 2, 0},
      {"no active page", u"B1", 1, 0, 3},
      {"an ID out of range", u"B1", 100000000, 2, 3},
      {"an image that is not stored", u"B1", 1, 2, 6},
      {"an image with a thumbnail but no image file", u"B1", 1, 2, 5},
      {"a batch that does not exist", u"B2", 1, 2, 3},
      {"a batch name against the rule", u"..", 1, 2, 3},
  };
  // Each case first shows image 3 and requires width 64. An empty window afterwards therefore
  // comes from that case's address and not from the case before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQVBDEHelper& address = window.GetHelper();
    address.SetActiveBatch(u"B1");
    address.SetActiveDocument(1);
    address.SetActivePage(2);
    address.SetActiveImage(3);
    window.Refresh();
    ASSERT_EQ(ShownWidth(), "64");
    address.SetActiveBatch(c.batch);
    address.SetActiveDocument(c.document);
    address.SetActivePage(c.page);
    address.SetActiveImage(c.image);
    window.Refresh();
    EXPECT_EQ(window.GetTagCount(), 0);
    EXPECT_EQ(ShownFile(), "");
  }

  // The file deleted after it was shown.
  window.GetHelper().SetActiveBatch(u"B1");
  window.GetHelper().SetActiveDocument(1);
  window.GetHelper().SetActiveImage(3);
  // The page is still 2 from the last case, so this shows image 3 again.
  window.Refresh();
  ASSERT_EQ(ShownWidth(), "64");
  // std::remove returns 0 only when the file was deleted. The next Refresh looks at the same
  // address with the file gone.
  ASSERT_EQ(std::remove(folder.Native("B1/00000001/00000002/00000003.tif").c_str()), 0);
  window.Refresh();
  EXPECT_EQ(window.GetTagCount(), 0);
}

}  // namespace
