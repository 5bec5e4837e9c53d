// The Still Image service over SANE's test backend, with a registry of the test's own.
#include "platform/sti/SaneDevices.h"
#include "platform/sti/tests/StiTestSupport.h"
#include "platform/sti/sti.h"

#include "platform/core/globalmem.h"
#include "platform/core/module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The interface's destructor is protected and Release frees the object, so the smart pointer calls
// Release instead of delete.
struct Release {
  void operator()(IStillImageW* sti) const { sti->Release(); }
};
using StiPointer = std::unique_ptr<IStillImageW, Release>;

StiPointer Create() {
  IStillImageW* sti = nullptr;
  // EXPECT is used so the function can still return; after a failure the pointer is null and the
  // caller's ASSERT_TRUE stops the test.
  EXPECT_EQ(StiCreateInstanceW(GetModuleHandleW(nullptr), STI_VERSION, &sti, nullptr), S_OK);
  return StiPointer(sti);
}

std::string Utf8(LPCWSTR text) { return CString(text).ToUtf8(); }

// "internal|vendor|description|port|local|type" for each device.
std::vector<std::string> Devices(IStillImageW& sti, DWORD type, HRESULT expected = S_OK) {
  // Non-zero and non-null presets let the failure path prove that GetDeviceList clears both
  // outputs instead of leaving them.
  DWORD count = 99;
  LPVOID buffer = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ(sti.GetDeviceList(type, 0, &count, &buffer), expected);
  std::vector<std::string> out;
  if (expected != S_OK) {
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, nullptr);
    return out;
  }
  // The text pointers point into the same block, so LocalFree waits until every record has been
  // read.
  const auto* records = static_cast<const STI_DEVICE_INFORMATIONW*>(buffer);
  for (DWORD i = 0; i < count; ++i) {
    const STI_DEVICE_INFORMATIONW& r = records[i];
    EXPECT_EQ(r.dwSize, sizeof(STI_DEVICE_INFORMATIONW));
    out.push_back(Utf8(r.szDeviceInternalName) + "|" + Utf8(r.pszVendorDescription) + "|" +
                  Utf8(r.pszDeviceDescription) + "|" + Utf8(r.pszPortName) + "|" + Utf8(r.pszLocalName) + "|" +
                  std::to_string(r.DeviceType));
  }
  LocalFree(buffer);
  return out;
}

}  // namespace

class StillImage : public ::testing::Test {
protected:
  // Each test gets its own registry folder, a SANE configuration with two test devices, and unset
  // launch variables.
  StiTestEnvironment m_environment;
};

TEST_F(StillImage, TheInterfaceIsMadeOnlyForARightCallWhileTheServiceRuns) {
  // A non-null preset shows that the first failing call clears the output.
  IStillImageW* sti = reinterpret_cast<IStillImageW*>(1);
  const HINSTANCE program = GetModuleHandleW(nullptr);
  EXPECT_EQ(StiCreateInstanceW(nullptr, STI_VERSION, &sti, nullptr), STIERR_INVALID_PARAM);
  EXPECT_EQ(sti, nullptr);
  // Any non-null `outer`, here a pointer to `sti`, is refused.
  EXPECT_EQ(StiCreateInstanceW(program, STI_VERSION, &sti, &sti), STIERR_INVALID_PARAM);
  // STI_VERSION_REAL alone lacks the Unicode flag; the next call has the flag, but its version 1
  // is below 2.
  EXPECT_EQ(StiCreateInstanceW(program, STI_VERSION_REAL, &sti, nullptr), STIERR_OLD_VERSION);
  EXPECT_EQ(StiCreateInstanceW(program, STI_VERSION_FLAG_UNICODE | 1, &sti, nullptr), STIERR_OLD_VERSION);
  EXPECT_EQ(StiCreateInstanceW(program, STI_VERSION, nullptr, nullptr), STIERR_INVALID_PARAM);

  // Writes Start = 4, the one value that blocks creation.
  StiTestEnvironment::DisableService(true);
  EXPECT_EQ(StiCreateInstanceW(program, STI_VERSION, &sti, nullptr), STIERR_SERVICE_DISABLED);
  EXPECT_EQ(sti, nullptr);
  // Writes Start = 3; any value but 4 lets creation succeed.
  StiTestEnvironment::DisableService(false);
  ASSERT_EQ(StiCreateInstanceW(program, STI_VERSION, &sti, nullptr), S_OK);
  // Release frees the object and answers 0; `sti` is not used afterwards.
  EXPECT_EQ(sti->Release(), 0u);
}

