// The virtual scanner against the source manager built here, through the dialogs a user sees: the
// selection dialog, the source's settings dialog and the source's own acquisition interface, with
// SANE's test device behind them. Pages must be those scanimage gives with the same options.
#include "SaneTestDevice.h"
#include "SourceDialogDriver.h"

#include "devices/scanner/CQVVirtualScanner.h"

#include "platform/core/globalmem.h"
#include "platform/core/thread.h"
#include "platform/gdi/gditypes.h"
#include "platform/twain/dialogids.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

using Page = std::vector<unsigned char>;

// The rows of a packed DIB of 8 or 24 bits as scanimage writes them: top row first, no padding,
// RGB order. Empty for any other kind of bitmap.
Page RowsOf(HGLOBAL dib) {
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  if (!bytes) return {};
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  Page rows;
  const int bits = header.biBitCount;
  if ((bits == 8 || bits == 24) && header.biWidth > 0 && header.biHeight != 0) {
    const int height = std::abs(header.biHeight);
    const size_t stride = ((static_cast<size_t>(header.biWidth) * bits + 31) / 32) * 4;
    const size_t palette = bits == 8 ? (header.biClrUsed ? header.biClrUsed : 256) * sizeof(RGBQUAD) : 0;
    const BYTE* pixels = bytes + header.biSize + palette;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = pixels + stride * static_cast<size_t>(header.biHeight > 0 ? height - 1 - y : y);
      for (int x = 0; x < header.biWidth; ++x) {
        if (bits == 8) {
          rows.push_back(row[x]);
        } else {
          const BYTE* pixel = row + 3 * x;
          rows.insert(rows.end(), {pixel[2], pixel[1], pixel[0]});
        }
      }
    }
  }
  GlobalUnlock(dib);
  return rows;
}

// Keeps the pages of both transfer styles and the threads the data hooks ran on.
class PageScanner : public CQVVirtualScanner {
public:
  int Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    Keep(Page(bytes, bytes + length));
    std::free(data);
    delete info;
    return 0;
  }
  void Buffer_OnStop() override { m_done.set_value(); }
  int UI_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    Keep(RowsOf(static_cast<HGLOBAL>(dib)));
    GlobalFree(static_cast<HGLOBAL>(dib));
    delete info;
    return 0;
  }

  // Starts a buffered scan of one page and answers the pages once the batch is over.
  std::vector<Page> ScanBuffered() {
    m_done = {};
    m_pages.clear();
    if (!Start(kStyleBuffer, 1)) return {};
    if (m_done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {};
    Stop(TRUE);
    return Pages();
  }
  std::vector<Page> Pages() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pages;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threads;
  }

private:
  void Keep(Page page) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pages.push_back(std::move(page));
    m_threads.push_back(GetCurrentThreadId());
  }

  std::mutex m_lock;
  std::vector<Page> m_pages;
  std::vector<DWORD> m_threads;
  std::promise<void> m_done;
};

// Destroys the caller's window while the first page is handed over.
class CallerDestroyingScanner : public PageScanner {
public:
  HWND caller {};
  int UI_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override {
    const int answer = PageScanner::UI_OnData(dib, info);
    if (caller) DestroyWindow(std::exchange(caller, HWND {}));
    return answer;
  }
};

const std::vector<std::string> kPicture {"test-picture \"Color pattern\""};

// The page scanimage gives with the test picture and these options.
Page Reference(const std::vector<std::string>& options, const std::string& device = "test:0") {
  std::vector<std::string> all = kPicture;
  all.insert(all.end(), options.begin(), options.end());
  return SaneTestDevice(all).ReferenceScan(device);
}

// Enters the values and presses OK once the settings dialog shows; or Cancel, after entering
// them, when `ok` is false.
void WhenSettingsShow(std::vector<Entry> entries, bool ok) {
  WhenDialogShows([=](HWND dialog) {
    for (const Entry& e : entries) Enter(dialog, e);
    ClickControl(GetDlgItem(dialog, ok ? IDOK : IDCANCEL));
  });
}

// The source manager built here lives in the program folder.
class ScannerDialogs : public ::testing::Test {
protected:
  void SetUp() override { CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_APP_DIR)); }
  void TearDown() override { CQVScannerController::SetManagerFolder(CString()); }
};

