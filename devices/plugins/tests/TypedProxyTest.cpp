/*
 * Checks the typed proxies against the test plug-in, built with different definitions. Each proxy
 * should connect only to a plug-in variant whose Connect the case table expects to succeed, and it
 * copies its arguments into the record the plug-in receives. After each call, the test reads the
 * plug-in's TestPluginProbe through Probe and compares the copied record, the entry name or the
 * call count with what the proxy was given. SetAnswer sets what the following entries answer, so a
 * FALSE from the plug-in can be seen coming back through a proxy.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "devices/plugins/CQVBOFAPIProxy.h"
#include "devices/plugins/CQVDMAPIProxy.h"
#include "devices/plugins/CQVFREAPIProxy.h"
#include "devices/plugins/CQVTSTAPIProxy.h"
#include "devices/plugins/tests/PluginTestSupport.h"

using namespace plugintest;

namespace {

// Rebuilds a typed record from the probe's byte copy with memcpy, since lastRecord is a plain byte
// array; sizeof(Record) must not exceed kProbeRecordBytes (2048).
template <typename Record>
Record LastRecord(const TestPluginProbe& probe) {
  Record record;
  std::memcpy(&record, probe.lastRecord, sizeof record);
  return record;
}

// Each row gives the proxy, the plug-in variant, whether Connect should succeed and the type the
// plug-in should find in the host record it was opened with.
TEST(TypedProxyTest, EachKindTellsItsTypeAndNeedsEveryEntry) {
  CQVDMAPIProxy dm;
  CQVBOFAPIProxy bof;
  CQVFREAPIProxy fre;
  CQVTSTAPIProxy tst;
  const struct {
    CQVAPIProxy* proxy;
    const char* plugin;
    BOOL connects;
    DWORD type;
  } cases[] = {
      { &dm, "dm", TRUE, 1 },
      { &bof, "bof", TRUE, 2 },
      { &fre, "fre", TRUE, 3 },
      { &tst, "tst", TRUE, 0x80000001 },
      { &bof, "bof_no_errmsg", FALSE, 0 },
      { &fre, "fre_no_readzones", FALSE, 0 },
      { &tst, "tst_no_modalui", FALSE, 0 },
  };
  // The same proxy objects are reused, so the rows expected to fail run on proxies that were
  // already loaded, and a refused Connect must still leave IsLoaded FALSE.
  for (const auto& c : cases) {
    EXPECT_EQ(c.proxy->Connect(Wide(Built(c.plugin))), c.connects) << c.plugin;
    EXPECT_EQ(c.proxy->IsLoaded(), c.connects) << c.plugin;
    // A refused plug-in opened no session, so its probe is not read.
    if (!c.connects) continue;
    const TestPluginProbe probe = Probe(*c.proxy);
    EXPECT_EQ(probe.proxyInfo.dwType, c.type) << c.plugin;
    EXPECT_EQ(probe.proxyInfo.dwAPIVersion, 0x01000001u) << c.plugin;
  }
}

// The 600-character text must arrive cut to 511 characters in the 512-character field, which
// leaves room for the terminator.
TEST(TypedProxyTest, BatchOutputTextsAreCutToTheirFields) {
  CQVBOFAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("bof"))));
  const std::u16string longText(600, u'x');
  const char16_t* second = u"second";

  // The second and third texts are expected to arrive as the very pointers passed, while the first
  // is copied into the record's field.
  ASSERT_TRUE(proxy.Initialize(longText.c_str(), 42, second, nullptr));
  auto init = LastRecord<QVBOFAPI_INITIALIZE_PARAM>(Probe(proxy));
  EXPECT_EQ(FieldText(init.szText, 512), longText.substr(0, 511));
  EXPECT_EQ(init.lValue, 42);
  EXPECT_EQ(init.pszText2, second);
  EXPECT_EQ(init.pszText3, nullptr);

  ASSERT_TRUE(proxy.XferFile(1, 2, 3, longText.c_str()));
  auto xfer = LastRecord<QVBOFAPI_XFERFILE_PARAM>(Probe(proxy));
  EXPECT_EQ(FieldText(xfer.szText, 512), longText.substr(0, 511));
  EXPECT_EQ(xfer.lValue3, 3);

  // Abort is expected to pass no record, so the probe's record pointer is null; after
  // SetAnswer(FALSE), EndDoc still delivers its record but answers FALSE.
  ASSERT_TRUE(proxy.Abort());
  EXPECT_EQ(Probe(proxy).pLastRecord, nullptr);
  SetAnswer(proxy, FALSE);
  EXPECT_FALSE(proxy.EndDoc(1, 2, u"doc"));
  auto endDoc = LastRecord<QVBOFAPI_ENDDOC_PARAM>(Probe(proxy));
  EXPECT_EQ(endDoc.lValue2, 2);
}

// The null CDC and CWnd forms must fail before the plug-in is called, which the unchanged nCalls
// proves; a raw HDC goes through unchanged.
TEST(TypedProxyTest, TestPluginDrawsOnlyWithADeviceContextOrWindow) {
  CQVTSTAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("tst"))));
  const int calls = Probe(proxy).nCalls;
  EXPECT_FALSE(proxy.Draw(static_cast<CDC*>(nullptr), 0, 0, 10, 10));
  EXPECT_FALSE(proxy.Draw(static_cast<CDC*>(nullptr), RECT { 1, 2, 3, 4 }));
  EXPECT_FALSE(proxy.DrawEx(static_cast<CWnd*>(nullptr)));
  EXPECT_EQ(Probe(proxy).nCalls, calls);

  ASSERT_TRUE(proxy.Draw(reinterpret_cast<HDC>(0x1234), 1, 2, 3, 4));
  auto draw = LastRecord<QVTSTAPI_DRAW_PARAM>(Probe(proxy));
  EXPECT_EQ(draw.hDC, reinterpret_cast<HDC>(0x1234));
  EXPECT_EQ(draw.nBottom, 4);
}

// Before Connect and after Disconnect, SetImage answers FALSE while ReadZones and Uninitialize
// raise the SDK exception.
TEST(TypedProxyTest, RecognitionProxyRecordsAndItsDisconnectedForms) {
  CQVFREAPIProxy proxy;
  EXPECT_FALSE(proxy.SetImage(nullptr));
  EXPECT_TRUE(RaisesSdkException([&] { proxy.ReadZones(nullptr, 1); }));
  EXPECT_TRUE(RaisesSdkException([&] { proxy.Uninitialize(); }));

  ASSERT_TRUE(proxy.Connect(Wide(Built("fre"))));
  WORD omr = 0;
  proxy.GetSupportedOMRInfo(omr);
  EXPECT_EQ(omr, 0x1234);
  ASSERT_TRUE(proxy.Initialize(u"eng", 7, 8, 9));
  auto init = LastRecord<QVFREAPI_INITIALIZE_PARAM>(Probe(proxy));
  EXPECT_EQ(std::u16string(init.pszText), u"eng");
  EXPECT_EQ(init.wValue3, 9);
  proxy.Uninitialize();
  EXPECT_EQ(FieldText(Probe(proxy).szLastEntry, 64), u"Uninitialize");

  proxy.Disconnect();
  EXPECT_FALSE(proxy.SetImage(nullptr));
  EXPECT_TRUE(RaisesSdkException([&] { proxy.ReadZones(nullptr, 1); }));
}

// Plus returns its answer through the reference: 2.5 goes in and 3.5 comes back. GetResult turns
// the plug-in's text into a CString.
TEST(TypedProxyTest, ArithmeticProxyPassesValuesBothWays) {
  CQVDMAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("dm"))));
  double result = 0;
  ASSERT_TRUE(proxy.Plus(2.5, result));
  EXPECT_EQ(result, 3.5);
  CString text;
  ASSERT_TRUE(proxy.GetResult(u"sum", text));
  EXPECT_EQ(text.ToUtf8(), "result of sum");
  proxy.DrawResult(nullptr, 1, 2, 3);
  EXPECT_EQ(FieldText(Probe(proxy).szLastEntry, 64), u"drawresult");
}

}  // namespace
