// The scan thread and its window: requests posted from another thread, images delivered to the
// stored callbacks on the scan thread, stops, quitting, and the bounds the window puts on the
// strips a source hands it.
#include "SaneTestDevice.h"

#include "devices/scanner/ScanThread.h"

#include "platform/core/sysinfo.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Delivery {
  std::mutex lock;
  std::vector<std::vector<BYTE>> pages;
  std::vector<DWORD> threads;
  int ends { 0 };
  int cancels { 0 };
};

int CollectBuffer(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes, void* data, ULONG length, BOOL last, BOOL end,
                  void* object) {
  auto* delivery = static_cast<Delivery*>(object);
  std::lock_guard<std::mutex> hold(delivery->lock);
  delivery->threads.push_back(GetCurrentThreadId());
  if (end) {
    (last ? delivery->ends : delivery->cancels)++;
    return 0;
  }
  const auto* bytes = static_cast<const BYTE*>(data);
  delivery->pages.emplace_back(bytes, bytes + length);
  delete record;
  QVFreeExtImageInfo(attributes);
  std::free(data);
  return 0;
}

// A scan thread that is started, and quit and joined when the test ends.
class RunningScanThread {
public:
  RunningScanThread() {
    m_thread.reset(static_cast<ScanThread*>(RUNTIME_CLASS(ScanThread)->CreateObject()));
    m_thread->SetManagerFolder(CString::FromUtf8(QV_APP_DIR));
    if (!m_thread->Begin()) return;
    for (int i = 0; i < 100 && !m_thread->GetWindow(); ++i) Sleep(50);
  }
  ~RunningScanThread() { Quit(); }
  DWORD Quit() {
    DWORD code = 0;
    if (m_thread && m_thread->m_hThread && !m_quit) {
      m_quit = true;
      PostThreadMessageW(m_thread->m_nThreadID, WM_SCAN_QUIT, 0, 0);
      WaitForSingleObject(m_thread->m_hThread, INFINITE);
      GetExitCodeThread(m_thread->m_hThread, &code);
    }
    return code;
  }
  TWWnd* Window() const { return m_thread->GetWindow(); }
  DWORD Id() const { return m_thread->m_nThreadID; }

private:
  std::unique_ptr<ScanThread> m_thread;
  bool m_quit { false };
};

TEST(ScanThread, StartRequestScansOnTheScanThreadAndEndsTheBatch) {
  SaneTestDevice device({"mode Color", "test-picture \"Color pattern\""});
  const std::vector<unsigned char> reference = device.ReferenceScan();
  RunningScanThread thread;
  TWWnd* window = thread.Window();
  ASSERT_NE(window, nullptr);
  Delivery delivery;
  window->SetBufferCallback(&CollectBuffer, &delivery);
  window->Started().Reset();
  window->Stopped().Reset();
  ASSERT_TRUE(PostThreadMessageW(thread.Id(), WM_SCAN_REQUEST, 0,
                                 reinterpret_cast<LPARAM>(new ScanRequest {-1, TWEngine::kMemory, window})));
  window->Started().Wait();
  EXPECT_EQ(window->GetStartResult(), 1);
  window->Stopped().Wait();
  EXPECT_EQ(window->GetState(), 4);
  std::lock_guard<std::mutex> hold(delivery.lock);
  ASSERT_EQ(delivery.pages.size(), 1u);
  EXPECT_TRUE(delivery.pages[0] == reference);
  EXPECT_EQ(delivery.ends, 1);
  EXPECT_EQ(delivery.cancels, 0);
  for (DWORD id : delivery.threads) EXPECT_EQ(id, thread.Id());
}

TEST(ScanThread, StopWithNothingRunningAnswersAtOnce) {
  SaneTestDevice device;
  RunningScanThread thread;
  TWWnd* window = thread.Window();
  ASSERT_NE(window, nullptr);
  window->Stopped().Reset();
  ASSERT_TRUE(PostThreadMessageW(thread.Id(), WM_SCAN_STOP, 0, reinterpret_cast<LPARAM>(window)));
  window->Stopped().Wait();
  EXPECT_EQ(window->GetStopResult(), 0);
}

TEST(ScanThread, QuitEndsTheThreadWithExitCodeOne) {
  SaneTestDevice device;
  RunningScanThread thread;
  ASSERT_NE(thread.Window(), nullptr);
  // A device change is swallowed, not served.
  PostThreadMessageW(thread.Id(), 0x0219, 0, 0);
  EXPECT_EQ(thread.Quit(), 1u);
}

// The stop is handled on the thread whose queue holds the start; here that is the test's own.
TEST(ScanWindow, StopRemovesAQueuedStartAndAnswersItsCaller) {
  TWWnd window(u"/nonexistent");
  window.Started().Reset();
  MSG none {};
  PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_SCAN_REQUEST, 0,
                                 reinterpret_cast<LPARAM>(new ScanRequest {1, TWEngine::kMemory, &window})));
  MSG stop {nullptr, WM_SCAN_STOP, 0, 0, 0, {}};
  EXPECT_TRUE(window.PreTranslateMessage(&stop));
  EXPECT_TRUE(window.Started().IsSet());
  EXPECT_EQ(window.GetStartResult(), 0);
  MSG left {};
  EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_SCAN_REQUEST, WM_SCAN_REQUEST, PM_NOREMOVE));
  // With no start queued the stop goes on to be served.
  EXPECT_FALSE(window.PreTranslateMessage(&stop));
}

// A window whose strip hook is reachable, to hand it strips as a source would.
class StripWindow : public TWWnd {
public:
  StripWindow() : TWWnd(u"/nonexistent") {}
  BOOL Begin(const TW_IMAGEINFO& info) { return OnImageInfo(info); }
  BOOL Strip(int row, TW_UINT32 bytesPerRow, TW_UINT32 rows, std::vector<BYTE>& data, TW_UINT32 written) {
    TW_IMAGEMEMXFER xfer {};
    xfer.BytesPerRow = bytesPerRow;
    xfer.Rows = rows;
    xfer.BytesWritten = written;
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(data.size()), data.data()};
    return OnMemoryBuffer(row, &xfer);
  }
};

TEST(ScanWindow, StripsThatDoNotFitTheImageFailTheTransfer) {
  TW_IMAGEINFO info {};
  info.ImageWidth = 8;
  info.ImageLength = 4;
  info.BitsPerPixel = 8;
  std::vector<BYTE> strip(64, 0xAB);
  const struct {
    const char* what;
    int row;
    TW_UINT32 bytesPerRow, rows, written;
    BOOL ok;
  } cases[] = {
      {"whole image in one strip", 0, 8, 4, 32, TRUE},
      {"more bytes than the image holds", 2, 8, 2, 32, FALSE},
      {"more bytes than the strip's memory", 0, 8, 4, 65, FALSE},
      {"row past the image", 4, 8, 1, 8, FALSE},
      {"negative row", -1, 8, 1, 8, FALSE},
      {"rows of no bytes", 0, 0, 1, 0, FALSE},
  };
  for (const auto& c : cases) {
    StripWindow window;
    ASSERT_TRUE(window.Begin(info));
    EXPECT_EQ(window.Strip(c.row, c.bytesPerRow, c.rows, strip, c.written), c.ok) << c.what;
  }
  // A strip whose row length changes mid-image does not fit either.
  StripWindow window;
  ASSERT_TRUE(window.Begin(info));
  EXPECT_TRUE(window.Strip(0, 8, 1, strip, 8));
  EXPECT_FALSE(window.Strip(1, 16, 1, strip, 16));
}

}  // namespace
