// A disc or a shared folder may hold a pipe, a device or a file of any size where a batch's index
// header, its index or a "-M:" profile should be. Each such file is refused within seconds and in
// bounded memory, the user is told which and why, and the batches beside it are searched as
// usual. The work runs in a child process, so that a hang or a flood fails the test rather than
// the test run.

#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSFileCheck.h"
#include "viewer/model/CIBSIndexText.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What a child may grow by while it reads a hostile file. The address sanitizer keeps freed
// memory in quarantine (256 MB at most), so pieces read and dropped still count there; either bound
// lies far below the gigabyte a file held whole would take.
#ifdef __SANITIZE_ADDRESS__
constexpr long kMostGrowthKB = 512 * 1024;
#else
constexpr long kMostGrowthKB = 64 * 1024;
#endif
// How long a stop may take to end the reading: one piece of a few megabytes read and decoded,
// which the address sanitizer makes several times slower.
#ifdef __SANITIZE_ADDRESS__
constexpr double kMostStopSeconds = 5.0;
#else
constexpr double kMostStopSeconds = 1.0;
#endif

BatchFiles Invoices(const std::string& name) {
  BatchFiles files;
  files.header = Header(name, {"Customer", "Invoice No"});
  files.index = "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME;INV-1\r\n"
                "001;1;00012346;B;D;0;0;0;0;0;0;1;0;Baker;INV-2\r\n";
  files.folders = {"5/34", "6/34"};
  return files;
}

// A profile that names the batch at `root` with its own index files.
std::string ProfileOf(const fs::path& root) {
  return "[Orbel]\r\nRoot = " + root.string() + "\r\nIndex = " + (root / "DOC_CD/Database/index.dat").string() +
         "\r\nIndexHdr = " + (root / "DOC_CD/Database/indexhdr.dat").string() + "\r\n";
}

// Opens the store at the location, searches every batch for every document, and answers the
// boxes shown and the hits, one a line.
std::string OpenAndSearch(int openMode, const CString& location) {
  CIBSPlant plant;
  RecordingWindows windows;
  plant.SetWindowLink(&windows);
  plant.SetOpenMode(openMode, location);
  plant.Load();
  const int hits = SearchAll(plant, u"*", {});
  std::string answer;
  for (const std::string& box : windows.boxes) answer += box + "\n";
  return answer + "hits " + std::to_string(hits);
}

}  // namespace

