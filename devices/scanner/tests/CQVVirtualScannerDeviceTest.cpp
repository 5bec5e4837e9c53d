// The virtual scanner's queries and settings of a source, against a test source manager whose one
// source answers from a table and records the triplets it is sent: model, serial number, cameras,
// transfer order, paper source, profiles, the settings dialog and block, capability support, the
// warm-up message, the acquisition through the source's own interface, and the start hooks.
#include "TestSourceManager.h"

#include "devices/scanner/CQVVirtualScanner.h"

#include "platform/core/globalmem.h"
#include "platform/core/thread.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Capability and data identifiers the table's source answers; the tests match recorded triplets
// against them.
constexpr TW_UINT16 kCameraEnabledCap = 0x801D;
constexpr TW_UINT16 kWarmupCap = 0x806C;
constexpr TW_UINT16 kCurrentProfileCap = 0x809F;
constexpr TW_UINT16 kModelDat = 0x8005;

// Records the hooks the tests look at, with the thread each ran on.
class HookScanner : public CQVVirtualScanner {
public:
  // What every start hook returns; the cases below show that a nonzero answer refuses the start
  // (StartUI then answers 0, Start answers FALSE).
  int startAnswer { 0 };
  // Null means the data hooks note nothing.
  HWND watched {};  // a window whose enabled state the data hooks note
  // One entry per data hook call, taken while the source still holds the caller's window, so it
  // shows whether that window was disabled during the transfer.
  std::vector<BOOL> watchedEnabled;

  // The hooks called so far, and the threads they ran on.
  std::vector<std::string> Hooks() {
    // Hooks may run on the scanner's own acquisition thread while the test reads from its thread,
    // so both sides take the lock and reads return a copy.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threads;
  }

  // Each override records its own name and thread; only the start hooks pass on startAnswer, the
  // rest answer 0.
  int Native_OnStart() override { return Note("native-start", startAnswer); }
  int Native_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override { return Take(dib, info, "native-data"); }
  void Native_OnStop() override { Note("native-stop", 0); }
  void Native_OnCancel() override { Note("native-cancel", 0); }
  int Buffer_OnStart() override { return Note("buffer-start", startAnswer); }
  void Buffer_OnCancel() override { Note("buffer-cancel", 0); }
  int File_OnStart() override { return Note("file-start", startAnswer); }
  void File_OnCancel() override { Note("file-cancel", 0); }
  int UI_OnStart() override { return Note("ui-start", startAnswer); }
  void UI_OnCancel() override { Note("ui-cancel", 0); }
  int UI_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) override { return Take(dib, info, "ui-data"); }
  void UI_OnStop() override { Note("ui-stop", 0); }

private:
  // The data hooks receive ownership of the DIB handle and of the info record, so both are freed
  // here whether or not anything else looks at them.
  int Take(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info, const char* call) {
    if (dib) GlobalFree(static_cast<HGLOBAL>(dib));
    delete info;
    // Read before Note, so the state is captured while the hook is still inside the transfer.
    if (watched) watchedEnabled.push_back(IsWindowEnabled(watched));
    return Note(call, 0);
  }
  // The name and the thread id are pushed under one lock, so Hooks()[i] and Threads()[i] always
  // describe the same call.
  int Note(const char* call, int answer) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.emplace_back(call);
    m_threads.push_back(GetCurrentThreadId());
    return answer;
  }

  std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::vector<DWORD> m_threads;
};

// One profile as the source would report it; ProfileBlock packs a list of these into the source's
// raw block.
struct ProfileRow {
  TW_UINT16 number;
  std::string key, name, text;
};

std::vector<BYTE> ProfileBlock(const std::vector<ProfileRow>& rows) {
  // Zero-filled, so a text shorter than its field ends in NUL and every byte not written below
  // stays zero.
  std::vector<BYTE> block(rows.size() * sizeof(TW_PROFILES), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    BYTE* entry = block.data() + i * sizeof(TW_PROFILES);
    // The number takes the first two bytes, in host byte order.
    std::memcpy(entry, &rows[i].number, 2);
    // The fields sit at fixed offsets 258, 514 and 770 and are cut at 256, 256 and 1550 bytes; a
    // text that fills its field gets no NUL, which the cut-to-the-field case relies on.
    std::memcpy(entry + 258, rows[i].key.data(), std::min<size_t>(rows[i].key.size(), 256));
    std::memcpy(entry + 514, rows[i].name.data(), std::min<size_t>(rows[i].name.size(), 256));
    std::memcpy(entry + 770, rows[i].text.data(), std::min<size_t>(rows[i].text.size(), 1550));
  }
  return block;
}