TEST_F(ScannerDialogs, SelectionMakesThePickedSourceCurrentAndCancelKeepsIt) {
  SaneTestDevice device(kPicture);
  PageScanner scanner;
  const struct {
    const char* what;
    int pick;  // -1: Cancel
    BOOL answer;
    const char16_t* name;
    const char16_t* currentAfter;
  } cases[] = {
      {"the second device picked", 1, TRUE, u"test:1", u"test:1"},
      {"cancelled", -1, FALSE, u"", u"test:1"},
      {"the first device picked", 0, TRUE, u"test:0", u"test:0"},
  };
  for (const auto& c : cases) {
    bool shown = false;
    WhenDialogShows([&](HWND dialog) {
      shown = true;
      HWND list = GetDlgItem(dialog, IDC_SOURCE_LIST);
      if (c.pick < 0) {
        ClickControl(GetDlgItem(dialog, IDCANCEL));
      } else {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
        ClickControl(GetDlgItem(dialog, IDOK));
      }
    });
    CString name = u"left over";
    EXPECT_EQ(scanner.SelectScanner(name, nullptr), c.answer) << c.what;
    EXPECT_TRUE(shown) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    CString current;
    ASSERT_TRUE(scanner.GetCurrentScanner(current));
    EXPECT_EQ(current, c.currentAfter) << c.what;
    EXPECT_LE(scanner.GetState(), kScannerManagerLoaded) << c.what;

    // The next scan comes from the current scanner.
    const std::vector<Page> pages = scanner.ScanBuffered();
    ASSERT_EQ(pages.size(), 1u) << c.what;
    EXPECT_TRUE(pages[0] == Reference({}, current.ToUtf8())) << c.what;
  }
}

// OK applies what the dialog shows, and the next scan is the page scanimage gives with those
// options; Cancel leaves the device as it was.
TEST_F(ScannerDialogs, SetupTakesTheSettingsOfTheNextScanOnlyWithOk) {
  const struct {
    const char* what;
    std::vector<Entry> entries;
    bool ok;
    int answer;
    std::vector<std::string> options;  // what the next scan must have been made with
  } cases[] = {
      {"colour at 75 dpi", {{IDC_SET_MODE, u"Color"}, {IDC_SET_RESOLUTION, u"75"}}, true, 1, {"mode Color", "resolution 75"}},
      {"bitonal, half as wide", {{IDC_SET_DEPTH, u"1"}, {IDC_SET_RIGHT, u"5"}}, true, 1, {"depth 1", "br_x 5.0"}},
      {"colour, cancelled", {{IDC_SET_MODE, u"Color"}, {IDC_SET_RESOLUTION, u"75"}}, false, 0, {}},
  };
  for (const auto& c : cases) {
    const Page reference = Reference(c.options);
    ASSERT_FALSE(reference.empty()) << c.what;
    SaneTestDevice device(kPicture);
    PageScanner scanner;
    WhenSettingsShow(c.entries, c.ok);
    EXPECT_EQ(scanner.Setup(nullptr), c.answer) << c.what;
    EXPECT_EQ(scanner.GetState(), kScannerSourceOpen) << c.what;
    EXPECT_EQ(ShownDialog(), nullptr) << c.what;
    const std::vector<Page> pages = scanner.ScanBuffered();
    ASSERT_EQ(pages.size(), 1u) << c.what;
    EXPECT_TRUE(pages[0] == reference) << c.what << ": " << pages[0].size() << " bytes against " << reference.size();
  }
}

// A settings block taken from one scanner object sets up another, and puts back settings that
// were changed since it was taken.
TEST_F(ScannerDialogs, SettingsBlockRestoresTheSettingsItWasTakenWith) {
  const std::vector<Entry> colour75 {{IDC_SET_MODE, u"Color"}, {IDC_SET_RESOLUTION, u"75"}};
  const std::vector<Entry> bitonal {{IDC_SET_DEPTH, u"1"}};
  const Page colourPage = Reference({"mode Color", "resolution 75"});
  const Page plainPage = Reference({});
  SaneTestDevice device(kPicture);

  void* block = nullptr;
  int length = 0;
  {
    PageScanner first;
    WhenSettingsShow(colour75, true);
    ASSERT_EQ(first.Setup(nullptr), 1);
    ASSERT_TRUE(first.GetSettings(block, length));
    ASSERT_GT(length, 0);
  }
  {
    PageScanner second;
    ASSERT_TRUE(second.SetSettings(block, length));
    std::vector<Page> pages = second.ScanBuffered();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0] == colourPage) << "another object: " << pages[0].size() << " bytes against " << colourPage.size();
  }
  {
    PageScanner same;
    void* plain = nullptr;
    int plainLength = 0;
    ASSERT_TRUE(same.GetSettings(plain, plainLength));
    WhenSettingsShow(bitonal, true);
    ASSERT_EQ(same.Setup(nullptr), 1);
    // The bytes themselves, not the block, this time.
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(GlobalLock(plain)),
                                     static_cast<const unsigned char*>(GlobalLock(plain)) + plainLength);
    GlobalUnlock(plain);
    GlobalUnlock(plain);
    GlobalFree(plain);
    ASSERT_TRUE(same.SetSettings(bytes.data(), plainLength));
    std::vector<Page> pages = same.ScanBuffered();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0] == plainPage) << "changed since: " << pages[0].size() << " bytes against " << plainPage.size();
  }
  GlobalFree(block);
}

