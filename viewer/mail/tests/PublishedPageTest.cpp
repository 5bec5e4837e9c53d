// A published batch's pages as a neighbour who may write the published folder leaves them: every
// plant at every name from the batch's root down to a page, for the page load and for the e-mail
// attachment, and a page swapped with a link to the victim's private page while pages are loaded
// and mailed. The victim's private page is a page the viewer could show and mail, of a size no
// published page has, so that one read through a link would show.

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "foundation/util/tests/InChild.h"
#include "foundation/util/tests/Swapper.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "viewer/mail/CEmailJob.h"
#include "viewer/model/CIBSImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kVictimWidth = 64, kPublishedWidth = 40;
const std::string kPage = "pub/DOC_CD/DATA/5/34/00012001.TIF";

class QuietUI : public CEmailJobUI {
public:
  void ErrorMsg(LPCWSTR, const CString&) override {}
  BOOL YesNoMsg(LPCWSTR) override { return TRUE; }
  void InfoText(const CString&) override {}
  void RunWithProgress(int, const std::function<void(const Step& step)>& work) override {
    work([] {});
  }
};

bool WritePage(const std::string& path, int width) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  CQVBitmapHandle bitmap;
  CQVTiffFile file;
  file.SetFileForOperation(PathFromNative(path));
  return bitmap.Create(width, 30, 24) && file.EncodeTif(0, bitmap, nullptr, nullptr, 7);
}

// The widths of the pages of a TIFF file's bytes.
std::vector<int> PageWidths(const TestFolder& folder, const std::string& bytes) {
  folder.Write("received.tif", bytes);
  CQVTiffFile file;
  file.SetFileForOperation(folder.Wide("received.tif"));
  tagTiffImageInfo info;
  std::vector<int> widths;
  for (WORD page = 0; file.GetTiffImageInfo(info) && widths.size() < info.pageCount; info.page = ++page)
    widths.push_back(static_cast<int>(info.width));
  return widths;
}

class PublishedPages : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_sink.IsRunning());
    m_folder.MakeFolder("tmp");
    RegisterMailProgram("Office Mail", QV_MAPI_PROVIDER, { { "Transport", "smtp" }, { "Server", m_sink.Url() } }, true);
  }

  // The published batch with its one page, and the victim's home, whose file is a page too.
  void Fresh() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.Native("pub"), ignored);
    m_folder.MakeFolder("pub/DOC_CD/DATA/5/34");
    ASSERT_TRUE(WritePage(m_folder.Native(kPage), kPublishedWidth));
    m_victim = std::make_unique<VictimHome>(m_folder);
    ASSERT_TRUE(WritePage(m_victim->File(), kVictimWidth));
    ASSERT_TRUE(WritePage(m_folder.Native("victim/private/00000001/00000001.tif"), kVictimWidth));
  }

  void Fill(CIBSImage& page) const {
    page.SetPath(m_folder.Wide(kPage));
    page.SetBatchRoot(m_folder.Wide("pub"));
  }
  BOOL Load(CQVBitmapHandle& bitmap, CIBSImage::Refusal* why = nullptr) const {
    CIBSImage page;
    Fill(page);
    return page.LoadImage(bitmap, why);
  }

  // A job that mails the page `count` times, combined into one file or one mail each.
  BOOL Mail(int count, BOOL combine, int& result) {
    QuietUI ui;
    CEmailJob job(ui);
    job.SetProvider(CString::FromUtf8(QV_MAPI_PROVIDER));
    job.SetMailClient(u"Office Mail");
    job.SetTo(u"john@example.org");
    job.SetAttachName(u"00012001");
    job.SetCombineTiff(combine);
    job.SetRange(1, count);
    job.m_pPathContext = this;
    job.m_pfnGetImage = [](void* self, int, CIBSImage& image) {
      static_cast<PublishedPages*>(self)->Fill(image);
      return TRUE;
    };
    return job.Run(result);
  }

  // Whether any mail that arrived carries a page of the victim's.
  bool VictimMailed() {
    for (const ReceivedMail& mail : m_sink.Mails())
      for (const auto& [name, bytes] : mail.attachments)
        for (const int width : PageWidths(m_folder, bytes))
          if (width != kPublishedWidth) return true;
    return false;
  }

  TestFolder m_folder;
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
  ScopedEnvironment m_temp { "TMPDIR", m_folder.Native("tmp").c_str() };
  SmtpSink m_sink;
  std::unique_ptr<VictimHome> m_victim;
};

}  // namespace