// Each test loads the test source manager by its file name, reaches its shared table through the
// exported accessor and resets it; the controller is then pointed at the same folder, so the
// scanner loads the same library and talks to that same table.
class ScannerDevice : public ::testing::Test {
protected:
  void SetUp() override {
    m_library = dlopen(QV_TEST_DSM_DIR "/TWAIN_32.DLL", RTLD_NOW);
    // dlerror() gives the loader's reason when the library cannot be found or linked.
    ASSERT_NE(m_library, nullptr) << dlerror();
    auto tableOf = reinterpret_cast<TestSourceTable* (*)()>(dlsym(m_library, "TestSourceManagerTable"));
    ASSERT_NE(tableOf, nullptr);
    table = tableOf();
    // A leftover source state from an earlier test would change answers and recorded calls.
    table->Reset();
    CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_TEST_DSM_DIR));
  }
  void TearDown() override {
    // The folder is cleared before the library is closed so no later scanner can reach a manager
    // whose table is being unloaded.
    CQVScannerController::SetManagerFolder(CString());
    if (m_library) dlclose(m_library);
  }

  std::vector<TestTriplet> Calls() {
    // The source records calls from whichever thread sends them, so reads go through the table's
    // own recursive lock and return a copy.
    std::lock_guard<std::recursive_mutex> hold(table->lock);
    return table->calls;
  }
  void ForgetCalls() {
    std::lock_guard<std::recursive_mutex> hold(table->lock);
    table->calls.clear();
  }
  // cap defaults to 0, which is how non-capability triplets are recorded, so CountOf(dat, msg)
  // counts only those.
  size_t CountOf(TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 cap = 0) {
    const std::vector<TestTriplet> calls = Calls();
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const TestTriplet& call) {
      return call.dat == dat && call.msg == msg && call.cap == cap;
    }));
  }
  // The values of every MSG_SET of the capability, in order.
  std::vector<TW_UINT32> SetsOf(TW_UINT16 cap) {
    std::vector<TW_UINT32> values;
    for (const TestTriplet& call : Calls())
      if (call.dat == DAT_CAPABILITY && call.msg == MSG_SET && call.cap == cap) values.push_back(call.value);
    return values;
  }

  TestSourceTable* table {};

private:
  void* m_library {};
};

// Each row sets the version text the source reports and optionally a model string; the expected
// name and whether the model query was sent follow from the version's ending and its generation
// digit.
TEST_F(ScannerDevice, ModelComesFromTheVersionTextAndTheSourcesOwnQuery) {
  const struct {
    const char* what;
    const char* version;
    const char* model;  // null: the source has no model query
    const char16_t* expected;
    bool asksModel;
  } cases[] = {
      {"not the maker's", "2.10.5", "X-1000", u"Unknown", false},
      {"generation 5 asks the model", "2.10.5 VXR", "X-1000", u"QUELM X-1000", true},
      {"generation 6 asks the model", "2.10.6 VXR", "X-2000", u"QUELM X-2000", true},
      {"model query refused", "2.10.5 VXR", nullptr, u"QUELM Unknown", true},
      {"generation 4 takes the product name", "2.10.4 VXR", "X-1000", u"QUELM Test Camera Scanner", false},
      {"other generation", "2.10.7 VXR", "X-1000", u"QUELM Unknown", false},
      {"version text too short", "VXR", "X-1000", u"QUELM Unknown", false},
  };
  // The table and the scanner are renewed for every case so neither a cached model nor a recorded
  // call carries over.
  for (const auto& c : cases) {
    table->Reset();
    table->versionInfo = c.version;
    // Leaving modelString unset makes the source refuse the model query, as in the "model query
    // refused" row.
    if (c.model) table->modelString = c.model;
    HookScanner scanner;
    CString model;
    // GetScannerModel answers TRUE in every row, even when the name falls back to Unknown.
    EXPECT_TRUE(scanner.GetScannerModel(model)) << c.what;
    EXPECT_EQ(model, c.expected) << c.what << ": " << model.ToUtf8();
    // Only generations 5 and 6 send the model query, and each sends it exactly once.
    EXPECT_EQ(CountOf(kModelDat, MSG_GET), c.asksModel ? 1u : 0u) << c.what;
    // The query opened the source manager and the source and left them open.
    EXPECT_EQ(scanner.GetState(), kScannerSourceOpen) << c.what;
  }
}

