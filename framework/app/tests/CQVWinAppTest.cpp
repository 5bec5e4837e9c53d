// The application object: the folders of an installation with their redirections, the profile
// search, help addresses, the language set-up and the main hot-key list.

#include "SpineTestApp.h"

#include "foundation/language/CQVRCM.h"
#include "framework/app/CQVHotKeyList.h"
#include "batchstore/jobs/CQVJDEJobItem.h"
#include "framework/app/CQVAppFolders.h"
#include "framework/app/CQVIDRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class Application : public ::testing::Test {
protected:
  void SetUp() override { app = std::make_unique<SpineTestApp>(); }
  void TearDown() override { app.reset(); }

  CString Dir(const char16_t* relative) const { return app->AppDir() + relative; }

  std::unique_ptr<SpineTestApp> app;
};

bool FolderExists(const CString& path) { return QFileInfo(QString::fromStdString(path.ToUtf8())).isDir(); }

struct FolderCase {
  bool workgroup;
  int type;
  BOOL found;
  const char16_t* expected;  // below the application folder, or an absolute path
};

void ExpectFolders(const CString& appDir, const FolderCase* cases, size_t count,
                   const char* setting) {
  for (size_t i = 0; i < count; ++i) {
    const FolderCase& c = cases[i];
    CString path(u"left over");
    const BOOL found = c.workgroup ? CQVWinApp::GetWorkgroupDir(path, c.type, FALSE)
                                   : CQVWinApp::GetWorkstationDir(path, c.type, FALSE);
    EXPECT_EQ(found, c.found) << setting << ": " << (c.workgroup ? "workgroup " : "workstation ") << c.type;
    const CString expected = !c.found ? CString() : c.expected[0] == u'/' ? CString(c.expected) : appDir + c.expected;
    EXPECT_EQ(path, expected) << setting << ": " << (c.workgroup ? "workgroup " : "workstation ") << c.type;
  }
}

TEST_F(Application, FoldersOfAnInstallationWithoutRedirection) {
  const FolderCase cases[] = {
      {false, 0, TRUE, u"Workstation/"},       {false, 1, TRUE, u"Workstation/Sys/"},
      {false, 2, TRUE, u"Workstation/Page Setup/"}, {false, 3, FALSE, u""},
      {false, -1, FALSE, u""},                 {true, 0, TRUE, u"Workgroup/"},
      {true, 1, TRUE, u"Workgroup/Sys/"},      {true, 2, TRUE, u"Workgroup/Help/"},
      {true, 3, TRUE, u"Workgroup/Users/"},    {true, 4, TRUE, u"Workgroup/Jobs/"},
      {true, 5, TRUE, u"Workgroup/Page Setup/"}, {true, 6, FALSE, u""},
  };
  ExpectFolders(app->AppDir(), cases, std::size(cases), "no redirection");
}

TEST_F(Application, RedirectionFilesMoveTheWorkgroupAndItsFolders) {
  // The workgroup moves by a path relative to the application folder, where its .redir lies;
  // Users moves to an absolute path; Jobs has a redirection without a path and fails, with no
  // fall-back to the folder it would otherwise be.
  app->WriteFile("Workgroup.redir", "[REDIR]\r\nPath = shared/group \r\n");
  app->WriteFile("shared/group/Users.redir", "[REDIR]\r\nPath=/srv/users\r\n");
  app->WriteFile("shared/group/Jobs.redir", "[REDIR]\r\nOther=/srv/jobs\r\n");
  const FolderCase cases[] = {
      {true, 0, TRUE, u"shared/group/"},
      {true, 1, TRUE, u"shared/group/Sys/"},
      {true, 3, TRUE, u"/srv/users/"},
      {true, 4, FALSE, u""},
      {false, 1, TRUE, u"Workstation/Sys/"},  // the workstation folder is never redirected
  };
  ExpectFolders(app->AppDir(), cases, std::size(cases), "redirected");

  // The process's working folder plays no part.
  CString path;
  ASSERT_TRUE(CQVWinApp::GetWorkgroupDir(path, 5, TRUE));
  EXPECT_TRUE(FolderExists(path)) << "made where the redirection points";

  app->WriteFile("Workgroup.redir", "[REDIR]\r\nPath =   \r\n");
  for (int type = 0; type <= 5; ++type) EXPECT_FALSE(CQVWinApp::GetWorkgroupDir(path, type, FALSE)) << type;
}

