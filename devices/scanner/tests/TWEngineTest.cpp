// The TWAIN engine against the source manager of this build and SANE's test backend: state
// bookkeeping, capabilities, the acquisition loop and its three transfers, failures, languages.
// Events are fed by hand (ProcessEvent), as the scan window's message loop would.
#include "SaneTestDevice.h"

#include "devices/scanner/TWEngine.h"

#include "platform/core/globalmem.h"
#include "platform/core/sysinfo.h"
#include "platform/gdi/gditypes.h"
#include "platform/ui/win/winuser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records everything the engine reports: states, error codes, page bytes and file paths, in the
// order they arrive. The tests then compare whole sequences against what they expect.
class RecordingEngine : public TWEngine {
public:
  explicit RecordingEngine(LPCWSTR folder = u"" QV_APP_DIR) : TWEngine(folder) {}
  // Runs on every exit from a test, including an early return from a failed ASSERT. This closes
  // the source and the manager before the next test builds its own engine.
  ~RecordingEngine() override { DropToState(1); }

  std::vector<int> states;
  std::vector<int> errors;
  // Holds one entry per memory transfer that ended well, or one whole native DIB.
  std::vector<std::vector<BYTE>> pages;
  std::vector<std::string> files;
  int failedTransfers { 0 };
  // When set, OnNegotiate asks the source for its feeder before the enable.
  bool feeder { false };
  // Requests a cancel at the end of every memory transfer. The feeder case relies on that first
  // cancel ending the batch.
  bool cancelAfterFirstPage { false };
  std::string fileFormatPath;

  // Feeds the thread's messages to the source, as the scan thread does, until the source is back
  // at state 4 (or 20 s have passed): the source offers its first page some time after the enable.
  void Pump() {
    // The deadline keeps a source that never returns to state 4 from hanging the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetState() >= 5 && std::chrono::steady_clock::now() < until) {
      MSG msg {};
      // With no window given, PeekMessageW also takes thread messages, such as the wake the test
      // source manager posts to the enabling thread. Sleep(1) avoids a busy spin while nothing is
      // queued.
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ProcessEvent(&msg);
      else
        Sleep(1);
    }
  }