// The serial is a text bounded by its container; a 300-character serial comes back as its first
// 255 characters.
TEST_F(ScannerDevice, SerialNumberIsATextBoundedByItsContainer) {
  const std::string longSerial(300, '7');
  const struct {
    const char* what;
    // nullopt makes the source answer that serial numbers are not supported.
    std::optional<std::string> serial;
    bool shortContainer;
    bool ok;
    std::string expected;
  } cases[] = {
      {"plain", "SN-0042", false, true, "SN-0042"},
      {"longer than the field", longSerial, false, true, longSerial.substr(0, 255)},
      {"container too small for the text", "SN-0042", true, false, ""},
      {"not supported", std::nullopt, false, false, ""},
  };
  for (const auto& c : cases) {
    table->Reset();
    table->serialNumber = c.serial;
    table->shortSerialContainer = c.shortContainer;
    HookScanner scanner;
    // Seeded so each failing case shows the output is emptied rather than left as it was.
    CString serial = u"left over";
    EXPECT_EQ(scanner.GetScannerSerialNumber(serial), c.ok) << c.what;
    EXPECT_EQ(serial.ToUtf8(), c.expected) << c.what;
  }
}

TEST_F(ScannerDevice, CameraInfoFillsEveryBlockAndLeavesUnselectableCamerasOff) {
  // Duplex and units are single settings that GetCameraInfo copies into every camera block.
  table->duplex = 1;
  table->units = 2;
  // The y value {600, 0x8000} is expected back as 600.5, so 0x8000 carries the fraction half of
  // 65536.
  table->cameras[0] = {true, 1, {300, 0}, {600, 0x8000}, 1};
  table->cameras[1] = {true, 0, {150, 0}, {150, 0}, 0};
  // An unselectable camera's block is expected to stay all zero.
  table->cameras[2].selectable = false;
  table->cameras[3] = {true, 1, {200, 0}, {200, 0}, 1};  // a flag of a bitonal camera is not read
  HookScanner scanner;
  VSCAMERA_INFO info;
  info.cameras[2].bEnabled = 9;  // the record is cleared first
  ASSERT_TRUE(scanner.GetCameraInfo(&info));
  const struct {
    int enabled;
    double x, y;
    int flag;
  } expected[] = {{1, 300, 600.5, 1}, {0, 150, 150, 0}, {0, 0, 0, 0}, {1, 200, 200, 0}};
  for (int i = 0; i < VSCAMERA_INFO::kCameras; ++i) {
    const VSCAMERA_BLOCK& camera = info.cameras[i];
    EXPECT_EQ(camera.bDuplexEnabled, 1) << i;
    EXPECT_EQ(camera.bEnabled, expected[i].enabled) << i;
    EXPECT_DOUBLE_EQ(camera.dXResolution, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(camera.dYResolution, expected[i].y) << i;
    EXPECT_EQ(camera.wUnits, 2) << i;
    EXPECT_EQ(camera.bColorFlag, expected[i].flag) << i;
  }
  // One directory change per camera, four in all, the unselectable one included.
  EXPECT_EQ(CountOf(DAT_FILESYSTEM, MSG_CHANGEDIRECTORY), 4u);
  // A null record is refused.
  EXPECT_FALSE(scanner.GetCameraInfo(nullptr));

  // Without the duplex setting the record stays cleared.
  table->duplex.reset();
  // The same record, filled by the previous call, comes back cleared.
  EXPECT_FALSE(scanner.GetCameraInfo(&info));
  EXPECT_EQ(info.cameras[0].bEnabled, 0);
  EXPECT_EQ(info.cameras[0].dXResolution, 0);
}

// The enabled-camera mask is kept in the scanner and written to the source only while it is open.
TEST_F(ScannerDevice, EnabledCameraMaskIsCachedAndWrittenOnlyToAnOpenSource) {
  HookScanner scanner;
  // With nothing open a mask is only kept, and answered without a word to the source.
  EXPECT_TRUE(scanner.SetEnabledCameras(0x05));
  BYTE mask = 0;
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x05);
  // No triplet at all was sent and no session was opened.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(scanner.GetState(), kScannerPreSession);

  // 255 forgets it, so the next read asks each camera.
  table->cameras[0].enabled = 1;
  table->cameras[1].enabled = 1;
  table->cameras[2].enabled = 0;
  table->cameras[3].enabled = 1;
  // 255 drops the kept mask, so the read below must visit each of the four cameras.
  EXPECT_TRUE(scanner.SetEnabledCameras(255));
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x0B);
  EXPECT_EQ(CountOf(DAT_FILESYSTEM, MSG_CHANGEDIRECTORY), 4u);

  // With the source open, 255 writes nothing; another mask is written to every camera.
  ASSERT_EQ(scanner.GetState(), kScannerSourceOpen);
  ForgetCalls();
  // With the source open, 255 only drops the cache and sends nothing.
  EXPECT_TRUE(scanner.SetEnabledCameras(255));
  EXPECT_TRUE(Calls().empty());
  // 0x06 has bits 1 and 2, so the four cameras are set to 0, 1, 1, 0 in camera order.
  EXPECT_TRUE(scanner.SetEnabledCameras(0x06));
  EXPECT_EQ(SetsOf(kCameraEnabledCap), (std::vector<TW_UINT32> {0, 1, 1, 0}));
  EXPECT_EQ(table->cameras[1].enabled, 1);
  EXPECT_EQ(table->cameras[3].enabled, 0);
  ForgetCalls();
  // After a write the mask is answered from the cache, with no call to the source.
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x06);
  EXPECT_TRUE(Calls().empty());
}

