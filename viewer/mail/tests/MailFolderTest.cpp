// The folders that hold a mail's copies of its pages: the user's alone, removed after the mail,
// and, left behind by a viewer that was killed, removed at the next start; nothing else in the
// temporary folder is ever removed, nor anything reached through a link.

#include "platform/core/tests/TestFolder.h"
#include "viewer/mail/MailFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A viewer in another process that makes a mail folder with a copy in it, says its path and runs
// until it is killed.
struct OtherViewer {
  explicit OtherViewer() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      CMailFolder folder;
      const std::string said = folder.Make() ? folder.Path() : std::string();
      const int copy = ::openat(folder.Get(), "1.tif", O_WRONLY | O_CREAT, 0600);
      if (copy >= 0) ::close(copy);
      if (::write(out[1], said.data(), said.size()) < 0) ::_exit(1);
      ::close(out[1]);
      for (;;) ::pause();
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) path.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
  }
  void Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~OtherViewer() { Kill(); }
  pid_t pid { -1 };
  std::string path;
};

class MailFolders : public ::testing::Test {
protected:
  void SetUp() override { m_folder.MakeFolder("tmp"); }
  // A folder in the temporary folder as a viewer makes one, with a copy and a mark that nobody
  // holds locked, as a killed viewer leaves it.
  void LeftBehind(const std::string& name) const {
    m_folder.MakeFolder("tmp/" + name);
    ::chmod(m_folder.Native("tmp/" + name).c_str(), 0700);
    m_folder.Write("tmp/" + name + "/1.tif", "II*");
    m_folder.Write("tmp/" + name + "/.in-use", "4242\n");
  }
  void Age(const std::string& relative, time_t seconds) const {
    const struct timespec times[2] = { { std::time(nullptr) - seconds, 0 }, { std::time(nullptr) - seconds, 0 } };
    ::utimensat(AT_FDCWD, m_folder.Native(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

  TestFolder m_folder;
  ScopedEnvironment m_temp { "TMPDIR", m_folder.Native("tmp").c_str() };
};

TEST_F(MailFolders, AFolderIsTheUsersAloneAndGoesWithItsMail) {
  std::string path;
  {
    CMailFolder folder;
    ASSERT_TRUE(folder.Make());
    path = folder.Path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_folder.Native("tmp")));
    struct stat facts {};
    ASSERT_EQ(::stat(path.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0700u);
    EXPECT_EQ(RemoveLeftoverMailFolders(), 0) << "a folder in use is kept";
    const int copy = ::openat(folder.Get(), "1.tif", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(copy, 0);
    ::close(copy);
  }
  EXPECT_FALSE(fs::exists(path));
  {
    CMailFolder kept;
    ASSERT_TRUE(kept.Make());
    kept.Keep();
    path = kept.Path();
  }
  EXPECT_TRUE(fs::exists(path)) << "kept for the web mail program";
  EXPECT_EQ(RemoveLeftoverMailFolders(), 0) << "and locked while this process runs";
  EXPECT_TRUE(fs::exists(path));
}

// What a viewer killed while mailing leaves goes at the next start; what a running viewer uses,
// another user's folder, one of another mode, a link, a file and a folder just being made stay.
// A link inside a folder that goes is removed as itself, never followed.
TEST_F(MailFolders, LeftoverFoldersOfTheUsersOwnGoAtTheNextStartAndNothingElse) {
  m_folder.Write("victim.txt", "mine");
  m_folder.MakeFolder("victim-folder");
  m_folder.Write("victim-folder/keep.txt", "mine");
  struct Case {
    const char* what;
    std::function<void(const std::string& name)> make;
    bool removed;
    std::string name { "qv-mail-Ab3xY9" };
  };
  const Case cases[] = {
      {"left behind", [this](const std::string& name) { LeftBehind(name); }, true},
      {"left behind with a link to a file of the user's inside",
       [this](const std::string& name) {
         LeftBehind(name);
         ::symlink(m_folder.Native("victim.txt").c_str(), m_folder.Native("tmp/" + name + "/2.tif").c_str());
       },
       true},
      {"left behind with a folder inside, which no viewer makes",
       [this](const std::string& name) {
         LeftBehind(name);
         m_folder.MakeFolder("tmp/" + name + "/sub");
       },
       false},
      {"of mode 0755",
       [this](const std::string& name) {
         LeftBehind(name);
         ::chmod(m_folder.Native("tmp/" + name).c_str(), 0755);
       },
       false},
      {"another user's",
       [this](const std::string& name) {
         LeftBehind(name);
         if (::chown(m_folder.Native("tmp/" + name).c_str(), ::geteuid() + 1000, static_cast<gid_t>(-1)) != 0)
           ::chmod(m_folder.Native("tmp/" + name).c_str(), 0755);
       },
       false},
      {"a link to a folder of the user's",
       [this](const std::string& name) {
         ::symlink(m_folder.Native("victim-folder").c_str(), m_folder.Native("tmp/" + name).c_str());
       },
       false},
      {"a file", [this](const std::string& name) { m_folder.Write("tmp/" + name, "mine"); }, false},
      {"without a mark, just made",
       [this](const std::string& name) {
         LeftBehind(name);
         ::unlink(m_folder.Native("tmp/" + name + "/.in-use").c_str());
       },
       false},
      {"without a mark, two days old",
       [this](const std::string& name) {
         LeftBehind(name);
         ::unlink(m_folder.Native("tmp/" + name + "/.in-use").c_str());
         Age("tmp/" + name, 2 * 24 * 60 * 60);
       },
       true},
      {"with an empty mark, just made",
       [this](const std::string& name) {
         LeftBehind(name);
         m_folder.Write("tmp/" + name + "/.in-use", "");
       },
       false},
      {"with a pipe for a mark",
       [this](const std::string& name) {
         LeftBehind(name);
         ::unlink(m_folder.Native("tmp/" + name + "/.in-use").c_str());
         ::mkfifo(m_folder.Native("tmp/" + name + "/.in-use").c_str(), 0600);
       },
       false},
      {"of another name", [this](const std::string& name) { LeftBehind(name); }, false, "qv-mail-Ab3xY9z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(m_folder.Native("tmp"), ignored);
    m_folder.MakeFolder("tmp");
    const std::string& name = c.name;
    c.make(name);
    const auto before = m_folder.Names("tmp");
    EXPECT_EQ(RemoveLeftoverMailFolders(), c.removed ? 1 : 0);
    EXPECT_EQ(m_folder.Exists("tmp/" + name), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(m_folder.Names("tmp"), before);
    }
    EXPECT_EQ(m_folder.Read("victim.txt"), "mine");
    EXPECT_EQ(m_folder.Read("victim-folder/keep.txt"), "mine");
  }

  // A viewer killed with its folder: the folder goes once the viewer is gone, not before.
  std::error_code ignored;
  fs::remove_all(m_folder.Native("tmp"), ignored);
  m_folder.MakeFolder("tmp");
  OtherViewer other;
  ASSERT_FALSE(other.path.empty());
  ASSERT_TRUE(fs::exists(other.path + "/1.tif"));
  EXPECT_EQ(RemoveLeftoverMailFolders(), 0);
  EXPECT_TRUE(fs::exists(other.path + "/1.tif")) << "a running viewer's copies stay";
  other.Kill();
  EXPECT_EQ(RemoveLeftoverMailFolders(), 1);
  EXPECT_FALSE(fs::exists(other.path));
}

}  // namespace

// A start read the whole temporary folder into memory, whatever others had put there. It reads it
// name by name, keeps only names of mail folders and looks at no more than 256 of them: among
// 20,000 files of others, 300 left-behind folders go over two starts.
TEST_F(MailFolders, AStartLooksAtABoundedNumberOfFoldersAmongAnyNumberOfNames) {
  for (int i = 0; i < 20000; ++i) m_folder.Write("tmp/other-" + std::to_string(i), "");
  std::vector<std::string> left;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "qv-mail-%06d", i);
    LeftBehind(name);
    left.emplace_back(name);
  }
  EXPECT_EQ(RemoveLeftoverMailFolders(), 256);
  EXPECT_EQ(RemoveLeftoverMailFolders(), 44);
  EXPECT_EQ(RemoveLeftoverMailFolders(), 0);
  for (const std::string& name : left) EXPECT_FALSE(m_folder.Exists("tmp/" + name)) << name;
  EXPECT_TRUE(m_folder.Exists("tmp/other-19999"));
}

// A start looked at the first 256 folders of a mail folder's name it met, whoever's they were: with
// that many of others' standing before them, the user's own leftovers stayed for ever. Others'
// names are now walked past by their status, and only the user's own folders count: among 2,000
// planted folders, links and files of the mail folders' name that are no viewer's, every leftover
// goes and every plant stays.
TEST_F(MailFolders, OwnLeftoversGoWhateverNumberOfOthersNamesStandsBeside) {
  const std::vector<std::string> own = { "qv-mail-own001", "qv-mail-own002", "qv-mail-own003", "qv-mail-own004", "qv-mail-own005" };
  for (const std::string& name : own) LeftBehind(name);
  struct Plant {
    const char* what;
    std::function<void(const std::string& name)> make;
  };
  const Plant plants[] = {
      {"a folder of mode 0755",
       [this](const std::string& name) {
         LeftBehind(name);
         ::chmod(m_folder.Native("tmp/" + name).c_str(), 0755);
       }},
      // As root the folder is given to another user; otherwise it cannot be, and its mode marks it.
      {"another user's folder",
       [this](const std::string& name) {
         LeftBehind(name);
         if (::chown(m_folder.Native("tmp/" + name).c_str(), ::geteuid() + 1000, static_cast<gid_t>(-1)) != 0)
           ::chmod(m_folder.Native("tmp/" + name).c_str(), 0750);
       }},
      {"a link to a folder of the user's",
       [this](const std::string& name) { ::symlink(m_folder.Native("tmp/qv-mail-own001").c_str(), m_folder.Native("tmp/" + name).c_str()); }},
      {"a file", [this](const std::string& name) { m_folder.Write("tmp/" + name, "theirs"); }},
  };
  std::vector<std::pair<std::string, const char*>> planted;
  for (int i = 0; i < 2000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "qv-mail-x%05d", i);
    const Plant& plant = plants[static_cast<size_t>(i) % std::size(plants)];
    plant.make(name);
    planted.emplace_back(name, plant.what);
  }
  EXPECT_EQ(RemoveLeftoverMailFolders(), static_cast<int>(own.size()));
  for (const std::string& name : own) EXPECT_FALSE(m_folder.Exists("tmp/" + name)) << name;
  for (const auto& [name, what] : planted) {
    EXPECT_TRUE(m_folder.Exists("tmp/" + name)) << what << ": " << name;
    EXPECT_TRUE(m_folder.Exists("tmp/" + name + "/1.tif") || !fs::is_directory(fs::symlink_status(m_folder.Native("tmp/" + name))))
        << what << " keeps what it holds: " << name;
  }
}
