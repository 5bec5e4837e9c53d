// Whole pages through the virtual scanner from SANE's test device in every transfer style, compared
// with scanimage; stopping, unloading and deleting a scanner while its feeder batch runs; an empty
// feeder; two scanners in one process.
#include "SaneTestDevice.h"

#include "devices/scanner/CQVVirtualScanner.h"
#include "devices/scanner/IVSErrorObserver.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "platform/core/globalmem.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A page as rows of 8-bit samples, top row first, without padding: grey, or red, green and blue.
using Rows = std::vector<BYTE>;

// The rows of a packed DIB (header, colour table, rows bottom-up padded to four bytes); empty when
// the block is not one of 8 or 24 bits.
Rows DibRows(const BYTE* dib, size_t size) {
  if (size < 40) return {};
  int32_t width, height;
  uint16_t bits;
  uint32_t header, used;
  std::memcpy(&header, dib, 4);
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  std::memcpy(&used, dib + 32, 4);
  if ((bits != 8 && bits != 24) || width <= 0 || height == 0) return {};
  const size_t colours = used ? used : bits == 8 ? 256 : 0;
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  const size_t start = header + 4 * colours;
  if (size < start + stride * rows) return {};
  const size_t samples = bits / 8;
  Rows out;
  out.reserve(rows * width * samples);
  for (size_t y = 0; y < rows; ++y) {
    const BYTE* row = dib + start + stride * (height < 0 ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x)
      for (size_t s = 0; s < samples; ++s) out.push_back(row[x * samples + (samples - 1 - s)]);  // BGR to RGB
  }
  return out;
}

Rows BitmapRows(CQVBitmapHandle& bitmap) {
  const int samples = bitmap.GetBitsPerPixel() / 8;
  if (samples != 1 && samples != 3) return {};
  Rows out;
  const BYTE* bits = bitmap.Access();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const BYTE* row = bits + static_cast<size_t>(y) * bitmap.GetBytesPerLine();
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      for (int s = 0; s < samples; ++s) out.push_back(row[x * samples + (samples - 1 - s)]);
  }
  bitmap.Release();
  return out;
}

// scanimage's samples as 8 bits: a 16-bit sample (most significant byte first) by its high byte.
Rows ReferenceRows(const std::vector<unsigned char>& reference, int depth) {
  if (depth != 16) return reference;
  Rows out;
  for (size_t i = 0; i + 1 < reference.size(); i += 2) out.push_back(reference[i]);
  return out;
}

std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited >= milliseconds) return false;
    Sleep(5);
  }
  return true;
}

// What a scanner's hooks saw; shared, so that it outlives a scanner deleted mid-batch.
struct Record {
  std::mutex lock;
  std::vector<Rows> pages;
  std::vector<BYTE> lastRaw;  // the last buffered page as the source gave it
  std::atomic<int> data { 0 }, stops { 0 }, cancels { 0 };
};

// Keeps every page in the form above, whatever the transfer style.
class PageScanner : public CQVVirtualScanner {
public:
  explicit PageScanner(std::shared_ptr<Record> record = std::make_shared<Record>()) : m_record(std::move(record)) {}
  // The batch ends while the hooks below are still this class's.
  ~PageScanner() override { UnloadSourceManager(); }

  Record& Seen() { return *m_record; }
  // Runs on the scan thread after each page, with its number from 1.
  std::function<void(int)> afterPage;

  int Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    CQVBitmapHandle bitmap;
    Rows rows = BufferData_Bitmap(data, length, info, bitmap) ? BitmapRows(bitmap) : Rows {};
    {
      std::lock_guard<std::mutex> hold(m_record->lock);
      const auto* bytes = static_cast<const BYTE*>(data);
      m_record->lastRaw.assign(bytes, bytes + length);
    }
    std::free(data);
    delete info;
    return Page(std::move(rows));
  }
  int Native_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    Rows rows = DibRows(bytes, GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    delete info;
    return Page(std::move(rows));
  }
  int File_OnCreateFile(int& format, CString& path) override {
    format = TWFF_BMP;
    path = CString::FromUtf8(m_folder + "/page.bmp");
    return 0;
  }
  int File_OnData(LPCWSTR path) override {
    const std::vector<BYTE> file = FileBytes(CString(path).ToUtf8());
    std::remove(CString(path).ToUtf8().c_str());
    return Page(file.size() > 14 ? DibRows(file.data() + 14, file.size() - 14) : Rows {});
  }
  void Buffer_OnStop() override { ++m_record->stops; }
  void Native_OnStop() override { ++m_record->stops; }
  void File_OnStop() override { ++m_record->stops; }
  void Buffer_OnCancel() override { ++m_record->cancels; }
  void Native_OnCancel() override { ++m_record->cancels; }
  void File_OnCancel() override { ++m_record->cancels; }

  void SetFolder(const std::string& folder) { m_folder = folder; }