// The source's own interface comes up owned by the caller's window, which stays disabled while it
// is up; each Scan delivers its page to UI_OnData on the caller's thread, Close ends the call.
TEST_F(ScannerDialogs, StartUIScansWithTheSourcesInterfaceUntilClosed) {
  SaneTestDevice device(kPicture);
  const Page colour75 = Reference({"mode Color", "resolution 75"});
  const Page colour100 = Reference({"mode Color", "resolution 100"});
  HWND caller = MakeParentWindow(u"ScannerDialogCaller", DefWindowProcW);
  ASSERT_NE(caller, nullptr);
  PageScanner scanner;
  bool ownedByCaller = false, callerDisabled = false, scanShown = false;
  size_t pagesSeen = 0;
  // One scan per resolution, each once the page before has come in; then Close.
  const char16_t* resolutions[] = {u"75", u"100"};
  WhenDialogShows([&](HWND dialog) {
    ownedByCaller = GetWindow(dialog, GW_OWNER) == caller;
    callerDisabled = !IsWindowEnabled(caller);
    scanShown = Text(GetDlgItem(dialog, IDOK)) == u"&Scan";
    Enter(dialog, {IDC_SET_MODE, u"Color"});
    auto* step = new QTimer;
    QObject::connect(step, &QTimer::timeout, [&, dialog, step] {
      HWND scan = GetDlgItem(dialog, IDOK);
      const size_t pages = scanner.Pages().size();
      const bool gone = !IsWindow(dialog);
      if (!gone && (!IsWindowEnabled(scan) || pages < pagesSeen)) return;
      if (gone || pages == std::size(resolutions)) {
        step->stop();
        step->deleteLater();
        if (!gone) ClickControl(GetDlgItem(dialog, IDCANCEL));
        return;
      }
      Enter(dialog, {IDC_SET_RESOLUTION, resolutions[pages]});
      ++pagesSeen;
      ClickControl(scan);
    });
    step->start(20);
  });
  EXPECT_EQ(scanner.StartUI(CWnd::FromHandle(caller), 7), 7);
  EXPECT_TRUE(ownedByCaller);
  EXPECT_TRUE(callerDisabled);
  EXPECT_TRUE(scanShown);
  EXPECT_TRUE(IsWindowEnabled(caller));
  EXPECT_EQ(ShownDialog(), nullptr);
  EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);
  const std::vector<Page> pages = scanner.Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0] == colour75) << pages[0].size() << " bytes against " << colour75.size();
  EXPECT_TRUE(pages[1] == colour100) << pages[1].size() << " bytes against " << colour100.size();
  for (DWORD thread : scanner.Threads()) EXPECT_EQ(thread, GetCurrentThreadId());
  DestroyWindow(caller);
}

// Destroying the caller's window takes the source's dialog with it. The source hears Close, at once
// or once the batch being scanned is in, so the call ends rather than waiting for a dialog that is
// gone.
TEST_F(ScannerDialogs, DestroyingTheCallersWindowEndsTheSourcesDialog) {
  SaneTestDevice device(kPicture);
  const struct {
    const char* what;
    bool setup;
    const char16_t* scanFrom;  // the scan source picked before Scan is clicked; none: no scan
    size_t pages;
  } cases[] = {
      {"the source's interface", false, nullptr, 0},
      {"the source's interface after a page", false, u"Flatbed", 1},
      {"the source's interface within a batch from the feeder", false, u"Automatic Document Feeder", 10},
      {"the settings dialog", true, nullptr, 0},
  };
  for (const auto& c : cases) {
    HWND caller = MakeParentWindow(u"ScannerDialogDestroyedCaller", DefWindowProcW);
    ASSERT_NE(caller, nullptr) << c.what;
    CallerDestroyingScanner scanner;
    if (c.scanFrom) scanner.caller = caller;
    bool owned = false;
    WhenDialogShows([&](HWND dialog) {
      owned = GetWindow(dialog, GW_OWNER) == caller;
      if (c.scanFrom) {
        Enter(dialog, {IDC_SET_SOURCE, c.scanFrom});
        ClickControl(GetDlgItem(dialog, IDOK));
      } else {
        DestroyWindow(caller);
      }
    });
    if (c.setup)
      EXPECT_EQ(scanner.Setup(CWnd::FromHandle(caller)), 0) << c.what;
    else
      EXPECT_EQ(scanner.StartUI(CWnd::FromHandle(caller), 7), 7) << c.what;
    EXPECT_TRUE(owned) << c.what;
    EXPECT_FALSE(IsWindow(caller)) << c.what;
    EXPECT_EQ(ShownDialog(), nullptr) << c.what;
    EXPECT_EQ(scanner.GetState(), kScannerSourceOpen) << c.what;
    EXPECT_EQ(scanner.Pages().size(), c.pages) << c.what;
  }
}