TEST(HostileFiles, APipeOrADeviceInPlaceOfAnIndexFileOrProfileIsNamedAndLeftOut) {
  const struct {
    const char* what;
    const char* planted;  // below the test's folder
    const char* kind;
    int openMode;
    int hits;  // those of the good batch beside it, in folder mode
  } cases[] = {
      {"header a FIFO, folder of batches", "batches/bad/DOC_CD/Database/indexhdr.dat", "fifo", CIBSPlant::openFolder, 2},
      {"header /dev/zero, folder of batches", "batches/bad/DOC_CD/Database/indexhdr.dat", "zero", CIBSPlant::openFolder, 2},
      {"index a FIFO, folder of batches", "batches/bad/DOC_CD/Database/index.dat", "fifo", CIBSPlant::openFolder, 2},
      {"index /dev/zero, folder of batches", "batches/bad/DOC_CD/Database/index.dat", "zero", CIBSPlant::openFolder, 2},
      {"header a FIFO, profile", "batches/bad/DOC_CD/Database/indexhdr.dat", "fifo", CIBSPlant::openProfile, 0},
      {"index /dev/zero, profile", "batches/bad/DOC_CD/Database/index.dat", "zero", CIBSPlant::openProfile, 0},
      {"profile a FIFO", "open.dps", "fifo", CIBSPlant::openProfile, 0},
      {"profile /dev/zero", "open.dps", "zero", CIBSPlant::openProfile, 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    Invoices("Good").Write(folder.Path() / "batches/good");
    Invoices("Bad").Write(folder.Path() / "batches/bad");
    WriteBytes(folder.Path() / "open.dps", ProfileOf(folder.Path() / "batches/bad"));
    PlantSpecialFile(folder.Path() / c.planted, c.kind);
    const CString location = folder.Wide(c.openMode == CIBSPlant::openFolder ? "batches" : "open.dps");

    const ChildOutcome outcome = RunInChild([&] { return OpenAndSearch(c.openMode, location); }, 20);
    ASSERT_TRUE(outcome.ended) << c.what << ": the child hung or died";
    EXPECT_LT(outcome.grownKB, kMostGrowthKB) << c.what;
    EXPECT_EQ(outcome.answer, "error MSG_ERR_FILE_NOTPLAIN <%file%>=" + (folder.Path() / c.planted).string() +
                                  "\nhits " + std::to_string(c.hits))
        << c.what;
  }
}

TEST(HostileFiles, AFileLargerThanItsKindMayBeIsNamedAndLeftOut) {
  std::string names;
  for (int i = 0; names.size() <= CIBSFileCheck::kMostHeaderBytes; ++i) names += "A field name of some length " + std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    const char* file;  // below the test's folder
    std::string bytes;
    int openMode;
    const char* mostMB;
    int hits;
  } cases[] = {
      {"a header of more than 8 MB", "batches/bad/DOC_CD/Database/indexhdr.dat", "P\r\nBad\r\n3\r\n4\r\n5\r\n2\r\n" + names,
       CIBSPlant::openFolder, "8", 2},
      {"a profile of more than 1 MB", "open.dps", "[Orbel]\r\n; " + std::string(CIBSFileCheck::kMostProfileBytes, 'x') + "\r\n",
       CIBSPlant::openProfile, "1", 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    Invoices("Good").Write(folder.Path() / "batches/good");
    Invoices("Bad").Write(folder.Path() / "batches/bad");
    WriteBytes(folder.Path() / c.file, c.bytes);
    const CString location = folder.Wide(c.openMode == CIBSPlant::openFolder ? "batches" : "open.dps");

    const ChildOutcome outcome = RunInChild([&] { return OpenAndSearch(c.openMode, location); }, 20);
    ASSERT_TRUE(outcome.ended) << c.what;
    EXPECT_EQ(outcome.answer, "error MSG_ERR_FILE_TOOLARGE <%file%>=" + (folder.Path() / c.file).string() + " <%mostmb%>=" +
                                  c.mostMB + "\nhits " + std::to_string(c.hits))
        << c.what;
  }
}

// A line of a gigabyte (a sparse file: no disk is used) is rejected like any bad line without
// being held: the lines around it are found, by the search's pass through the file and by the
// whole text, in a few megabytes.
TEST(HostileFiles, AGigabyteLineOfAnIndexIsRejectedWithoutBeingHeld) {
  TempFolder folder;
  BatchFiles files = Invoices("Huge");
  files.folders.push_back("7/34");
  files.Write(folder.Path() / "huge");
  const fs::path index = folder.Path() / "huge/DOC_CD/Database/index.dat";
  WriteBytes(index, "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME;INV-1\r\n001;1;00012346;B;D;0;0;0;0;0;0;1;0;Baker;");
  ASSERT_EQ(truncate(index.c_str(), 1 << 30), 0);
  {
    const int fd = open(index.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string tail = "INV-2\r\n001;1;00012347;B;D;0;0;0;0;0;0;1;0;Cole;INV-3\r\n";
    ASSERT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  const ChildOutcome outcome = RunInChild(
      [&] {
        CIBSPlant plant;
        RecordingWindows windows;
        plant.SetWindowLink(&windows);
        plant.SetOpenMode(CIBSPlant::openRoot, folder.Wide("huge"));
        if (!plant.Load()) return std::string("not opened");
        std::string answer = "hits " + std::to_string(SearchAll(plant, u"*", {}));
        CString number;
        for (int i = 0; i < plant.GetResultCount(); ++i) {
          plant.GetResult(i)->GetDocumentNumber(number);
          answer += " " + number.ToUtf8();
        }
        CIBSBatch* batch = plant.GetBatch(0);
        answer += ", lines " + std::to_string(batch->GetDocumentCount()) + ":";
        for (int i = 0; i < batch->GetDocumentCount(); ++i) answer += batch->GetDocument(i)->IsValid() ? " valid" : " rejected";
        return answer + ", boxes " + std::to_string(windows.boxes.size());
      },
      60);
  ASSERT_TRUE(outcome.ended) << "the child hung or died";
  EXPECT_LT(outcome.grownKB, kMostGrowthKB);
  EXPECT_EQ(outcome.answer, "hits 2 00012345 00012347, lines 3: valid rejected valid, boxes 0");
}

// The longest line taken is the same whether the search goes through the file or reads its whole
// text: a line of exactly the limit is a document, one byte more is rejected.
TEST(HostileFiles, ALineOfTheMostBytesIsTakenAndOneByteMoreIsNot) {
  for (const size_t extra : {0u, 1u}) {
    TempFolder folder;
    BatchFiles files = Invoices("Long");
    std::string line = "001;1;00012346;B;D;0;0;0;0;0;0;1;0;Baker;";
    line += std::string(CIBSFileCheck::kMostLineBytes + extra - line.size() - 1, 'x') + "\r";
    files.index = "\xEF\xBB\xBF" "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME;INV-1\r\n" + line + "\n";
    files.Write(folder.Path() / "long");
    CIBSPlant plant;
    plant.SetOpenMode(CIBSPlant::openRoot, folder.Wide("long"));
    ASSERT_TRUE(plant.Load());
    EXPECT_EQ(SearchAll(plant, u"*", {}), extra == 0 ? 2 : 1) << extra;
    CIBSBatch* batch = plant.GetBatch(0);
    ASSERT_EQ(batch->GetDocumentCount(), 2) << extra;
    EXPECT_EQ(batch->GetDocument(1)->IsValid(), extra == 0) << extra;
  }
}

// The whole text drops a long line in every encoding, and the lines after it stay as they were:
// in UTF-16 the bytes between line feeds include half a line end.
TEST(HostileFiles, TheWholeTextDropsLongLinesInEveryEncoding) {
  const auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      bytes += bigEndian ? std::string {high, low} : std::string {low, high};
    }
    return bytes;
  };
  const std::u16string text = u"first\r\n" + std::u16string(40, u'\u00e4') + u"\r\nlast \u00fc\r\n" + std::u16string(50, u'y');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-8", "first\r\n" + std::string(30, 'x') + "\r\nlast \xC3\xBC\r\n" + std::string(50, 'y')},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "first\r\n" + std::string(30, 'x') + "\r\nlast \xC3\xBC\r\n" + std::string(50, 'y')},
      {"ANSI", "first\r\n" + std::string(30, '\xE4') + "\r\nlast \xFC\r\n" + std::string(50, 'y')},
      {"UTF-16LE", utf16(text, false)},
      {"UTF-16BE", utf16(text, true)},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    WriteBytes(folder.Path() / "index.dat", c.bytes);
    CIBSIndexText whole;
    ASSERT_TRUE(whole.Read(folder.Wide("index.dat"), 0, 24)) << c.what;
    std::vector<std::string> lines;
    for (size_t i = 0; i < whole.GetLineCount(); ++i) lines.emplace_back(whole.Line(i));
    EXPECT_EQ(lines, (std::vector<std::string> {"first", "", "last \xC3\xBC"})) << c.what;
  }
}