private:
  int Page(Rows rows) {
    {
      std::lock_guard<std::mutex> hold(m_record->lock);
      m_record->pages.push_back(std::move(rows));
    }
    const int number = ++m_record->data;
    if (afterPage) afterPage(number);
    return 0;
  }

  std::shared_ptr<Record> m_record;
  std::string m_folder { "/tmp" };
};

struct HeardErrors : IVSErrorObserver {
  std::mutex lock;
  std::vector<TW_UINT16> conditions;
  void OnTwainError(TW_UINT32, TW_UINT16, TW_UINT16, TW_UINT16, TW_UINT16 condition) override {
    std::lock_guard<std::mutex> hold(lock);
    conditions.push_back(condition);
  }
};

const int kStyles[] = {CQVVirtualScanner::kStyleBuffer, CQVVirtualScanner::kStyleNative,
                       CQVVirtualScanner::kStyleFile};

// The source manager built here lives in the program folder, not beside the tests.
class ScannerPages : public ::testing::Test {
protected:
  void SetUp() override { CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_APP_DIR)); }
  void TearDown() override { CQVScannerController::SetManagerFolder(CString()); }
};

// The feeder's ten pages, each small and slowed down by the device, so that a batch is still
// running when it is stopped or torn down.
const std::vector<std::string> kFeeder = {"scan-source \"Automatic Document Feeder\"", "read-delay true",
                                          "read-delay-duration 5000"};

// Waits, on the scan thread, until the test's stop request is queued behind the page just handed
// over, so that the stop arrives at a known point of the batch.
void AwaitStopRequest() {
  MSG queued {};
  WaitUntil([&] { return PeekMessageW(&queued, nullptr, WM_SCAN_STOP, WM_SCAN_STOP, PM_NOREMOVE) != 0; }, 5000);
}

TEST_F(ScannerPages, WholePagesInEveryStyleMatchScanimage) {
  // A4 at 150 dpi; the device's page area is made large enough for it.
  const std::vector<std::string> page = {"geometry_max 297.0", "resolution 150", "br_x 210.0", "br_y 297.0",
                                         "test-picture \"Color pattern\""};
  const struct {
    const char* what;
    std::vector<std::string> settings;
    int depth;
  } cases[] = {
      {"grey", {"mode Gray", "depth 8"}, 8},
      {"16-bit grey", {"mode Gray", "depth 16"}, 16},
      {"colour", {"mode Color", "depth 8"}, 8},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settings = page;
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    SaneTestDevice device(settings);
    const Rows reference = ReferenceRows(device.ReferenceScan(), c.depth);
    ASSERT_GE(reference.size(), 1240u * 1753u) << c.what;
    PageScanner scanner;
    scanner.SetFolder(device.Folder());
    for (int style : kStyles) {
      const int before = scanner.Seen().stops;
      ASSERT_TRUE(scanner.Start(style, 1)) << c.what << ", style " << style;
      ASSERT_TRUE(WaitUntil([&] { return scanner.Seen().stops > before; })) << c.what << ", style " << style;
      // The last page's hook ends the batch before the source is disabled: the next start waits for it.
      ASSERT_TRUE(WaitUntil([&] { return scanner.GetState() == kScannerSourceOpen; })) << c.what << ", style " << style;
      std::lock_guard<std::mutex> hold(scanner.Seen().lock);
      ASSERT_EQ(scanner.Seen().pages.size(), static_cast<size_t>(before + 1));
      EXPECT_TRUE(scanner.Seen().pages.back() == reference)
          << c.what << ", style " << style << ": " << scanner.Seen().pages.back().size() << " bytes against "
          << reference.size();
      if (style == CQVVirtualScanner::kStyleBuffer && c.depth == 16) {
        // The buffer itself keeps the 16 bits, in the machine's byte order.
        std::vector<unsigned char> swapped = device.ReferenceScan();
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        EXPECT_TRUE(scanner.Seen().lastRaw == swapped) << c.what;
      }
    }
    EXPECT_EQ(scanner.Seen().cancels, 0) << c.what;
  }
}