TEST_F(StillImage, DevicesComeFromSaneWithTheirNamesTypesAndFriendlyNames) {
  // Only test:1 gets a FriendlyName; test:0 falls back to its trimmed "vendor model".
  StiTestEnvironment::SetText(u"SYSTEM\\ControlSet001\\Control\\Class\\test:1", u"FriendlyName", u"Scanner am Empfang");
  StiPointer sti = Create();
  ASSERT_TRUE(sti);
  // The fields are the internal name, vendor, model, the port (equal to the internal name), the
  // local name and type 1 (scanner).
  const std::vector<std::string> all = {
      "test:0|Noname|frontend-tester|test:0|Noname frontend-tester|1",
      "test:1|Noname|frontend-tester|test:1|Scanner am Empfang|1",
  };
  EXPECT_EQ(Devices(*sti, StiDeviceTypeDefault), all);
  // The scanner filter keeps both devices because their SANE type does not mention "camera"; the
  // camera filter then finds none yet still succeeds.
  EXPECT_EQ(Devices(*sti, StiDeviceTypeScanner), all);
  EXPECT_TRUE(Devices(*sti, StiDeviceTypeDigitalCamera).empty());
}

TEST_F(StillImage, WithoutScanimageTheListFails) {
  m_environment.Folder().MakeFolder("empty");
  // With PATH pointing at an empty folder, scanimage cannot be started, so listing fails with
  // STIERR_GENERIC; Devices then checks that count is 0 and buffer null.
  ScopedEnvironment path("PATH", m_environment.Folder().Native("empty").c_str());
  StiPointer sti = Create();
  ASSERT_TRUE(sti);
  Devices(*sti, StiDeviceTypeDefault, STIERR_GENERIC);
}