// The kept mask survives naming the same scanner and reopening the source, but naming a different
// scanner drops it.
TEST_F(ScannerDevice, CachedCameraMaskIsForgottenWhenTheScannerChanges) {
  table->cameras[2].enabled = 0;  // the source's own mask is 0x0B
  HookScanner scanner;
  // The table's one source is named "Test Camera Scanner".
  ASSERT_TRUE(scanner.SetCurrentScanner(u"Test Camera Scanner"));
  ASSERT_TRUE(scanner.SetEnabledCameras(0x05));
  // Naming the same scanner again, or closing the source, keeps the mask.
  ASSERT_TRUE(scanner.SetCurrentScanner(u"Test Camera Scanner"));
  ASSERT_TRUE(scanner.OpenSourceManager());
  ASSERT_TRUE(scanner.OpenScanner());
  ASSERT_TRUE(scanner.CloseScanner());
  ForgetCalls();
  BYTE mask = 0;
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x05);
  EXPECT_TRUE(Calls().empty());

  // Another scanner's mask is read from that scanner.
  ASSERT_TRUE(scanner.SetCurrentScanner(u""));
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x0B);
  EXPECT_EQ(CountOf(DAT_FILESYSTEM, MSG_CHANGEDIRECTORY), 4u);
}

// A source with no selectable camera answers FALSE with a zero mask and keeps nothing, so a later
// read asks again.
TEST_F(ScannerDevice, SourceWithoutCamerasAnswersNoMaskAndCachesNone) {
  for (TestCamera& camera : table->cameras) camera.selectable = false;
  HookScanner scanner;
  BYTE mask = 9;
  EXPECT_FALSE(scanner.GetEnabledCameras(mask));
  // The 9 it was seeded with is overwritten even on failure.
  EXPECT_EQ(mask, 0);
  table->cameras[0].selectable = true;
  // Had the zero mask been cached, this would still answer FALSE; it goes to the source and finds
  // camera 0.
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x01);
}

// Only a list of exactly the two items 6 and 0, in either order, counts; any extra item after them
// is ignored, as in {0, 6, 2}.
TEST_F(ScannerDevice, TransferOrderAndPaperSourceReadTheirCapabilities) {
  const struct {
    const char* what;
    std::optional<TW_UINT16> type;
    std::vector<TW_UINT16> items;
    // A count the source claims for the container; 100000 is far more than the two items sent.
    TW_UINT32 claimed;
    bool ok;
    WORD order;
  } cases[] = {
      {"back side first", TWTY_UINT16, {6, 0}, 0, true, 0},
      {"front side first", TWTY_UINT16, {0, 6, 2}, 0, true, 1},
      {"one item", TWTY_UINT16, {0}, 0, false, 0},
      {"other pair", TWTY_UINT16, {6, 6}, 0, false, 0},
      {"other item type", TWTY_INT16, {0, 6}, 0, false, 0},
      {"more items claimed than the block holds", TWTY_UINT16, {0, 6}, 100000, false, 0},
      {"not supported", std::nullopt, {}, 0, false, 0},
  };
  for (const auto& c : cases) {
    table->Reset();
    table->transferOrderType = c.type;
    table->transferOrder = c.items;
    table->transferOrderClaimed = c.claimed;
    HookScanner scanner;
    // Seeded with 7 so each case shows the output is reset to 0 when the read fails.
    WORD order = 7;
    EXPECT_EQ(scanner.GetTransferOrder(order), c.ok) << c.what;
    EXPECT_EQ(order, c.order) << c.what;
  }

  // Without a paper-source value the read fails and answers 4; with one it answers that value.
  table->Reset();
  HookScanner scanner;
  int source = 0;
  EXPECT_FALSE(scanner.GetPaperSource(source));
  EXPECT_EQ(source, 4);
  table->paperSource = 2;
  EXPECT_TRUE(scanner.GetPaperSource(source));
  EXPECT_EQ(source, 2);
}