TEST_F(ScannerPages, StopEndsTheFeederBatchAfterThePageUnderWay) {
  SaneTestDevice device(kFeeder);
  enum Caller { kNoWait, kWait, kHookWaits };
  for (int style : kStyles) {
    for (Caller caller : {kNoWait, kWait, kHookWaits}) {
      PageScanner scanner;
      scanner.SetFolder(device.Folder());
      TWEvent second;
      scanner.afterPage = [&](int page) {
        if (page != 2) return;
        if (caller == kHookWaits) {
          // On the scan thread a waiting stop would wait for itself; it answers at once instead.
          EXPECT_TRUE(scanner.Stop(TRUE));
          return;
        }
        second.Set();
        AwaitStopRequest();
      };
      ASSERT_TRUE(scanner.Start(style, -1)) << style;
      if (caller != kHookWaits) {
        ASSERT_TRUE(second.WaitFor(std::chrono::seconds(20))) << style;
        EXPECT_TRUE(scanner.Stop(caller == kWait)) << style << ", " << caller;
      }
      if (caller == kWait) {
        EXPECT_EQ(scanner.Seen().stops, 1) << style;  // the batch has ended when it answers
      }
      ASSERT_TRUE(WaitUntil([&] { return scanner.Seen().stops > 0; })) << style;
      // The page the feeder had taken in when the stop came is still delivered; no further one.
      EXPECT_EQ(scanner.Seen().data, 3) << style << ", " << caller;
      EXPECT_TRUE(WaitUntil([&] { return scanner.GetState() == kScannerSourceOpen; })) << style;
      EXPECT_EQ(scanner.Seen().stops, 1) << style;
      EXPECT_EQ(scanner.Seen().cancels, 0) << style;
      // The next batch is not stopped by the stop of the last one.
      scanner.afterPage = nullptr;
      const int before = scanner.Seen().data;
      ASSERT_TRUE(scanner.Start(style, 2)) << style;
      ASSERT_TRUE(WaitUntil([&] { return scanner.Seen().stops > 1; })) << style;
      EXPECT_EQ(scanner.Seen().data, before + 2) << style;
    }
  }
}

// Start() answers once the source is enabled, not once its first page is read: with the device
// slowed to about two seconds a page, the caller is free again long before the page comes, and a
// stop given then lets at most that page through.
TEST_F(ScannerPages, StartAnswersBeforeTheFirstPageAndAStopThenLetsAtMostThatPageThrough) {
  SaneTestDevice device({"scan-source \"Automatic Document Feeder\"", "mode Gray", "resolution 100", "br_x 200.0",
                         "br_y 200.0", "read-delay true", "read-delay-duration 200000"});
  for (int style : kStyles) {
    PageScanner scanner;
    scanner.SetFolder(device.Folder());
    // The source is opened first, so that what is timed is the start alone.
    ASSERT_TRUE(scanner.OpenSourceManager()) << style;
    ASSERT_TRUE(scanner.OpenScanner()) << style;
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(scanner.Start(style, -1)) << style;
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(answered, 0.5) << style;
    EXPECT_EQ(scanner.Seen().data, 0) << style << ": a page came within " << answered << " s";
    EXPECT_TRUE(scanner.IsScanning()) << style;
    EXPECT_TRUE(scanner.Stop(TRUE)) << style;
    // The batch has ended when the stop answers: by its stop hook after the one page, or by its
    // cancel hook when the page is dropped.
    EXPECT_EQ(scanner.Seen().stops + scanner.Seen().cancels, 1) << style;
    EXPECT_LE(scanner.Seen().data, 1) << style;
    EXPECT_EQ(scanner.Seen().stops, scanner.Seen().data) << style;
    EXPECT_EQ(scanner.GetState(), kScannerSourceOpen) << style;
    const int pages = scanner.Seen().data;
    Sleep(2500);  // longer than a page takes
    EXPECT_EQ(scanner.Seen().data, pages) << style;
  }
}

// Tearing a running batch down stops it on the scan thread first: the stop hook runs once, and
// nothing is called after the unload or the delete has returned.
TEST_F(ScannerPages, UnloadingOrDeletingDuringABatchEndsItFirst) {
  SaneTestDevice device(kFeeder);
  for (int round = 0; round < 50; ++round) {
    const int style = kStyles[round % 3];
    auto record = std::make_shared<Record>();
    auto* scanner = new PageScanner(record);
    scanner->SetFolder(device.Folder());
    ASSERT_TRUE(scanner->Start(style, -1)) << round;
    ASSERT_TRUE(WaitUntil([&] { return record->data > 0; })) << round;
    if (round % 2) {
      EXPECT_TRUE(scanner->UnloadSourceManager()) << round;
      EXPECT_EQ(scanner->GetState(), kScannerPreSession) << round;
      delete scanner;
    } else {
      delete scanner;
    }
    const int pages = record->data;
    EXPECT_EQ(record->stops, 1) << round;
    EXPECT_EQ(record->cancels, 0) << round;
    EXPECT_GE(pages, 1) << round;
    EXPECT_LE(pages, 10) << round;
    Sleep(20);
    EXPECT_EQ(record->data, pages) << round;
  }
}