protected:
  BOOL OnNegotiate() override {
    // Without the feeder no capability is set and negotiation succeeds. With it, the result of
    // that one set is what the engine gets back.
    return !feeder || SetCapOneValue(0x1002 /* CAP_FEEDERENABLED */, TWTY_BOOL, 1);
  }
  void OnStateChange(int state) override { states.push_back(state); }
  void OnError(int code) override { errors.push_back(code); }
  BOOL OnImageInfo(const TW_IMAGEINFO& info) override {
    // Clears the buffer on each image's info, so every page starts empty and OnMemoryRow's offset
    // check begins at 0.
    m_rowBytes = 0;
    m_page.assign(0, 0);
    m_info = info;
    return TRUE;
  }
  BOOL OnMemoryRow(int row, const BYTE* data, TW_IMAGEMEMXFER* xfer) override {
    // Rows must arrive whole and in order: row n must begin where n full rows end. For example,
    // with 19-byte rows, row 2 begins at byte 38.
    EXPECT_EQ(static_cast<size_t>(row) * xfer->BytesPerRow, m_page.size());
    m_page.insert(m_page.end(), data, data + xfer->BytesPerRow);
    return TRUE;
  }
  void OnMemoryTransferDone(BOOL ok) override {
    // A failed transfer keeps nothing here; OnMemoryTransferFailed counts it instead.
    if (ok) pages.push_back(m_page);
    if (cancelAfterFirstPage) RequestCancel();
  }
  void OnMemoryTransferFailed() override { ++failedTransfers; }
  void OnNativeImage(HGLOBAL dib) override {
    // The handle is this callback's to release: it is locked, copied whole by GlobalSize, unlocked
    // and freed.
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
    pages.emplace_back(bytes, bytes + GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  BOOL OnGetTransferFile(int& format, TW_SETUPFILEXFER* setup) override {
    // Every file transfer is asked for as BMP at the path the test set. That path must fit in
    // setup->FileName.
    format = TWFF_BMP;
    std::strcpy(setup->FileName, fileFormatPath.c_str());
    return TRUE;
  }
  // A null path is kept as "(none)", so the file-list comparison shows it instead of crashing.
  void OnFileTransferDone(const char* path) override { files.emplace_back(path ? path : "(none)"); }

private:
  std::vector<BYTE> m_page;
  size_t m_rowBytes { 0 };
  TW_IMAGEINFO m_info {};
};

// Keeps each TWAIN failure the engine reports (group, data type, message, return code and
// condition), in call order.
struct ObserverRecord : IVSErrorObserver {
  struct Call {
    TW_UINT32 dg;
    TW_UINT16 dat, msg, rc, cc;
  };
  std::vector<Call> calls;
  void OnTwainError(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, TW_UINT16 cc) override {
    calls.push_back({dg, dat, msg, rc, cc});
  }
};

TEST(TWEngine, WithoutTheSourceManagerStaysInStateOneAndFails) {
  SaneTestDevice device;
  // With no source manager in this folder, both opens fail, a single error 0 is reported, and no
  // state change is ever announced.
  RecordingEngine engine(u"/nonexistent");
  EXPECT_FALSE(engine.OpenDSM());
  EXPECT_FALSE(engine.OpenAndEnable(nullptr, FALSE));
  EXPECT_EQ(engine.GetState(), 1);
  EXPECT_EQ(engine.errors, std::vector<int>({0}));
  EXPECT_TRUE(engine.GetDefaultSourceName().IsEmpty());
  EXPECT_TRUE(engine.states.empty());
}

TEST(TWEngine, TracksEveryStateUpAndDown) {
  SaneTestDevice device;
  RecordingEngine engine;
  ASSERT_TRUE(engine.OpenDSM());
  EXPECT_EQ(engine.GetDefaultSourceName(), CString(u"test:0"));
  ASSERT_TRUE(engine.OpenSourceByName(u"test:1"));
  EXPECT_STREQ(engine.GetSourceIdentity().ProductName, "test:1");
  // Capabilities are set in state 4 only, read from 4 on.
  ASSERT_TRUE(engine.SetTransferMechanismCap(TWEngine::kMemory));
  TW_UINT16 mechanism = 0;
  ASSERT_TRUE(engine.GetCapUInt16(ICAP_XFERMECH, mechanism));
  EXPECT_EQ(mechanism, TWSX_MEMORY);
  engine.SetMechanism(TWEngine::kMemory);
  engine.SetShowUI(FALSE);
  ASSERT_TRUE(engine.EnableSource(nullptr));
  // Units are refused once the source is enabled at state 5, which the engine reports as error 3.
  EXPECT_FALSE(engine.SetUnits(0));
  EXPECT_EQ(engine.errors, std::vector<int>({3}));
  ASSERT_TRUE(engine.DropToState(1));
  // The drop to state 1 announces each state on the way down, just as the way up did.
  EXPECT_EQ(engine.states, std::vector<int>({2, 3, 4, 5, 4, 3, 2, 1}));
}

TEST(TWEngine, AcquiresEveryMechanismThroughTheLoop) {
  // An 8-bit grey scan, so the memory transfer can be compared with the device's reference scan
  // byte for byte.
  SaneTestDevice device({"mode Gray", "depth 8", "test-picture \"Color pattern\""});
  const std::vector<unsigned char> reference = device.ReferenceScan();
  const struct {
    const char* what;
    int mechanism;
  } cases[] = {{"memory", TWEngine::kMemory}, {"native", TWEngine::kNative}, {"file", TWEngine::kFile}};
  for (const auto& c : cases) {
    RecordingEngine engine;
    // Only the file case reads this path.
    engine.fileFormatPath = device.Folder() + "/page.bmp";
    engine.SetMechanism(c.mechanism);
    engine.SetShowUI(FALSE);
    ASSERT_TRUE(engine.OpenAndEnable(nullptr, FALSE)) << c.what;
    EXPECT_EQ(engine.GetState(), 5) << c.what;
    engine.Pump();
    EXPECT_EQ(engine.GetState(), 4) << c.what;
    EXPECT_TRUE(engine.Stopped().IsSet()) << c.what;
    if (c.mechanism == TWEngine::kMemory) {
      ASSERT_EQ(engine.pages.size(), 1u) << c.what;
      EXPECT_TRUE(engine.pages[0] == reference) << c.what;
    } else if (c.mechanism == TWEngine::kNative) {
      ASSERT_EQ(engine.pages.size(), 1u) << c.what;
      BITMAPINFOHEADER header;
      // The header is copied out because the vector's bytes need not be aligned for a
      // BITMAPINFOHEADER.
      std::memcpy(&header, engine.pages[0].data(), sizeof header);
      EXPECT_EQ(header.biBitCount, 8) << c.what;
      // The DIB's last row is the page's first.
      const BYTE* bits = engine.pages[0].data() + sizeof header + 256 * 4;
      EXPECT_EQ(0, std::memcmp(bits + 18 * 20, reference.data(), 19)) << c.what;
    } else {
      EXPECT_EQ(engine.files, std::vector<std::string>({engine.fileFormatPath})) << c.what;
    }
    EXPECT_TRUE(engine.errors.empty()) << c.what;
  }
}

TEST(TWEngine, CancelStopsTheFeederOnceAtTheNextPass) {
  const struct {
    const char* what;
    bool cancel;
    size_t pages;
  } cases[] = {
      {"no cancel: the whole feeder", false, 10},
      // The page that was already fed when the cancel came is still taken.
      {"cancel after the first page", true, 2},
  };
  for (const auto& c : cases) {
    SaneTestDevice device;
    RecordingEngine engine;
    engine.feeder = true;
    engine.cancelAfterFirstPage = c.cancel;
    engine.SetMechanism(TWEngine::kMemory);
    engine.SetShowUI(FALSE);
    ASSERT_TRUE(engine.OpenAndEnable(nullptr, FALSE)) << c.what;
    engine.Pump();
    EXPECT_EQ(engine.pages.size(), c.pages) << c.what;
    EXPECT_EQ(engine.GetState(), 4) << c.what;
  }
}

TEST(TWEngine, FailedTransferIsReportedAndTheSourceReturnsToStateFour) {
  // The device fails its read as jammed, so the memory transfer fails and no page is kept.
  SaneTestDevice device({"read-status-code \"SANE_STATUS_JAMMED\""});
  RecordingEngine engine;
  ObserverRecord observer;
  engine.SetErrorObserver(&observer);
  engine.SetMechanism(TWEngine::kMemory);
  engine.SetShowUI(FALSE);
  ASSERT_TRUE(engine.OpenAndEnable(nullptr, FALSE));
  engine.Pump();
  EXPECT_EQ(engine.failedTransfers, 1);
  EXPECT_TRUE(engine.pages.empty());
  EXPECT_EQ(engine.GetState(), 4);
  EXPECT_TRUE(engine.Stopped().IsSet());
  // The first observed failure must be the image memory transfer, with the paper-jam condition
  // code.
  ASSERT_FALSE(observer.calls.empty());
  const auto& call = observer.calls.front();
  EXPECT_EQ(call.dg, static_cast<TW_UINT32>(DG_IMAGE));
  EXPECT_EQ(call.dat, DAT_IMAGEMEMXFER);
  EXPECT_EQ(call.rc, TWRC_FAILURE);
  EXPECT_EQ(call.cc, TWCC_PAPERJAM);
}

// The source's own interface scans as soon as it is up here; the modal run serves its events on
// the calling thread and then takes the engine back to where it was.
TEST(TWEngine, AcquisitionWithTheSourcesInterfaceRunsModallyAndReturnsToItsState) {
  SaneTestDevice device;
  RecordingEngine engine;
  engine.SetMechanism(TWEngine::kNative);
  ASSERT_TRUE(engine.RunUIAcquire(nullptr));
  EXPECT_EQ(engine.pages.size(), 1u);
  EXPECT_EQ(engine.GetState(), 1);
  // The modal run passes through states 6 and 7 for its one native page, then comes all the way
  // back to 1.
  EXPECT_EQ(engine.states, std::vector<int>({2, 3, 4, 5, 6, 7, 5, 4, 3, 2, 1}));
}

TEST(TWEngine, SelectionWithoutADialogAnswersNoSourceAndKeepsTheState) {
  SaneTestDevice device;
  RecordingEngine engine;
  // No selection dialog can be shown here, so the answer is an empty name and the state stays at
  // 1.
  EXPECT_TRUE(engine.SelectSource().IsEmpty());
  EXPECT_EQ(engine.GetState(), 1);
}

TEST(TWEngine, SettingsDialogThatCannotBeShownFailsToEnable) {
  SaneTestDevice device;
  RecordingEngine engine;
  // The setup dialog cannot be enabled, which is reported as error 2, and the engine falls back to
  // state 1.
  EXPECT_FALSE(engine.RunSetupDialog(nullptr));
  EXPECT_EQ(engine.errors, std::vector<int>({2}));
  EXPECT_EQ(engine.GetState(), 1);
}

TEST(TWEngine, LanguageCodePicksTheIdentitysLanguageAndCountry) {
  const struct {
    int code;
    TW_UINT16 language, country;
    LCID lcid;
  } cases[] = {{0, 13, 1, 1033}, {3, 6, 49, 1031}, {8, 42, 886, 1028}, {13, 85, 90, 1055}, {14, 13, 1, 1033}, {-1, 13, 1, 1033}};
  SaneTestDevice device;
  RecordingEngine engine;
  ASSERT_TRUE(engine.OpenDSM());
  for (const auto& c : cases) {
    engine.SetLanguage(c.code);
    // Changing the language rewrites the application identity without leaving state 2.
    EXPECT_EQ(engine.GetState(), 2) << c.code;
    EXPECT_EQ(engine.GetAppIdentity().Version.Language, c.language) << c.code;
    EXPECT_EQ(engine.GetAppIdentity().Version.Country, c.country) << c.code;
    EXPECT_STREQ(engine.GetAppIdentity().ProductFamily, "Velora TWAIN");
    EXPECT_EQ(TWEngine::LanguageLcid(c.code), c.lcid) << c.code;
  }
}

}  // namespace
