// An image's files in a shared batch, with whatever a neighbour may plant at the names the store
// reaches them by: the document folder, the page folder and the file itself. The victim's private
// files are stored images of their own, with a record and extra data that say whose they are, so
// that a store that opens a planted name reads, copies or patches something recognisable.

#include "StoreFixture.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/tests/InChild.h"
#include "platform/core/globalmem.h"
#include "platform/core/tests/Neighbour.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A stored image whose record carries `mark` in its extra data.
bool WriteMarkedImage(const CString& path, const std::string& mark) {
  CQVBitmapHandle bitmap;
  if (!bitmap.Create(64, 48, 24)) return false;
  QVBDEIMAGEINFO info;
  info.compression = 3;
  info.extraData = GlobalAlloc(GMEM_MOVEABLE, mark.size());
  std::memcpy(GlobalLock(info.extraData), mark.data(), mark.size());
  GlobalUnlock(info.extraData);
  const BOOL made = CQVBDEImageFormat::CreateImage(path, bitmap, info);
  GlobalFree(info.extraData);
  return made;
}

class ImagePlants : public StoreFixture {
protected:
  // A batch with one image and its preview and thumbnail, and the victim's home beside it, whose
  // file and page are stored images marked with the victim's secret.
  void Fresh() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.Native("B1"), ignored);
    m_folder.MakeFolder("B1/00000001/00000001");
    CQVBitmapHandle bitmap;
    ASSERT_TRUE(bitmap.Create(120, 90, 24));
    ASSERT_TRUE(m_store.CreateImage(1, 1, 1, bitmap));
    ASSERT_TRUE(m_store.CreatePreviewImageDirect(1, 1, 1, bitmap));
    ASSERT_TRUE(m_store.CreateThumbImageDirect(1, 1, 1, bitmap));
    m_victim = std::make_unique<VictimHome>(m_folder);
    ASSERT_TRUE(WriteMarkedImage(m_folder.Wide("victim/secret"), std::string(VictimHome::kSecret) + " record"));
    ASSERT_TRUE(WriteMarkedImage(m_folder.Wide("victim/private/00000001/00000001.tif"), std::string(VictimHome::kSecret) + " page"));
    ::chmod(m_folder.Native("victim/secret").c_str(), 0600);
  }

  std::unique_ptr<VictimHome> m_victim;
};

}  // namespace

