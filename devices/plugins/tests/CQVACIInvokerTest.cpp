/*
 * Tests of the configuration and error invokers against the built test plug-in. Each fixture
 * connects a CQVTSTAPIProxy, and the tests drive its invokers. SetAnswer sets what the plug-in
 * answers, and the probe's call count and last record show whether a call reached the plug-in and
 * what it carried.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/plugins/CQVTSTAPIProxy.h"
#include "devices/plugins/tests/PluginTestSupport.h"
#include "platform/ui/afx/CWnd.h"

using namespace plugintest;

namespace {

class InvokerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_proxy.Connect(Wide(Built("tst")))); }

  CQVCFGACIInvoker& Config() { return m_proxy.GetConfigInvoker(); }
  CQVERRACIInvoker& Errors() { return m_proxy.GetErrorInvoker(); }
  TestPluginProbe Probe() { return plugintest::Probe(m_proxy); }

  CQVTSTAPIProxy m_proxy;
};

// A bare CQVAPIProxy is used so that each invoker's Connect can be checked on its own; one missing
// configuration entry leaves that whole interface unbound while the error interface still binds.
TEST(InvokerConnectTest, AMissingEntryLeavesTheInterfaceUnboundAndItsCallsRaise) {
  CQVAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("tst_no_modalui"))));
  CQVCFGACIInvoker config(&proxy);
  CQVERRACIInvoker errors(&proxy);
  EXPECT_FALSE(config.CFGACI_Connect());
  EXPECT_FALSE(config.CFGACI_IsConnected());
  EXPECT_TRUE(errors.ERRACI_Connect());
  EXPECT_TRUE(RaisesSdkException([&] { config.CFGACI_MoveUI(0, 0, 1, 1); }));
  // An invoker with no proxy cannot bind.
  CQVCFGACIInvoker withoutProxy(nullptr);
  EXPECT_FALSE(withoutProxy.CFGACI_Connect());
}

TEST_F(InvokerTest, GetFormsFillTheBufferOnlyWhenThePluginSucceeds) {
  CDPXGMemBuffer buffer;
  Fill(buffer, "old");
  ASSERT_TRUE(Config().CFGACI_GetDefaultConfig(buffer));
  EXPECT_EQ(Bytes(buffer), "plugin-config");

  SetAnswer(m_proxy, FALSE);
  EXPECT_FALSE(Config().CFGACI_GetDefaultConfig(buffer));
  // A failed get leaves the buffer empty, not holding its old bytes.
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_FALSE(Config().CFGACI_LoadConfig(buffer, u"saved"));
  EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST_F(InvokerTest, PassingFormsHandTheBlockOutAndTakeBackWhatThePluginLeaves) {
  CDPXGMemBuffer buffer;
  Fill(buffer, "abc");
  ASSERT_TRUE(Config().CFGACI_ValidateConfig(buffer));
  // The plug-in upper-cases the first byte, so the changed block shows it was handed back.
  EXPECT_EQ(Bytes(buffer), "Abc");
  SetAnswer(m_proxy, FALSE);
  EXPECT_FALSE(Config().CFGACI_SetCurrentConfig(buffer));
  // The buffer reads "abc" again, not "Abc", so even on FALSE the invoker takes back whatever
  // block the plug-in leaves.
  EXPECT_EQ(Bytes(buffer), "abc");

  CDPXGMemBuffer empty;
  SetAnswer(m_proxy, TRUE);
  // An empty block passes and stays empty.
  EXPECT_TRUE(Config().CFGACI_SetUIConfig(empty));
  EXPECT_EQ(empty.GetSize(), 0u);
}

TEST_F(InvokerTest, NamesLongerThan255UnitsAreRefusedBeforeAnyCall) {
  CDPXGMemBuffer buffer;
  Fill(buffer, "abc");
  // 255 units fill the 256-unit field together with its NUL; 256 units cannot fit.
  const std::u16string fits(255, u'n'), tooLong(256, u'n');

  ASSERT_TRUE(Config().CFGACI_SaveConfig(buffer, fits.c_str()));
  EXPECT_EQ(Bytes(buffer), "Abc");
  TestPluginProbe probe = Probe();
  QVACI_DATANAME_PARAM* record = reinterpret_cast<QVACI_DATANAME_PARAM*>(probe.lastRecord);
  EXPECT_EQ(FieldText(record->szName, 256), fits);

  const int calls = probe.nCalls;
  EXPECT_FALSE(Config().CFGACI_SaveConfig(buffer, tooLong.c_str()));
  EXPECT_FALSE(Config().CFGACI_LoadConfig(buffer, tooLong.c_str()));
  EXPECT_FALSE(Config().CFGACI_SaveCurrentConfig(tooLong.c_str()));
  // The unchanged call count shows that oversized names are refused before the plug-in is reached.
  EXPECT_EQ(Probe().nCalls, calls);
  EXPECT_EQ(Bytes(buffer), "Abc");
  EXPECT_TRUE(Config().CFGACI_LoadUIConfig(fits.c_str()));
}

TEST_F(InvokerTest, InterfaceFormsNeedAParentWindow) {
  CDPXGMemBuffer buffer;
  Fill(buffer, "abc");
  CWnd withoutWindow;
  // A null parent, and for ShowModalUI a CWnd with no window, are refused without a call and leave
  // the block untouched.
  const int calls = Probe().nCalls;
  EXPECT_FALSE(Config().CFGACI_ShowModalUI(buffer, nullptr));
  EXPECT_FALSE(Config().CFGACI_ShowModalUI(buffer, &withoutWindow));
  EXPECT_FALSE(Config().CFGACI_BeginUI(buffer, nullptr));
  EXPECT_EQ(Probe().nCalls, calls);
  EXPECT_EQ(Bytes(buffer), "abc");

  // BeginUI hands over whatever handle the parent has.
  EXPECT_TRUE(Config().CFGACI_BeginUI(buffer, &withoutWindow));
  EXPECT_EQ(Bytes(buffer), "Abc");
}

TEST_F(InvokerTest, IntegerRecordsGoBothWays) {
  int own = 5, byDefault = 5;
  ASSERT_TRUE(Config().CFGACI_GetSupportedUIMode(own, byDefault));
  EXPECT_EQ(own, 1);
  EXPECT_EQ(byDefault, 1);
  ASSERT_TRUE(Config().CFGACI_MoveUI(0, 0, 640, 480));
  const TestPluginProbe probe = Probe();
  const auto* move = reinterpret_cast<const QVACI_4INT_PARAM*>(probe.lastRecord);
  EXPECT_EQ(move->n3, 640);
  EXPECT_EQ(move->n4, 480);

  SetAnswer(m_proxy, FALSE);
  EXPECT_FALSE(Config().CFGACI_GetSupportedUIMode(own, byDefault));
  // A failed query zeroes both outputs.
  EXPECT_EQ(own, 0);
  EXPECT_EQ(byDefault, 0);
}

TEST_F(InvokerTest, ErrorInterfaceGivesCodesAndTexts) {
  DWORD code = 99;
  CString message;
  ASSERT_TRUE(Errors().ERRACI_GetLastError(code));
  EXPECT_EQ(code, kTestErrorCode);
  ASSERT_TRUE(Errors().ERRACI_GetErrorMsg(5, message));
  EXPECT_EQ(message.ToUtf8(), "disk full");
  const TestPluginProbe probe = Probe();
  EXPECT_EQ(reinterpret_cast<const QVACI_ERROR_PARAM*>(probe.lastRecord)->dwCode, 5u);
  ASSERT_TRUE(Errors().ERRACI_ClearError());

  SetAnswer(m_proxy, FALSE);
  code = 99;
  EXPECT_FALSE(Errors().ERRACI_GetLastError(code));
  // Unlike the integer query, a failed GetLastError leaves the code as it was.
  EXPECT_EQ(code, 99u);
}

}  // namespace
