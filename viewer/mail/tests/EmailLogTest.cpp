// The day's e-mail log in a folder that others may write: whatever a neighbour puts at the log's
// name in place of the log is refused, not written through, and the log a user had grows by whole
// lines only.

#include "viewer/mail/CEmailLog.h"

#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

constexpr const char* kLog = "shared/20260101.log";

TEST(EmailLog, WhatANeighbourPutsAtTheLogsNameIsRefusedAndLeftAsItWas) {
  TestFolder folder;
  const VictimHome victim(folder);
  folder.MakeFolder("shared");
  ::chmod(folder.Native("shared").c_str(), 02777);

  struct Case {
    const char* what;
    std::function<bool()> plant;
  };
  const Case cases[] = {
      {PlantName(Plant::LinkToFile), [&] { return PlantAt(folder, kLog, Plant::LinkToFile, victim); }},
      {PlantName(Plant::LinkToFolder), [&] { return PlantAt(folder, kLog, Plant::LinkToFolder, victim); }},
      {PlantName(Plant::Fifo), [&] { return PlantAt(folder, kLog, Plant::Fifo, victim); }},
      // Opened with O_CREAT through a link to nothing, the log would be made where the link points.
      {"a link to a name that does not exist yet",
       [&] { return ::symlink(folder.Native("victim/made-by-the-log").c_str(), folder.Native(kLog).c_str()) == 0; }},
      {"a second name of the victim's file", [&] { return ::link(victim.File().c_str(), folder.Native(kLog).c_str()) == 0; }},
      {"a folder", [&] { return ::mkdir(folder.Native(kLog).c_str(), 0777) == 0; }},
  };
  const auto before = victim.Snapshot();
  for (const Case& c : cases) {
    ASSERT_TRUE(c.plant()) << c.what;
    const auto start = std::chrono::steady_clock::now();
    CEmailLog log;
    EXPECT_FALSE(log.Open(folder.Wide(kLog))) << c.what;
    log.WriteText(u"a line that must go nowhere\r\n");
    log.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    EXPECT_EQ(victim.Snapshot(), before) << c.what;
    struct stat st;
    EXPECT_EQ(::lstat(folder.Native(kLog).c_str(), &st), 0) << c.what << ": the plant was taken away";
    UnplantAt(folder, kLog);
  }
}

TEST(EmailLog, ALogIsMadeWhenMissingAndOneThereGrowsAtItsEnd) {
  TestFolder folder;
  folder.MakeFolder("log");
  const std::string path = "log/20260101.log";
  {
    CEmailLog log;
    ASSERT_TRUE(log.Open(folder.Wide(path)));
    log.WriteText(u"first\r\n");
  }
  {
    CEmailLog log;
    ASSERT_TRUE(log.Open(folder.Wide(path)));
    log.WriteText(u"second\r\n");
    log.Close();
  }
  EXPECT_EQ(folder.Read(path), "first\r\nsecond\r\n");
}

}  // namespace