// UpdateImageInfo patched the victim's private TIFF through a link planted at the page, and
// UpdateImage copied a linked private page's record, extra data and all, into the shared page.
// Every image operation, with each plant at each name it passes: the victim's files stay as they
// were, nothing of them reaches the batch, nothing set-uid or set-gid is made, and each call ends
// within two seconds and 100 MB.
TEST_F(ImagePlants, EveryImageOperationLeavesThePlantsVictimAlone) {
  struct Operation {
    const char* what;
    const char* file;  // the image file it reaches
    bool reads;        // a read, which must fail with any plant on its way
    std::function<BOOL(CQVBDEFS&)> run;
  };
  const Operation operations[] = {
    { "CreateImage", "00000001.tif", false, [](CQVBDEFS& s) { CQVBitmapHandle b;
        b.Create(80, 60, 24); return s.CreateImage(1, 1, 1, b); } },
    { "CreateImage with a record", "00000001.tif", false,
      [](CQVBDEFS& s) {
        CQVBitmapHandle b;
        b.Create(80, 60, 24);
        QVBDEIMAGEINFO info;
        info.compression = 3;
        return s.CreateImage(1, 1, 1, b, info);
      } },
    { "CreateImage from ready data", "00000001.tif", false,
      [](CQVBDEFS& s) {
        BYTE g4[] = { 0x26, 0xA0, 0x00, 0x10, 0x01 };
        QVBDEIMAGEINFO info;
        info.compression = 4;
        info.width = 8;
        info.height = 1;
        return s.CreateImage(1, 1, 1, g4, sizeof g4, info);
      } },
    { "UpdateImage", "00000001.tif", false, [](CQVBDEFS& s) { CQVBitmapHandle b;
        b.Create(80, 60, 24); return s.UpdateImage(1, 1, 1, b); } },
    { "UpdateImageInfo", "00000001.tif", true,
      [](CQVBDEFS& s) {
        QVBDEIMAGEINFO info;
        info.reserved0 = 7;
        return s.UpdateImageInfo(1, 1, 1, info);
      } },
    { "LoadImage", "00000001.tif", true, [](CQVBDEFS& s) { CQVBitmapHandle b; return s.LoadImage(1, 1, 1, b, 1); } },
    { "LoadImageInfo with its extra data", "00000001.tif", true,
      [](CQVBDEFS& s) {
        QVBDEIMAGEINFO info;
        const BOOL read = s.LoadImageInfo(1, 1, 1, info, TRUE);
        if (info.extraData) GlobalFree(info.extraData);
        return read;
      } },
    { "LoadImageInfo of the size", "00000001.tif", true,
      [](CQVBDEFS& s) {
        int w = 0, h = 0, bpp = 0;
        return s.LoadImageInfo(1, 1, 1, w, h, bpp);
      } },
    { "CreatePreviewImage", "00000001.preview", false, [](CQVBDEFS& s) { CQVBitmapHandle b;
        b.Create(80, 60, 24); return s.CreatePreviewImage(1, 1, 1, b); } },
    { "LoadPreviewImage", "00000001.preview", true, [](CQVBDEFS& s) { CQVBitmapHandle b; return s.LoadPreviewImage(1, 1, 1, b); } },
    { "DiscardPreviewImage", "00000001.preview", false, [](CQVBDEFS& s) { return s.DiscardPreviewImage(1, 1, 1); } },
    { "CreateThumbImage", "00000001.thumb", false, [](CQVBDEFS& s) { CQVBitmapHandle b;
        b.Create(80, 60, 24); return s.CreateThumbImage(1, 1, 1, b); } },
    { "LoadThumbImage", "00000001.thumb", true, [](CQVBDEFS& s) { CQVBitmapHandle b; return s.LoadThumbImage(1, 1, 1, b); } },
    { "DiscardThumbImage", "00000001.thumb", false, [](CQVBDEFS& s) { return s.DiscardThumbImage(1, 1, 1); } },
  };
  for (const Operation& operation : operations) {
    const std::string names[] = { "B1/00000001", "B1/00000001/00000001", std::string("B1/00000001/00000001/") + operation.file };
    for (const std::string& name : names) {
      for (const Plant plant : EveryPlant()) {
        SCOPED_TRACE(std::string(operation.what) + " with " + PlantName(plant) + " at " + name);
        Fresh();
        ASSERT_TRUE(PlantAt(m_folder, name, plant, *m_victim));
        const auto victim = m_victim->Snapshot();
        struct stat planted {};
        ASSERT_EQ(::lstat(m_folder.Native(name).c_str(), &planted), 0);

        const ChildOutcome outcome = RunInChild([&] { return operation.run(m_store) != FALSE; }, std::chrono::seconds(2));
        EXPECT_TRUE(outcome.finished) << "not done within two seconds";
        EXPECT_LT(outcome.grownKilobytes, 100 * 1024);
        if (operation.reads) {
          EXPECT_FALSE(outcome.result) << "read through the plant";
        }

        EXPECT_TRUE(m_victim->Snapshot() == victim) << "the victim's files changed";
        bool holdsSecret = false;
        EXPECT_EQ(SetIdFilesUnder(m_folder, "B1", name, &holdsSecret), std::vector<std::string>());
        EXPECT_FALSE(holdsSecret) << "the victim's bytes in the batch";
        // What the operation made in the plant's place: never set-uid or set-gid.
        struct stat now {};
        if (::lstat(m_folder.Native(name).c_str(), &now) == 0 && now.st_ino != planted.st_ino) {
          EXPECT_EQ(now.st_mode & (S_ISUID | S_ISGID), 0u) << std::oct << now.st_mode;
        }
      }
    }
  }
}

// A link at the image's name is replaced by the new file, which has the store's own mode: the
// link's target's mode (a private 0600, or a set-uid bit) is never taken over.
TEST_F(ImagePlants, ANewImageReplacesALinkAtItsNameAndKeepsTheStoresOwnMode) {
  Fresh();
  const std::string tif = "B1/00000001/00000001/00000001.tif";
  ASSERT_TRUE(PlantAt(m_folder, tif, Plant::LinkToFile, *m_victim));
  const auto victim = m_victim->Snapshot();
  CQVBitmapHandle bitmap;
  ASSERT_TRUE(bitmap.Create(80, 60, 8));
  ASSERT_TRUE(m_store.CreateImage(1, 1, 1, bitmap));
  EXPECT_FALSE(std::filesystem::is_symlink(m_folder.Native(tif)));
  struct stat made {};
  ASSERT_EQ(::stat(m_folder.Native(tif).c_str(), &made), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(made.st_mode & 07777, 0666u & ~mask) << "the link's target's 0600 is not the store's mode";
  EXPECT_TRUE(m_victim->Snapshot() == victim) << "the victim's files changed";
  int w = 0, h = 0, bpp = 0;
  EXPECT_TRUE(m_store.LoadImageInfo(1, 1, 1, w, h, bpp));
  EXPECT_EQ(w, 80);
}