TEST_F(ScannerDevice, ProfileListEndsAtItsEndMarkOrAtTheEndOfItsBlock) {
  const std::vector<ProfileRow> two = {{1, "k1", "One", "first"}, {2, "k2", "Two", "second"}};
  // Two good rows, then the row under test, then a third that lies past any end mark and must
  // never appear.
  auto withRow = [&](ProfileRow row) {
    std::vector<ProfileRow> rows = two;
    rows.push_back(row);
    rows.push_back({3, "k3", "Three", "after the mark"});
    return ProfileBlock(rows);
  };
  // Two whole entries followed by half an entry of 'x' bytes; the partial entry is dropped.
  std::vector<BYTE> cut = ProfileBlock(two);
  cut.resize(cut.size() + sizeof(TW_PROFILES) / 2, 'x');  // half an entry more
  const struct {
    const char* what;
    std::vector<BYTE> block;
    size_t entries;
  } cases[] = {
      {"empty name ends it", withRow({9, "k9", "", "text"}), 2},
      {"empty third text ends it", withRow({9, "k9", "Nine", ""}), 2},
      {"no end mark", ProfileBlock(two), 2},
      {"half an entry at the end", cut, 2},
      {"shorter than one entry", std::vector<BYTE>(100, 'x'), 0},
  };
  for (const auto& c : cases) {
    table->Reset();
    table->profileBlock = c.block;
    HookScanner scanner;
    CArray<TW_PROFILES> list;
    // Every case, even the empty list, answers TRUE.
    EXPECT_TRUE(scanner.GetProfileList(list)) << c.what;
    ASSERT_EQ(static_cast<size_t>(list.GetSize()), c.entries) << c.what;
    if (c.entries == 2) {
      EXPECT_EQ(list[1].Number, 2) << c.what;
      EXPECT_STREQ(list[1].Name, "Two") << c.what;
    }
  }

  // Texts that fill their fields without a NUL are cut to the field.
  table->Reset();
  // Key, name and text each fill their whole field with no NUL; they come back cut to 255, 255 and
  // 1549 characters.
  table->profileBlock = ProfileBlock({{5, std::string(256, 'k'), std::string(256, 'n'), std::string(1550, 't')}});
  HookScanner scanner;
  CArray<TW_PROFILES> list;
  ASSERT_TRUE(scanner.GetProfileList(list));
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_EQ(std::string(list[0].Key), std::string(255, 'k'));
  EXPECT_EQ(std::string(list[0].Name), std::string(255, 'n'));
  EXPECT_EQ(std::string(list[0].Text), std::string(1549, 't'));

  // Without a block the read fails and the list left from the call above is emptied.
  table->profileBlock.reset();
  EXPECT_FALSE(scanner.GetProfileList(list));
  EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(ScannerDevice, CurrentProfileIsFoundByNumberAndSetByKeyOrName) {
  // The name is given as UTF-8 bytes and must come back as the same text. The 0xFFFF row is in the
  // list, and the all-empty row ends it.
  table->profileBlock = ProfileBlock({{3, "k3", "Name 3", "t3"},
                                      {7, "k7", "Gr\xC3\xBC\xC3\x9F" "e", "t7"},
                                      {0xFFFF, "locked", "Locked", "t"},
                                      {0, "", "", ""}});
  HookScanner scanner;
  CString key, name, text;
  table->currentProfile = 7;
  ASSERT_TRUE(scanner.GetCurProfile(key, name, text));
  EXPECT_EQ(key, u"k7");
  EXPECT_EQ(name, u"Grüße");
  EXPECT_EQ(text, u"t7");
  // 0xFFFF is listed but not found as current, and 9 is not listed at all.
  for (TW_UINT16 number : {TW_UINT16 {0xFFFF}, TW_UINT16 {9}}) {
    table->currentProfile = number;
    EXPECT_FALSE(scanner.GetCurProfile(key, name, text)) << number;
  }

  const struct {
    const char* what;
    const char16_t* text;
    bool byName;
    std::vector<TW_UINT32> sets;
  } cases[] = {
      {"by key", u"k3", false, {3}},
      {"by name, from UTF-8", u"Grüße", true, {7}},
      {"key in another case", u"K3", false, {}},
      {"a name is not a key", u"Name 3", false, {}},
      {"unknown", u"k4", false, {}},
      {"a profile that cannot be made current", u"locked", false, {}},
  };
  for (const auto& c : cases) {
    ForgetCalls();
    // SetCurProfile matches by key, case-sensitive, and SetCurProfileByName matches by name; the
    // MSG_SET sent carries the profile's number.
    const BOOL ok = c.byName ? scanner.SetCurProfileByName(c.text) : scanner.SetCurProfile(c.text);
    // The call succeeds exactly when a set was sent.
    EXPECT_EQ(ok, !c.sets.empty()) << c.what;
    EXPECT_EQ(SetsOf(kCurrentProfileCap), c.sets) << c.what;
  }
}

// The settings block comes out as a global block of exactly the source's length and goes back
// either as that block or as plain bytes.
TEST_F(ScannerDevice, SettingsBlockTravelsBothWaysAndIsBoundedByItsBlock) {
  table->customData = std::vector<BYTE> {1, 2, 3, 4, 5};
  HookScanner scanner;
  void* data = nullptr;
  int length = 0;
  ASSERT_TRUE(scanner.GetSettings(data, length));
  ASSERT_EQ(length, 5);
  ASSERT_EQ(GlobalSize(data), 5u);
  // The block as it came, and the bytes of it.
  EXPECT_TRUE(scanner.SetSettings(data, length));
  EXPECT_EQ(table->settingsReceived, (std::vector<BYTE> {1, 2, 3, 4, 5}));
  BYTE bytes[] = {9, 8, 7};
  EXPECT_TRUE(scanner.SetSettings(bytes, 3));
  EXPECT_EQ(table->settingsReceived, (std::vector<BYTE> {9, 8, 7}));
  // More than the block holds.
  EXPECT_FALSE(scanner.SetSettings(data, 6));
  EXPECT_FALSE(scanner.SetSettings(nullptr, 3));
  EXPECT_FALSE(scanner.SetSettings(bytes, 0));
  GlobalFree(data);

  // A source that claims more than its block holds.
  table->customDataClaimed = 64;
  EXPECT_FALSE(scanner.GetSettings(data, length));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
}

// Setup answers 1 for MSG_CLOSEDSOK, 0 for MSG_CLOSEDSREQ, and -1 when the source refuses to be
// enabled.
TEST_F(ScannerDevice, SetupAnswersHowTheSourceClosedItsDialog) {
  const struct {
    const char* what;
    TW_UINT16 close;
    bool enableFails;
    int expected;
  } cases[] = {
      {"settings taken", MSG_CLOSEDSOK, false, 1},
      {"dialog closed", MSG_CLOSEDSREQ, false, 0},
      {"dialog not shown", MSG_CLOSEDSOK, true, -1},
  };
  for (const auto& c : cases) {
    table->Reset();
    table->settingsClose = c.close;
    table->enableFails = c.enableFails;
    HookScanner scanner;
    EXPECT_EQ(scanner.Setup(nullptr), c.expected) << c.what;
    // In every case the source is left open after the dialog.
    EXPECT_EQ(scanner.GetState(), kScannerSourceOpen) << c.what;
    // Memory transfer is set once, before the dialog, even when enabling then fails.
    EXPECT_EQ(SetsOf(ICAP_XFERMECH), std::vector<TW_UINT32> {TWSX_MEMORY}) << c.what;
    if (!c.enableFails) {
      // Served on the calling thread.
      EXPECT_EQ(table->enablingThreads, std::vector<DWORD> {GetCurrentThreadId()}) << c.what;
      // The dialog is shown with settings only, and the source is disabled again after it.
      EXPECT_EQ(CountOf(DAT_USERINTERFACE, MSG_ENABLEDSUIONLY), 1u) << c.what;
      EXPECT_EQ(CountOf(DAT_USERINTERFACE, MSG_DISABLEDS), 1u) << c.what;
    }
  }
}

// StartUI answers its second argument, runs the three UI hooks in order, all on the calling
// thread, and sets compression, transfer count and native transfer before enabling the source
// once.
TEST_F(ScannerDevice, StartUIServesTheSourcesInterfaceOnTheCallingThread) {
  HookScanner scanner;
  EXPECT_EQ(scanner.StartUI(nullptr, 42), 42);
  EXPECT_EQ(scanner.Hooks(), (std::vector<std::string> {"ui-start", "ui-data", "ui-stop"}));
  for (DWORD thread : scanner.Threads()) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(scanner.GetStartMode(), CQVVirtualScanner::kStyleNative);
  EXPECT_EQ(SetsOf(ICAP_COMPRESSION), std::vector<TW_UINT32> {TWCP_NONE});
  EXPECT_EQ(SetsOf(CAP_XFERCOUNT), std::vector<TW_UINT32> {0xFFFF});
  EXPECT_EQ(SetsOf(ICAP_XFERMECH), std::vector<TW_UINT32> {TWSX_NATIVE});
  EXPECT_EQ(CountOf(DAT_USERINTERFACE, MSG_ENABLEDS), 1u);
  EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);

  // A refusing start hook answers 0 and nothing reaches the source.
  HookScanner refusing;
  refusing.startAnswer = 3;
  ForgetCalls();
  EXPECT_EQ(refusing.StartUI(nullptr, 42), 0);
  EXPECT_EQ(refusing.Hooks(), std::vector<std::string> {"ui-start"});
  EXPECT_TRUE(Calls().empty());
}