// A plant at Jobs.redir in the workgroup: a redirection the user cannot trust is not followed, the
// folder is not available (nothing is made where it points, nor where it would be without it), and
// the refusal names the file and why. A neighbour who owns the workgroup folder is trusted no more
// than any other: its own Jobs.redir there used to be followed into the user's private folder. The
// same file the user or root owns and only its owner may write is followed where only the user or
// root may write its folder.
TEST_F(Application, ARedirectionFileOthersMayWriteIsNotFollowed) {
  const std::string app8 = app->AppDir().ToUtf8();
  const std::string victim = app8 + "victim";
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  const std::string redir = "Workgroup/Jobs.redir";
  const std::string text = "[REDIR]\r\nPath = " + victim + "/\r\n";
  const std::string path = app8 + redir;
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNeighbour = 4711;

  struct Plant {
    const char* what;
    std::function<bool()> make;  // false: cannot be made by this user (skipped)
    int why;
  };
  auto plain = [&](mode_t mode) {
    return [&, mode] {
      app->WriteFile(redir, text);
      return ::chmod(path.c_str(), mode) == 0;
    };
  };
  const Plant plants[] = {
      {"writable by the group", plain(0664), CQVAppFolders::kRedirectionWritable},
      {"writable by others", plain(0646), CQVAppFolders::kRedirectionWritable},
      {"a neighbour's", [&] { app->WriteFile(redir, text); return root && ::chown(path.c_str(), kNeighbour, kNeighbour) == 0; },
       CQVAppFolders::kRedirectionForeignOwner},
      {"the workgroup folder's owner's",
       [&] {
         app->WriteFile(redir, text);
         return root && ::chown((app8 + "Workgroup").c_str(), kNeighbour, kNeighbour) == 0 &&
                ::chown(path.c_str(), kNeighbour, kNeighbour) == 0;
       },
       CQVAppFolders::kRedirectionForeignOwner},
      {"a link to a good one", [&] { app->WriteFile("good.redir", text); return ::symlink((app8 + "good.redir").c_str(), path.c_str()) == 0; },
       CQVAppFolders::kRedirectionLink},
      {"a pipe", [&] { return ::mkfifo(path.c_str(), 0644) == 0; }, CQVAppFolders::kRedirectionNotAFile},
      {"a folder", [&] { return ::mkdir(path.c_str(), 0755) == 0; }, CQVAppFolders::kRedirectionNotAFile},
      {"too large", [&] { app->WriteFile(redir, text + std::string(70000, ';')); return true; },
       CQVAppFolders::kRedirectionTooLarge},
      {"without a path", [&] { app->WriteFile(redir, "[REDIR]\r\nPath =\r\n"); return true; },
       CQVAppFolders::kRedirectionNoPath},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.what);
    QDir(QString::fromStdString(path)).removeRecursively();
    ::unlink(path.c_str());
    app->WriteFile("Workgroup/Sys/x", "");
    // Each plant starts from the user's own workgroup folder, whatever the one before changed.
    if (root) {
      ASSERT_EQ(::chown((app8 + "Workgroup").c_str(), ::geteuid(), ::getegid()), 0);
    }
    if (!plant.make()) {
      if (!root && plant.why == CQVAppFolders::kRedirectionForeignOwner) continue;
      ADD_FAILURE_AT(__FILE__, __LINE__) << "cannot plant: " << std::strerror(errno);
      continue;
    }
    const auto started = std::chrono::steady_clock::now();
    CString folder(u"left over"), file;
    EXPECT_FALSE(CQVWinApp::GetWorkgroupDir(folder, CQVAppFolders::kWorkgroupJobs, TRUE));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "waited for the plant";
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_EQ(CQVAppFolders::GetRedirectionRefusal(file), plant.why);
    EXPECT_EQ(file, Dir(u"Workgroup/Jobs.redir"));
    CString job;
    EXPECT_FALSE(CQVJDEJobItem::GetJobSetupDir(u"Letters", job));
    EXPECT_TRUE(QDir(QString::fromStdString(victim)).isEmpty()) << "something was made where it points";
    EXPECT_FALSE(FolderExists(Dir(u"Workgroup/Jobs/"))) << "it fell back to the folder without it";
    // The other folders of the workgroup are the user's as before, and refuse nothing.
    ASSERT_TRUE(CQVWinApp::GetWorkgroupDir(folder, CQVAppFolders::kWorkgroupSys, FALSE));
    EXPECT_EQ(CQVAppFolders::GetRedirectionRefusal(file), CQVAppFolders::kRedirectionFollowed);
    EXPECT_TRUE(file.IsEmpty());
  }
  if (!root) GTEST_SKIP() << "a neighbour's file needs root to be made (chown)";

  // The user's own file (root's here, not writable by others) is followed only in a folder where
  // nobody else could have put it: one of the user's or root's that neither its group nor others
  // may write. Anybody who may write the folder could have renamed in a file of the user's that
  // holds the neighbour's lines; a sticky folder keeps others from replacing a file, not from
  // putting one under a free name.
  const std::string workgroup = app8 + "Workgroup";
  app->WriteFile(redir, text);
  const struct {
    uid_t owner;
    mode_t mode;
    int why;
  } folders[] = {
    {0, 0755, CQVAppFolders::kRedirectionFollowed},
    {0, 0700, CQVAppFolders::kRedirectionFollowed},
    {kNeighbour, 0755, CQVAppFolders::kRedirectionSharedFolder},
    {0, 0775, CQVAppFolders::kRedirectionSharedFolder},
    {0, 0757, CQVAppFolders::kRedirectionSharedFolder},
    {0, 01777, CQVAppFolders::kRedirectionSharedFolder},
  };
  for (const auto& place : folders) {
    SCOPED_TRACE(std::to_string(place.owner) + " " + std::to_string(place.mode));
    ASSERT_EQ(::chown(workgroup.c_str(), place.owner, place.owner), 0);
    ASSERT_EQ(::chmod(workgroup.c_str(), place.mode), 0);
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    CString folder, file;
    EXPECT_EQ(CQVWinApp::GetWorkgroupDir(folder, CQVAppFolders::kWorkgroupJobs, FALSE), place.why == CQVAppFolders::kRedirectionFollowed);
    EXPECT_EQ(CQVAppFolders::GetRedirectionRefusal(file), place.why);
    EXPECT_EQ(folder, place.why == CQVAppFolders::kRedirectionFollowed ? CString::FromUtf8(victim + "/") : CString());
  }
  ASSERT_EQ(::chown(workgroup.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(workgroup.c_str(), 0755), 0);
}

