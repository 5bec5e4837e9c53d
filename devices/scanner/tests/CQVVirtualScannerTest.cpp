// The virtual scanner: its controller and scan thread driven against SANE's test backend, the
// data callbacks that turn the thread's images into event hooks, and the locale tag table.
#include "SaneTestDevice.h"

#include "devices/scanner/CQVVirtualScanner.h"

#include "platform/core/globalmem.h"
#include "platform/core/thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// A class the callbacks must refuse.
class NotAScanner : public CObject {
  DECLARE_DYNAMIC(NotAScanner)
};
IMPLEMENT_DYNAMIC(NotAScanner, CObject)

namespace {

// Records every hook call as a word, with the thread it ran on.
class RecordingScanner : public CQVVirtualScanner {
public:
  int Buffer_OnStart() override { return Note("buffer-start"); }
  int Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    const auto* bytes = static_cast<const BYTE*>(data);
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_pages.emplace_back(bytes, bytes + length);
      m_widths.push_back(info && info->GetImageInfo() ? info->GetImageInfo()->ImageWidth : -1);
    }
    std::free(data);
    delete info;
    return Note("buffer-data");
  }
  void Buffer_OnCancel() override { Note("buffer-cancel"); }
  void Buffer_OnStop() override { Note("buffer-stop"); }
  int Native_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    if (dib) GlobalFree(static_cast<HGLOBAL>(dib));
    delete info;
    return Note("native-data");
  }
  void Native_OnCancel() override { Note("native-cancel"); }
  void Native_OnStop() override { Note("native-stop"); }
  int File_OnCreateFile(int& format, CString& path) override {
    format = 4;
    path = u"/tmp/page.tif";
    return Note("file-create");
  }
  int File_OnData(LPCWSTR path) override { return Note(path ? "file-data" : "file-data-null"); }
  void File_OnCancel() override { Note("file-cancel"); }
  void File_OnStop() override { Note("file-stop"); }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threads;
  }
  std::vector<std::vector<BYTE>> Pages() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pages;
  }
  std::vector<long> Widths() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_widths;
  }

private:
  int Note(const std::string& call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(call);
    m_threads.push_back(GetCurrentThreadId());
    return 0;
  }

  std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::vector<DWORD> m_threads;
  std::vector<std::vector<BYTE>> m_pages;
  std::vector<long> m_widths;
};

using Calls = std::vector<std::string>;

// The source manager built here lives in the program folder, not beside the tests.
class VirtualScanner : public ::testing::Test {
protected:
  void SetUp() override { CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_APP_DIR)); }
  void TearDown() override { CQVScannerController::SetManagerFolder(CString()); }
};