// Windows belong to the UI thread, so from any other thread no dialog can come up: the calls that
// need one answer at once, and StartUI scans with the source's current settings as if Scan had
// been pressed, on that thread.
TEST_F(ScannerDialogs, WithoutTheUIThreadNoDialogComesUpAndNothingWaitsForOne) {
  SaneTestDevice device(kPicture);
  const Page plain = Reference({});
  PageScanner scanner;
  ASSERT_TRUE(scanner.SetCurrentScanner(u"test:1"));
  struct Answers {
    int setup { 99 };
    BOOL selected { TRUE };
    CString name { u"left over" };
    CString current;
    int startUI { 0 };
    DWORD thread { 0 };
  };
  auto answered = std::async(std::launch::async, [&] {
    Answers a;
    a.thread = GetCurrentThreadId();
    a.setup = scanner.Setup(nullptr);
    a.selected = scanner.SelectScanner(a.name, nullptr);
    scanner.GetCurrentScanner(a.current);
    a.startUI = scanner.StartUI(nullptr, 7);
    return a;
  });
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const Answers a = answered.get();
  EXPECT_EQ(a.setup, -1);
  EXPECT_FALSE(a.selected);
  EXPECT_TRUE(a.name.IsEmpty());
  EXPECT_EQ(a.current, u"test:1");
  EXPECT_EQ(a.startUI, 7);
  EXPECT_EQ(ShownDialog(), nullptr);
  const std::vector<Page> pages = scanner.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0] == plain);
  EXPECT_EQ(scanner.Threads(), std::vector<DWORD> {a.thread});
  EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);
}

class ScannerDialogsOnX11 : public ScannerDialogs {};

// On a real display the source's interface is the window on top, over the middle of the caller's
// window, which it leaves disabled; the screen's picture is kept with the test artefacts.
TEST_F(ScannerDialogsOnX11, SourcesInterfaceShowsOverTheMiddleOfTheDisabledCaller) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  SaneTestDevice device(kPicture);
  HWND caller = MakeParentWindow(u"ScannerDialogCallerOnX11", DefWindowProcW);
  ASSERT_NE(caller, nullptr);
  MoveWindow(caller, 100, 80, 760, 600, TRUE);
  Pump(200);
  PageScanner scanner;
  RECT callerRect {}, dialogRect {};
  QImage screen, dialogPicture;
  bool callerDisabled = false;
  WhenDialogShows([&](HWND dialog) {
    Pump(300);
    callerDisabled = !IsWindowEnabled(caller);
    GetWindowRect(caller, &callerRect);
    GetWindowRect(dialog, &dialogRect);
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    dialogPicture = HostOf(dialog)->grab().toImage();
    screen.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/scanner_source_interface_on_x11.png"));
    ClickControl(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_EQ(scanner.StartUI(CWnd::FromHandle(caller), 1), 1);
  EXPECT_TRUE(callerDisabled);
  EXPECT_TRUE(IsWindowEnabled(caller));
  ASSERT_FALSE(screen.isNull());
  const auto middle = [](long a, long b) { return (a + b) / 2; };
  EXPECT_NEAR(middle(dialogRect.left, dialogRect.right), middle(callerRect.left, callerRect.right), 2);
  EXPECT_NEAR(middle(dialogRect.top, dialogRect.bottom), middle(callerRect.top, callerRect.bottom), 2);
  // What the screen shows where the dialog is, is the dialog, not the caller underneath.
  int differing = 0;
  for (int y = 10; y < dialogPicture.height() - 10; y += 7)
    for (int x = 10; x < dialogPicture.width() - 10; x += 7)
      if (screen.pixel(static_cast<int>(dialogRect.left) + x, static_cast<int>(dialogRect.top) + y) != dialogPicture.pixel(x, y))
        ++differing;
  EXPECT_EQ(differing, 0);
  DestroyWindow(caller);
}

}  // namespace