namespace {

// Reads on a thread of its own; once `stopAfter` bytes have been read it asks for the stop and
// notes how long the reading took to end after that.
class StoppingRunner : public CIBSReadRunner {
public:
  explicit StoppingRunner(uint64_t stopAfter) : m_nStopAfter(stopAfter) {}

  void Run(CIBSReadProgress& progress, const std::function<void()>& read) override {
    std::atomic<bool> done { false };
    std::thread reader([&] {
      read();
      done = true;
    });
    total = progress.GetTotal();
    while (!done && progress.GetRead() < m_nStopAfter) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    percentAtStop = progress.GetPercent();
    const auto asked = std::chrono::steady_clock::now();
    progress.RequestStop();
    reader.join();
    stoppedWithin = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  }

  uint64_t total { 0 };
  int percentAtStop { -1 };
  double stoppedWithin { 0 };

private:
  uint64_t m_nStopAfter;
};

}  // namespace

// An index of gigabytes (a sparse file: no disk is used) is read with its progress counted against
// the sizes of all indexes to be read, and a stop asked for while it is read ends the search within
// a fraction of a second, wherever the reading is: skipping a line too long to be held, going
// through lines, or reading a text to be decoded whole. The hits found until then are kept: the
// batch beside it, and the lines before the stop.
TEST(HostileFiles, TheReadingOfAHugeIndexCountsItsProgressAndStopsWhenAsked) {
  constexpr off_t kSize = off_t {4} << 30;
  const std::string first = "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME;INV-1\r\n";
  const std::string last = "\r\n001;1;00012347;B;D;0;0;0;0;0;0;1;0;Cole;INV-3\r\n";
  const struct {
    const char* what;
    std::string start;  // the file's first bytes; the rest are zeros up to the last line
    bool lineFeeds;     // a line feed every megabyte
    int hits;           // of the huge batch: its first line, unless its text is read whole
  } cases[] = {
      {"one line of gigabytes", first, false, 1},
      {"lines of a megabyte", first, true, 1},
      {"UTF-16, read whole", "\xFF\xFE", false, 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    Invoices("Good").Write(folder.Path() / "batches/good");
    BatchFiles files = Invoices("Huge");
    files.folders.push_back("7/34");
    files.Write(folder.Path() / "batches/huge");
    const fs::path index = folder.Path() / "batches/huge/DOC_CD/Database/index.dat";
    WriteBytes(index, c.start);
    ASSERT_EQ(truncate(index.c_str(), kSize - static_cast<off_t>(last.size())), 0);
    {
      const int fd = open(index.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      for (off_t at = 1 << 20; c.lineFeeds && at < kSize - (1 << 20); at += 1 << 20) ASSERT_EQ(pwrite(fd, "\n", 1, at), 1);
      ASSERT_EQ(pwrite(fd, last.data(), last.size(), kSize - static_cast<off_t>(last.size())), static_cast<ssize_t>(last.size()));
      close(fd);
    }
    const uint64_t total = fs::file_size(index) + fs::file_size(folder.Path() / "batches/good/DOC_CD/Database/index.dat");

    const ChildOutcome outcome = RunInChild(
        [&] {
          CIBSPlant plant;
          RecordingWindows windows;
          plant.SetWindowLink(&windows);
          StoppingRunner runner(256u << 20);
          plant.SetReadRunner(&runner);
          plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide("batches"));
          if (!plant.Load()) return std::string("not opened");
          const int hits = SearchAll(plant, u"*", {});
          std::string numbers;
          CString number;
          for (int i = 0; i < plant.GetResultCount(); ++i) {
            plant.GetResult(i)->GetDocumentNumber(number);
            numbers += " " + number.ToUtf8();
          }
          return std::to_string(runner.total) + " " + (runner.percentAtStop >= 1 && runner.percentAtStop < 50 ? "under way" : "not under way") +
                 " " + (runner.stoppedWithin < kMostStopSeconds ? "stopped at once" : "stopped after " + std::to_string(runner.stoppedWithin) + " s") +
                 (plant.WasStopped() ? " stopped" : " not stopped") + ", hits " + std::to_string(hits) + numbers + ", boxes " +
                 std::to_string(windows.boxes.size());
        },
        60);
    ASSERT_TRUE(outcome.ended) << c.what << ": the child hung or died";
    EXPECT_LT(outcome.grownKB, kMostGrowthKB) << c.what;
    const std::string hugeHits = c.hits == 1 ? " 00012345" : "";
    EXPECT_EQ(outcome.answer, std::to_string(total) + " under way stopped at once stopped, hits " + std::to_string(2 + c.hits) +
                                  " 00012345 00012346" + hugeHits + ", boxes 0")
        << c.what;
  }
}