// The viewer checked a page with lstat and realpath and then loaded it, or handed it to the mail
// provider, by name. With each plant at each name from the batch's root down to the page, the page
// is neither shown nor mailed, nothing of the victim's is read, nothing set-uid or set-gid is
// made, and each refusal comes within two seconds and 100 MB.
TEST_F(PublishedPages, EveryPlantOnThePagesWayIsRefusedByTheLoadAndTheMail) {
  struct Use {
    const char* what;
    std::function<bool()> run;  // whether the page was refused
  };
  const Use uses[] = {
    { "the page load",
      [this] {
        CQVBitmapHandle bitmap;
        CIBSImage::Refusal why = CIBSImage::refusalNone;
        return !Load(bitmap, &why) && why != CIBSImage::refusalNone && bitmap.IsEmpty();
      } },
    { "the mail attachment",
      [this] {
        int result = 0;
        return !Mail(1, FALSE, result) && result == CEmailJob::kFileOperation;
      } },
  };
  const std::string names[] = { "pub/DOC_CD", "pub/DOC_CD/DATA", "pub/DOC_CD/DATA/5", "pub/DOC_CD/DATA/5/34", kPage };
  for (const Use& use : uses) {
    for (const std::string& name : names) {
      for (const Plant plant : EveryPlant()) {
        SCOPED_TRACE(std::string(use.what) + " with " + PlantName(plant) + " at " + name);
        Fresh();
        ASSERT_TRUE(PlantAt(m_folder, name, plant, *m_victim));
        const auto victim = m_victim->Snapshot();
        const size_t mails = m_sink.Mails().size();

        const ChildOutcome outcome = RunInChild(use.run, std::chrono::seconds(2));
        EXPECT_TRUE(outcome.finished) << "not done within two seconds";
        EXPECT_TRUE(outcome.result) << "the page was not refused";
        EXPECT_LT(outcome.grownKilobytes, 100 * 1024);

        EXPECT_EQ(m_sink.Mails().size(), mails);
        EXPECT_TRUE(m_victim->Snapshot() == victim) << "the victim's files changed";
        EXPECT_EQ(SetIdFilesUnder(m_folder, "tmp"), std::vector<std::string>());
        EXPECT_EQ(m_folder.Names("tmp"), std::set<std::string>()) << "the private copies stay";
      }
    }
  }
  // The page itself, with nothing planted, loads and goes out.
  Fresh();
  CQVBitmapHandle bitmap;
  EXPECT_TRUE(Load(bitmap));
  EXPECT_EQ(bitmap.GetWidth(), kPublishedWidth);
  int result = 0;
  EXPECT_TRUE(Mail(1, FALSE, result));
  EXPECT_FALSE(VictimMailed());
  ASSERT_EQ(m_sink.Mails().size(), 1u);
}

// A loop that exchanged a published page with a link to a private page made 70 to 402 of 3,000
// loads show the private page. Here a second process exchanges the two names as fast as it can
// while pages are loaded, and while they are mailed (as many pages a mail as fit, combined):
// not one load or attachment is the victim's page.
TEST_F(PublishedPages, APageSwappedWithALinkIsNeverShownNorMailed) {
  Fresh();
  const std::string folder = m_folder.Native("pub/DOC_CD/DATA/5/34");
  const pid_t swapper = StartSwapping(folder, "00012001.TIF", m_victim->File(), std::chrono::seconds(60));
  ASSERT_GT(swapper, 0);
  int loads = 0, shown = 0, loadWins = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); loads < 3000 && std::chrono::steady_clock::now() < end; ++loads) {
    CQVBitmapHandle bitmap;
    if (!Load(bitmap)) continue;
    ++shown;
    if (bitmap.GetWidth() != kPublishedWidth) ++loadWins;
  }
  int mailed = 0, sends = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); mailed < 3000 && std::chrono::steady_clock::now() < end; ++sends) {
    int result = 0;
    Mail(250, TRUE, result);
    mailed += 250;
  }
  StopSwapping(swapper);
  int attached = 0, mailWins = 0;
  for (const ReceivedMail& mail : m_sink.Mails()) {
    for (const auto& [name, bytes] : mail.attachments) {
      for (const int width : PageWidths(m_folder, bytes)) {
        ++attached;
        if (width != kPublishedWidth) ++mailWins;
      }
    }
  }
  std::printf("page loads: %d rounds, %d shown, %d of the victim's; mailed: %d rounds in %d mails, %d attached, %d of the victim's\n",
              loads, shown, loadWins, mailed, sends, attached, mailWins);
  EXPECT_GE(loads, 1000);
  EXPECT_GT(shown, 0) << "the race never let the page through";
  EXPECT_EQ(loadWins, 0) << "of " << loads << " loads";
  EXPECT_GE(mailed, 1000);
  EXPECT_GT(attached, 0);
  EXPECT_EQ(mailWins, 0) << "of " << mailed << " pages mailed";
}