TEST(SaneListing, RecordsWithoutEveryFieldAreLeftOut) {
  struct Case {
    const char* what;
    std::string listing;
    std::vector<std::string> names;
  };
  // 0x1F separates fields and 0x1E ends a record. Literals are split after an escape, as in "\x1f"
  // "flatbed", because the next letter is a hex digit and would otherwise extend the escape.
  const Case cases[] = {
      {"nothing", "", {}},
      {"two devices", "a:0\x1fV\x1fM\x1f" "flatbed scanner\x1e" "b:1\x1fV\x1fM\x1fstill camera\x1e", {"a:0", "b:1"}},
      {"a last record cut short", "a:0\x1fV\x1fM\x1ft\x1e" "b:1\x1fV", {"a:0"}},
      {"a record with a field too many", "a:0\x1fV\x1fM\x1ft\x1f" "x\x1e", {}},
      {"no name", "\x1fV\x1fM\x1ft\x1e", {}},
      {"no record separator at the end", "a:0\x1fV\x1fM\x1ft", {"a:0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const qvsti::SaneDevice& device : qvsti::ParseSaneListing(c.listing)) names.push_back(device.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST_F(StillImage, DeviceValuesComeFromTheDevicesKeyAndTheTwainSourceDefaultsToTheDevice) {
  // A stored TwainDS exists only for test:1, so test:0 exercises the fallback.
  StiTestEnvironment::SetText(u"SYSTEM\\ControlSet001\\Control\\Class\\test:1\\DeviceData", u"TwainDS", u"Empfang");
  StiPointer sti = Create();
  ASSERT_TRUE(sti);
  struct Case {
    const char* what;
    const char16_t* device;
    const char16_t* value;
    DWORD room;
    HRESULT result;
    const char* text;
    DWORD size;
  };
  const Case cases[] = {
      {"a device without a value of its own", u"test:0", u"TwainDS", 256, S_OK, "test:0", 14},
      {"the same, its name spelt otherwise", u"TEST:0", u"twainds", 256, S_OK, "test:0", 14},
      {"a device with a value", u"test:1", u"TwainDS", 256, S_OK, "Empfang", 16},
      {"a buffer too small", u"test:0", u"TwainDS", 13, STIERR_BUFFER_TOO_SMALL, "", 14},
      {"another value", u"test:0", u"Vendor", 256, STIERR_OBJECTNOTFOUND, "", 256},
      {"a device SANE does not find", u"test:7", u"TwainDS", 256, STIERR_OBJECTNOTFOUND, "", 256},
      {"a name of several keys", u"test:1\\DeviceData", u"TwainDS", 256, STIERR_INVALID_DEVICE_NAME, "", 256},
  };
  for (const Case& c : cases) {
    // The buffer is zeroed so that a call which writes nothing reads back as "".
    BYTE data[256] = {};
    DWORD type = 0;
    DWORD size = c.room;
    EXPECT_EQ(sti->GetDeviceValue(c.device, c.value, &type, data, &size), c.result) << c.what;
    EXPECT_EQ(Utf8(reinterpret_cast<LPCWSTR>(data)), c.text) << c.what;
    EXPECT_EQ(size, c.size) << c.what;
    if (c.result == S_OK) {
      EXPECT_EQ(type, DWORD(REG_SZ)) << c.what;
    }
  }
  // Without a buffer only the size is asked for, from the registry or not.
  for (const char16_t* device : {u"test:0", u"test:1"}) {
    DWORD size = 0;
    EXPECT_EQ(sti->GetDeviceValue(device, u"TwainDS", nullptr, nullptr, &size), S_OK);
    // device[5] is the digit after "test:".
    EXPECT_EQ(size, device[5] == u'0' ? 14u : 16u);
  }
}

TEST_F(StillImage, LaunchInformationComesFromTheEnvironmentWhenItFits) {
  StiPointer sti = Create();
  ASSERT_TRUE(sti);
  WCHAR device[STI_MAX_INTERNAL_NAME_LENGTH] = {};
  WCHAR event[STI_MAX_INTERNAL_NAME_LENGTH] = {};
  DWORD code = 7;
  // The environment has unset both variables, so no launch information exists.
  EXPECT_EQ(sti->GetSTILaunchInformation(device, &code, event), STIERR_GENERIC) << "not started for an event";

  const std::string guid = "{A6C5A715-8C6E-11D2-977A-0000F87A926F}";
  ScopedEnvironment deviceName("QV_STI_DEVICE", "test:1");
  ScopedEnvironment eventName("QV_STI_EVENT", guid.c_str());
  // The preset code 7 is overwritten with 0.
  ASSERT_EQ(sti->GetSTILaunchInformation(device, &code, event), S_OK);
  EXPECT_EQ(Utf8(device), "test:1");
  EXPECT_EQ(Utf8(event), guid);
  EXPECT_EQ(code, 0u);

  // 128 units is one more than fits with a terminator.
  const std::string tooLong(STI_MAX_INTERNAL_NAME_LENGTH, 'd');
  ScopedEnvironment longName("QV_STI_DEVICE", tooLong.c_str());
  // This marker shows whether the failed call wrote to the buffer.
  device[0] = u'x';
  EXPECT_EQ(sti->GetSTILaunchInformation(device, &code, event), STIERR_GENERIC);
  EXPECT_EQ(device[0], u'x') << "nothing is written when a name does not fit";
}

TEST_F(StillImage, ProgramsAreRegisteredByNameInTheRegistry) {
  StiPointer sti = Create();
  ASSERT_TRUE(sti);
  EXPECT_EQ(sti->RegisterLaunchApplication(u"Capture", u"/opt/qv/Capture"), S_OK);
  // Registering the same name again replaces the path, as the lookup below shows.
  EXPECT_EQ(sti->RegisterLaunchApplication(u"Capture", u"/opt/qv2/Capture"), S_OK);
  EXPECT_EQ(sti->RegisterLaunchApplication(u"", u"/opt/qv/Capture"), STIERR_INVALID_PARAM);
  EXPECT_EQ(sti->RegisterLaunchApplication(u"Other", u""), STIERR_INVALID_PARAM);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\StillImage\\Registered Applications", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR path[64] = {};
  DWORD size = sizeof path;
  DWORD type = 0;
  // The lower-case "capture" finds the value written as "Capture", so value names are matched
  // without regard to case.
  ASSERT_EQ(RegQueryValueExW(key, u"capture", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
  EXPECT_EQ(Utf8(path), "/opt/qv2/Capture");
  RegCloseKey(key);

  EXPECT_EQ(sti->UnregisterLaunchApplication(u"Capture"), S_OK);
  // The first call deleted the value, so a second call finds nothing.
  EXPECT_EQ(sti->UnregisterLaunchApplication(u"Capture"), STIERR_OBJECTNOTFOUND);
}