// The parent window needs only default message handling.
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The caller's window is the source's parent and is disabled while the source's interface is up.
TEST_F(ScannerDevice, SourcesInterfaceIsModalToTheCallersWindow) {
  HWND parent = MakeParentWindow(u"ScannerParent", ParentProc);
  ASSERT_NE(parent, nullptr);
  HookScanner scanner;
  // The data hook records whether the parent was enabled at the moment the page arrived.
  scanner.watched = parent;
  EXPECT_EQ(scanner.StartUI(CWnd::FromHandle(parent), 1), 1);
  EXPECT_EQ(table->enableParent, parent);
  // Disabled during the transfer, enabled again once StartUI returns.
  EXPECT_EQ(scanner.watchedEnabled, std::vector<BOOL> {FALSE});
  EXPECT_TRUE(IsWindowEnabled(parent));

  // Cleared so the check below shows that Setup also passes the caller's window as parent.
  table->enableParent = {};
  EXPECT_EQ(scanner.Setup(CWnd::FromHandle(parent)), 1);
  EXPECT_EQ(table->enableParent, parent);
  EXPECT_TRUE(IsWindowEnabled(parent));
  DestroyWindow(parent);
}

// For each transfer style a refusing start hook stops Start before the source is enabled; the one
// hook noted is the start hook.
TEST_F(ScannerDevice, StartHookRunsBeforeTheSourceIsEnabledAndCanRefuse) {
  for (int style : {CQVVirtualScanner::kStyleBuffer, CQVVirtualScanner::kStyleNative, CQVVirtualScanner::kStyleFile}) {
    HookScanner refusing;
    refusing.startAnswer = 5;
    ForgetCalls();
    EXPECT_FALSE(refusing.Start(style, -1)) << style;
    EXPECT_EQ(refusing.Hooks().size(), 1u) << style;
    EXPECT_EQ(CountOf(DAT_USERINTERFACE, MSG_ENABLEDS), 0u) << style;
  }

  HookScanner scanner;
  ASSERT_TRUE(scanner.Start(CQVVirtualScanner::kStyleNative, -1));
  // Polls for up to 200 × 25 ms = 5 s for the acquisition on another thread to finish and drop the
  // state back to source open.
  for (int i = 0; i < 200 && scanner.GetState() > kScannerSourceOpen; ++i) Sleep(25);
  ASSERT_EQ(scanner.GetState(), kScannerSourceOpen);
  EXPECT_EQ(scanner.Hooks(), (std::vector<std::string> {"native-start", "native-data", "native-stop"}));
}