TEST_F(ScannerPages, AnEmptyFeederEndsTheStartWithTheCancelHookAndTheReason) {
  SaneTestDevice device({"scan-source \"Automatic Document Feeder\""});
  for (int style : kStyles) {
    PageScanner scanner;
    scanner.SetFolder(device.Folder());
    HeardErrors heard;
    ASSERT_TRUE(scanner.SetErrorObserver(&heard));
    // The device's feeder holds ten pages; taken as ten pages asked for, the next start finds it empty.
    ASSERT_TRUE(scanner.Start(style, 10)) << style;
    ASSERT_TRUE(WaitUntil([&] { return scanner.Seen().stops > 0; })) << style;
    EXPECT_EQ(scanner.Seen().data, 10) << style;

    ASSERT_TRUE(scanner.Start(style, -1)) << style;
    ASSERT_TRUE(WaitUntil([&] { return scanner.Seen().cancels > 0; })) << style;
    EXPECT_TRUE(WaitUntil([&] { return scanner.GetState() == kScannerSourceOpen; })) << style;
    EXPECT_EQ(scanner.Seen().data, 10) << style;
    EXPECT_EQ(scanner.Seen().stops, 1) << style;
    EXPECT_EQ(scanner.Seen().cancels, 1) << style;
    std::lock_guard<std::mutex> hold(heard.lock);
    // (The source offers no extended image information; the observer hears of those refusals too.)
    ASSERT_FALSE(heard.conditions.empty()) << style;
    EXPECT_EQ(heard.conditions.back(), TWCC_NOMEDIA) << style;
    EXPECT_EQ(std::count(heard.conditions.begin(), heard.conditions.end(), TWCC_NOMEDIA), 1) << style;
    // A waiting stop finds nothing running and answers at once.
    EXPECT_FALSE(scanner.Stop(TRUE));
  }
}

TEST_F(ScannerPages, TwoScannersWorkOneAfterTheOtherAndSideBySide) {
  SaneTestDevice device({"mode Color", "test-picture \"Color pattern\"", "read-delay true",
                         "read-delay-duration 5000"});
  const Rows reference = device.ReferenceScan("test:0");
  ASSERT_TRUE(reference == device.ReferenceScan("test:1"));
  PageScanner first, second;
  ASSERT_TRUE(first.SetCurrentScanner(u"test:0"));
  ASSERT_TRUE(second.SetCurrentScanner(u"test:1"));

  auto scanned = [&reference](PageScanner& scanner, int stops) {
    if (!WaitUntil([&] { return scanner.Seen().stops == stops; })) return false;
    std::lock_guard<std::mutex> hold(scanner.Seen().lock);
    return scanner.Seen().pages.size() == static_cast<size_t>(stops) && scanner.Seen().pages.back() == reference;
  };
  ASSERT_TRUE(first.Start(CQVVirtualScanner::kStyleBuffer, 1));
  EXPECT_TRUE(scanned(first, 1));
  ASSERT_TRUE(second.Start(CQVVirtualScanner::kStyleNative, 1));
  EXPECT_TRUE(scanned(second, 1));

  ASSERT_TRUE(first.Start(CQVVirtualScanner::kStyleNative, 1));
  ASSERT_TRUE(second.Start(CQVVirtualScanner::kStyleBuffer, 1));
  EXPECT_TRUE(scanned(first, 2));
  EXPECT_TRUE(scanned(second, 2));

  // A device is open in one scanner at a time: the second is refused it until the first lets go.
  ASSERT_TRUE(second.CloseScanner());
  ASSERT_TRUE(second.SetCurrentScanner(u"test:0"));
  EXPECT_FALSE(second.Start(CQVVirtualScanner::kStyleBuffer, 1));
  EXPECT_EQ(second.Seen().cancels, 1);
  ASSERT_TRUE(first.CloseScanner());
  ASSERT_TRUE(second.Start(CQVVirtualScanner::kStyleBuffer, 1));
  EXPECT_TRUE(scanned(second, 3));
  EXPECT_EQ(first.Seen().cancels, 0);
}

}  // namespace