TEST(VirtualScannerCallbacks, RouteEachEventToItsHook) {
  RecordingScanner scanner;
  void* self = &scanner;
  auto* record = new TW_IMAGEINFO {};
  record->ImageWidth = 17;
  void* data = std::malloc(4);
  EXPECT_EQ(CQVVirtualScanner::OnScannerDataCallback(record, nullptr, data, 4, FALSE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnScannerDataCallback(nullptr, nullptr, nullptr, 0, FALSE, TRUE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnScannerDataCallback(nullptr, nullptr, nullptr, 0, TRUE, TRUE, self), 0);
  EXPECT_EQ(scanner.Widths(), std::vector<long> {17});

  EXPECT_EQ(CQVVirtualScanner::OnNativeDataCallback(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr, FALSE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnNativeDataCallback(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr, TRUE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnNativeDataCallback(nullptr, nullptr, TRUE, TRUE, self), 0);
  // The user-interface hooks fall back on the native ones.
  EXPECT_EQ(CQVVirtualScanner::OnUIDataCallback(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr, TRUE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnUIDataCallback(nullptr, nullptr, TRUE, TRUE, self), 0);

  int format = 0;
  CString path;
  EXPECT_EQ(CQVVirtualScanner::OnCreateFileCallback(format, path, self), 0);
  EXPECT_EQ(format, 4);
  EXPECT_EQ(path, u"/tmp/page.tif");
  EXPECT_EQ(CQVVirtualScanner::OnFileDataCallback(u"/tmp/page.tif", FALSE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnFileDataCallback(u"/tmp/page.tif", TRUE, FALSE, self), 0);
  EXPECT_EQ(CQVVirtualScanner::OnFileDataCallback(nullptr, TRUE, TRUE, self), 0);

  EXPECT_EQ(scanner.Calls(), (Calls {"buffer-data", "buffer-cancel", "buffer-stop", "native-data", "native-data",
                                     "native-stop", "native-cancel", "native-data", "native-stop", "native-cancel",
                                     "file-create", "file-data", "file-data", "file-stop", "file-cancel"}));
}

// Run under a leak checker, this also shows that what the callbacks were handed is freed.
TEST(VirtualScannerCallbacks, AnObjectOfAnotherClassAnswersMinusOne) {
  NotAScanner other;
  void* object = &other;
  EXPECT_EQ(CQVVirtualScanner::OnScannerDataCallback(new TW_IMAGEINFO {}, nullptr, std::malloc(4), 4, FALSE, FALSE,
                                                     object),
            -1);
  EXPECT_EQ(CQVVirtualScanner::OnNativeDataCallback(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr, TRUE, FALSE, object), -1);
  EXPECT_EQ(CQVVirtualScanner::OnUIDataCallback(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr, TRUE, FALSE, object), -1);
  int format = 0;
  CString path;
  EXPECT_EQ(CQVVirtualScanner::OnCreateFileCallback(format, path, object), -1);
  EXPECT_EQ(CQVVirtualScanner::OnFileDataCallback(u"/tmp/x", TRUE, FALSE, object), -1);
  EXPECT_EQ(CQVVirtualScanner::OnScannerDataCallback(nullptr, nullptr, nullptr, 0, TRUE, TRUE, nullptr), -1);
}

TEST(VirtualScannerLanguage, LocaleTagsSelectTheirLanguageCode) {
  const struct {
    const char16_t* tag;
    UINT code;
  } cases[] = {
      {u"EN-US", 0}, {u"FR-MC", 1}, {u"IT-CH", 2}, {u"DE-CH", 3}, {u"PT-PT", 4},  {u"NL-BE", 5}, {u"ES-VE", 6},
      {u"ZH-SG", 7}, {u"ZH-TW", 8}, {u"JA", 9},    {u"KO", 10},   {u"RU-MO", 11}, {u"CS", 12},   {u"TR", 13},
      // Any case, and the first row of the language for a tag not in the table.
      {u"de-de", 3}, {u"fr-ca", 1}, {u"DE", 3}, {u"de-be", 3}, {u"zh", 7}, {u"zh-hk", 8}, {u"pt", 4},
      {u"en-gb", 0}, {u"xx-yy", 0}, {u"-DE", 0}, {u"", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CQVScannerController::LanguageCodeOfTag(CString(c.tag)), c.code) << CString(c.tag).ToUtf8();
}

TEST_F(VirtualScanner, OpensAndClosesTheSourceStepByStep) {
  SaneTestDevice device;
  RecordingScanner scanner;
  EXPECT_EQ(scanner.GetState(), kScannerPreSession);
  EXPECT_FALSE(scanner.OpenScanner());  // the source manager is not open yet
  EXPECT_TRUE(scanner.OpenSourceManager());
  EXPECT_EQ(scanner.GetState(), kScannerManagerOpen);
  EXPECT_TRUE(scanner.OpenScanner());
  EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);
  EXPECT_FALSE(scanner.IsScanning());

  EXPECT_TRUE(scanner.SetCurrentLanguage(u"FR-CA"));
  EXPECT_EQ(scanner.GetCurLangID(), 1u);
  EXPECT_EQ(scanner.GetState(), kScannerManagerLoaded);  // a language change drops to state 2

  EXPECT_TRUE(scanner.OpenSourceManager());
  EXPECT_TRUE(scanner.OpenScanner());
  EXPECT_TRUE(scanner.CloseScanner());
  EXPECT_EQ(scanner.GetState(), kScannerManagerOpen);
  EXPECT_TRUE(scanner.CloseSourceManager());
  EXPECT_EQ(scanner.GetState(), kScannerManagerLoaded);
  EXPECT_TRUE(scanner.UnloadSourceManager());
  // The next call starts a new scan thread, with nothing loaded.
  EXPECT_EQ(scanner.GetState(), kScannerPreSession);

  CString name;
  EXPECT_TRUE(scanner.SetCurrentScanner(u"no such scanner"));
  EXPECT_TRUE(scanner.GetCurrentScanner(name));
  EXPECT_EQ(name, u"no such scanner");
  EXPECT_TRUE(scanner.OpenSourceManager());
  EXPECT_FALSE(scanner.OpenScanner());
}

TEST_F(VirtualScanner, NamedAndSelectedSources) {
  SaneTestDevice device;
  RecordingScanner scanner;
  EXPECT_EQ(scanner.GetDefaultSourceName(), u"test:0");
  ASSERT_TRUE(scanner.SetCurrentScanner(u"test:1"));
  ASSERT_TRUE(scanner.OpenSourceManager());
  EXPECT_TRUE(scanner.OpenScanner());
  // Without an application to show it in, the source manager's selection dialog cannot come up;
  // the selection answers no source, as after a cancel: the current scanner stays and the engine
  // is back at state 2.
  CString name = u"left over";
  EXPECT_FALSE(scanner.SelectScanner(name, nullptr));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(scanner.GetState(), kScannerManagerLoaded);
  CString current;
  ASSERT_TRUE(scanner.GetCurrentScanner(current));
  EXPECT_EQ(current, u"test:1");
}

TEST_F(VirtualScanner, BufferedScanDeliversThePageOnTheScanThread) {
  SaneTestDevice device({"mode Color", "test-picture \"Color pattern\""});
  const std::vector<unsigned char> reference = device.ReferenceScan();
  RecordingScanner scanner;
  ASSERT_TRUE(scanner.Start(CQVVirtualScanner::kStyleBuffer, -1));
  EXPECT_EQ(scanner.GetStartMode(), CQVVirtualScanner::kStyleBuffer);
  // With the batch over, a waiting stop finds nothing running.
  for (int i = 0; i < 200 && scanner.Calls().size() < 3; ++i) Sleep(25);
  EXPECT_FALSE(scanner.Stop(TRUE));
  EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);

  const Calls calls = scanner.Calls();
  ASSERT_EQ(calls.size(), 3u);
  const std::vector<DWORD> threads = scanner.Threads();
  // The start hook runs on the caller's thread, the rest on the scan thread.
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == "buffer-start")
      EXPECT_EQ(threads[i], GetCurrentThreadId());
    else
      EXPECT_NE(threads[i], GetCurrentThreadId()) << calls[i];
  }
  // The start hook agrees before the source is enabled, so it comes first.
  EXPECT_EQ(calls, (Calls {"buffer-start", "buffer-data", "buffer-stop"}));
  ASSERT_EQ(scanner.Pages().size(), 1u);
  EXPECT_TRUE(scanner.Pages()[0] == reference);
}

TEST_F(VirtualScanner, StartWithAnUnknownStyleAnswersFalse) {
  SaneTestDevice device;
  RecordingScanner scanner;
  for (int style : {0, 4, -1}) {
    EXPECT_FALSE(scanner.Start(style, 1)) << style;
    EXPECT_EQ(scanner.GetStartMode(), 0);
  }
  EXPECT_EQ(scanner.GetState(), kScannerPreSession);
  EXPECT_TRUE(scanner.Calls().empty());
}

}  // namespace