TEST_F(Application, TheProfileIsSearchedThenPlacedInTheWorkstationSysFolder) {
  CString path;
  ASSERT_TRUE(CQVWinApp::GetAppProfileFilename(path));
  EXPECT_EQ(path, Dir(u"Workstation/Sys/SPINE.dps")) << "none anywhere";
  EXPECT_TRUE(FolderExists(Dir(u"Workstation/Sys/")));

  app->WriteFile("DAT/x/SPINE.dps", "");
  app->WriteFile("BIN/Tools/SPINE.dps", "");
  ASSERT_TRUE(CQVWinApp::GetAppProfileFilename(path));
  EXPECT_EQ(path, Dir(u"BIN/Tools/SPINE.dps")) << "BIN before DAT";
  app->WriteFile("Workstation/Sys/deep/SPINE.dps", "");
  ASSERT_TRUE(CQVWinApp::GetAppProfileFilename(path));
  EXPECT_EQ(path, Dir(u"Workstation/Sys/deep/SPINE.dps")) << "the workstation's Sys tree before BIN";
  app->WriteFile("SPINE.dps", "");
  ASSERT_TRUE(CQVWinApp::GetAppProfileFilename(path));
  EXPECT_EQ(path, Dir(u"SPINE.dps")) << "the application folder first";

  app->m_strRootName.Empty();
  EXPECT_FALSE(CQVWinApp::GetAppProfileFilename(path));
  ASSERT_TRUE(CQVWinApp::GetWorkgroupProfileFilename(path));
  EXPECT_EQ(path, Dir(u"Workgroup/Sys/WORKGROUP.dps"));
}