// A start hook that agreed is followed by its cancel hook when the start then fails, so that what
// the hook set up is undone.
TEST_F(ScannerDevice, StartThatFailsAfterItsHookAgreedCallsTheCancelHook) {
  // 0 marks the StartUI row in the table below; the other rows go through Start.
  constexpr int kUI = 0;
  const struct {
    int style;
    std::vector<std::string> hooks;
  } styles[] = {
      {CQVVirtualScanner::kStyleBuffer, {"buffer-start", "buffer-cancel"}},
      {CQVVirtualScanner::kStyleNative, {"native-start", "native-cancel"}},
      {CQVVirtualScanner::kStyleFile, {"file-start", "file-cancel"}},
      {kUI, {"ui-start", "ui-cancel"}},
  };
  // Two ways to fail after the hook agreed: no source manager in the folder, or no source of the
  // given name.
  for (bool noManager : {false, true}) {
    for (const auto& c : styles) {
      SCOPED_TRACE(::testing::Message() << "style " << c.style << (noManager ? ", no source manager" : ", no source"));
      HookScanner scanner;
      if (noManager)
        CQVScannerController::SetManagerFolder(u"/nonexistent");
      else
        ASSERT_TRUE(scanner.SetCurrentScanner(u"no such scanner"));
      // StartUI still answers its second argument when the start fails.
      if (c.style == kUI)
        EXPECT_EQ(scanner.StartUI(nullptr, 42), 42);
      else
        EXPECT_FALSE(scanner.Start(c.style, -1));
      EXPECT_EQ(scanner.Hooks(), c.hooks);
      EXPECT_EQ(CountOf(DAT_USERINTERFACE, MSG_ENABLEDS), 0u);
      // Restored on every pass, since the no-manager case changed it.
      CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_TEST_DSM_DIR));
    }
  }
}