TEST_F(Application, HelpAddressesPointIntoTheWorkgroupHelpFolder) {
  CString url;
  ASSERT_TRUE(CQVWinApp::LoadURL(u"HELP_URL", url, nullptr));
  EXPECT_EQ(url, Dir(u"Workgroup/Help/index.htm#") + Dir(u"Workgroup/Help/toc.htm"));
  EXPECT_FALSE(CQVWinApp::LoadURL(u"NO_SUCH_KEY", url, nullptr));
}

TEST_F(Application, TheLanguageFileNeedsANameOrARootName) {
  app->m_strRootName.Empty();
  const int registered = CQVRCM::GetRegisteredRCMCount();
  EXPECT_FALSE(app->InitResourceManager(nullptr, nullptr));
  EXPECT_EQ(CQVRCM::GetRegisteredRCMCount(), registered);
  CString text;
  EXPECT_TRUE(CQVRCM::LoadText(u"MNU_FILE", text, nullptr));
  EXPECT_EQ(text, CString(u"&File"));
}

TEST_F(Application, HotKeysComeFromTheLanguageFileThenTheProfile) {
  CString text;
  ASSERT_TRUE(app->InitHotKeyList(u" SPINE_HOTKEYS ", RUNTIME_CLASS(CQVHotKeyList)));
  EXPECT_TRUE(CQVWinApp::IsMainFrameHotKeyEnabled());
  EXPECT_TRUE(CQVWinApp::FindKeyDescription(ID_FILE_OPEN, text));
  EXPECT_EQ(text, CString(u"Ctrl+O"));

  // The profile takes Ctrl+O over for another command.
  app->WriteFile("SPINE.dps", "[Hotkeys]\r\nCUT = CTRL, VK_O, Mine\r\n");
  ASSERT_TRUE(app->InitHotKeyList(u"SPINE_HOTKEYS", RUNTIME_CLASS(CQVHotKeyList)));
  EXPECT_FALSE(CQVWinApp::FindKeyDescription(ID_FILE_OPEN, text));
  ASSERT_TRUE(CQVWinApp::FindKeyDescription(ID_CUT, text));
  EXPECT_EQ(text, CString(u"Ctrl+X")) << "the command's first entry, from the language file";
  ASSERT_TRUE(CQVWinApp::FindKeyDescription(ID_REFRESH, text));
  EXPECT_EQ(text, CString(u"F5"));

  EXPECT_TRUE(app->InitHotKeyList(nullptr, nullptr));
  EXPECT_FALSE(CQVWinApp::FindKeyDescription(ID_CUT, text)) << "no list";
  EXPECT_FALSE(app->InitHotKeyList(nullptr, RUNTIME_CLASS(CQVIDRegistry)));
  app->WriteFile("SPINE.dps", "");
  EXPECT_FALSE(app->InitHotKeyList(u"NO_SUCH_DATA", RUNTIME_CLASS(CQVHotKeyList))) << "not a single key";
  EXPECT_FALSE(CQVWinApp::IsMainFrameHotKeyEnabled());
}

TEST(ApplicationStatics, AnswerNothingWithoutTheApplication) {
  CString text(u"left over");
  UINT id = 7;
  EXPECT_EQ(CQVWinApp::GetApp(), nullptr);
  EXPECT_FALSE(CQVWinApp::GetAppDir(text));
  EXPECT_FALSE(CQVWinApp::GetWorkgroupDir(text, 0, FALSE));
  EXPECT_FALSE(CQVWinApp::FindID(u"FILE_OPEN", id));
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(CQVWinApp::FindKeyDescription(ID_FILE_OPEN, text));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