// enableQuietly leaves the source enabled without sending a page, so the state stays
// kScannerSourceEnabled while every query below is tried.
TEST_F(ScannerDevice, QueriesAreRefusedWhileTheSourceIsEnabled) {
  table->enableQuietly = true;
  table->duplex = 1;
  table->paperSource = 1;
  table->customData = std::vector<BYTE> {1};
  table->profileBlock = ProfileBlock({{1, "k1", "One", "first"}});
  table->currentProfile = 1;
  table->support[kWarmupCap] = 0x0B;
  HookScanner scanner;
  // The mask cached here is the only answer still given once the source is enabled.
  ASSERT_TRUE(scanner.SetEnabledCameras(0x03));
  ASSERT_TRUE(scanner.Start(CQVVirtualScanner::kStyleNative, -1));
  ASSERT_EQ(scanner.GetState(), kScannerSourceEnabled);
  ForgetCalls();

  CString text, name, key;
  VSCAMERA_INFO info;
  WORD order = 0;
  int source = 0;
  void* data = nullptr;
  int length = 0;
  BYTE settings[] = {1};
  CArray<TW_PROFILES> list;
  EXPECT_FALSE(scanner.GetScannerModel(text));
  EXPECT_FALSE(scanner.GetScannerSerialNumber(text));
  EXPECT_EQ(scanner.Setup(nullptr), -1);
  EXPECT_FALSE(scanner.GetSettings(data, length));
  EXPECT_FALSE(scanner.SetSettings(settings, 1));
  EXPECT_FALSE(scanner.GetCameraInfo(&info));
  EXPECT_FALSE(scanner.SetEnabledCameras(0x01));
  EXPECT_FALSE(scanner.GetTransferOrder(order));
  EXPECT_FALSE(scanner.GetPaperSource(source));
  // The refused read still answers 4.
  EXPECT_EQ(source, 4);
  EXPECT_FALSE(scanner.GetCurProfile(key, name, text));
  EXPECT_FALSE(scanner.SetCurProfile(u"k1"));
  EXPECT_FALSE(scanner.GetProfileList(list));
  EXPECT_FALSE(scanner.EnableWarmupMsg(TRUE));
  WORD support = 0;
  EXPECT_FALSE(scanner.QueryCapSupport(kWarmupCap, support));
  // StartUI still answers 42, but its start hook is followed by the cancel hook and nothing
  // reaches the source.
  EXPECT_EQ(scanner.StartUI(nullptr, 42), 42);
  EXPECT_EQ(scanner.Hooks(), (std::vector<std::string> {"native-start", "ui-start", "ui-cancel"}));
  // The cached mask is still answered.
  BYTE mask = 0;
  EXPECT_TRUE(scanner.GetEnabledCameras(mask));
  EXPECT_EQ(mask, 0x03);
  // None of the refused calls sent a triplet.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(scanner.GetState(), kScannerSourceEnabled);
  // Closing ends the enabled session.
  EXPECT_TRUE(scanner.CloseScanner());
}

// A source that has not offered a page yet has no acquisition loop running to hear a stop or a
// quit: the scan ends with its cancel hook all the same, and nothing waits for ever.
TEST_F(ScannerDevice, AScanStillWaitingForItsFirstPageEndsWhenStoppedOrUnloaded) {
  table->enableQuietly = true;
  for (bool unload : {false, true}) {
    HookScanner scanner;
    ASSERT_TRUE(scanner.Start(CQVVirtualScanner::kStyleNative, -1));
    ASSERT_EQ(scanner.GetState(), kScannerSourceEnabled);
    if (unload) {
      // Whether by unloading the manager or by stopping, the waiting scan ends through the native
      // cancel hook.
      EXPECT_TRUE(scanner.UnloadSourceManager());
    } else {
      EXPECT_TRUE(scanner.Stop(TRUE));
      EXPECT_EQ(scanner.GetState(), kScannerSourceOpen);
    }
    EXPECT_EQ(scanner.Hooks(), (std::vector<std::string> {"native-start", "native-cancel"})) << unload;
  }
}

// Capability support and the warm-up message are refused, with nothing sent, until the manager and
// the source have been opened.
TEST_F(ScannerDevice, CapabilitySupportAndWarmupMessageNeedTheOpenSource) {
  table->support[kWarmupCap] = 0x0B;
  HookScanner scanner;
  WORD support = 0;
  EXPECT_FALSE(scanner.QueryCapSupport(kWarmupCap, support));
  EXPECT_FALSE(scanner.EnableWarmupMsg(TRUE));
  EXPECT_TRUE(Calls().empty());

  ASSERT_TRUE(scanner.OpenSourceManager());
  ASSERT_TRUE(scanner.OpenScanner());
  EXPECT_TRUE(scanner.QueryCapSupport(kWarmupCap, support));
  EXPECT_EQ(support, 0x0B);
  // A capability the table lists no support for answers FALSE.
  EXPECT_FALSE(scanner.QueryCapSupport(0x8999, support));
  EXPECT_TRUE(scanner.EnableWarmupMsg(TRUE));
  EXPECT_TRUE(scanner.EnableWarmupMsg(FALSE));
  // TRUE and FALSE reach the source as 1 and 0, in call order.
  EXPECT_EQ(SetsOf(kWarmupCap), (std::vector<TW_UINT32> {1, 0}));
}

}  // namespace
