// The Still Image calls of a capture program over the platform's service, with SANE's test
// backend and a registry of the test's own.
#include "devices/sti/CQVSTI.h"
#include "foundation/util/DPXPath.h"
#include "platform/sti/tests/StiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same key prefix that GetDeviceEventList opens, so values set under it are what the code
// under test reads.
const CString kClass = u"SYSTEM\\ControlSet001\\Control\\Class\\";
// Installed as event 0000's GUID and later compared with the spelling the event list gives back.
constexpr const char* kScanGuid = "{A6C5A715-8C6E-11D2-977A-0000F87A926F}";

// Writes each event as [key|name|guid] in list order, so one string comparison checks both
// contents and order.
std::string Events(const CQVSTIEventItemList& list) {
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString key, name, guid;
    list.Get(i, key, name, guid);
    out += "[" + key.ToUtf8() + "|" + name.ToUtf8() + "|" + guid.ToUtf8() + "]";
  }
  return out;
}

}  // namespace

class STI : public ::testing::Test {
protected:
  // The events of test:1 as a device installer would leave them, with some that do not count.
  void InstallEvents() {
    const CString events = kClass + u"test:1\\Events\\";
    StiTestEnvironment::SetText(events + u"0000", nullptr, u"Scan");
    StiTestEnvironment::SetText(events + u"0000", u"GUID", CString::FromUtf8(kScanGuid));
    StiTestEnvironment::SetText(events + u"0001", nullptr, u"copy");
    StiTestEnvironment::SetText(events + u"0001", u"GUID", u"{B441F425-8C6E-11D2-977A-0000F87A926F}");
    StiTestEnvironment::SetText(events + u"0002", nullptr, u"Fax");
    StiTestEnvironment::SetText(events + u"0002", u"GUID", u"{C00EB793-8C6E-11D2-977A-0000F87A926F}");
    // Only 0000 to 0002 carry both texts. 0003 has no default value, and 0004's default value is a
    // DWORD. 0005's name of 128 units is 256 bytes, which with its terminator exceeds kValueBytes.
    // All three are therefore left out.
    StiTestEnvironment::SetText(events + u"0003", u"GUID", u"{no default value}");
    StiTestEnvironment::SetText(events + u"0004", u"GUID", u"{name not a text}");
    StiTestEnvironment::SetDword(events + u"0004", nullptr, 7);
    StiTestEnvironment::SetText(events + u"0005", nullptr, CString(u'x', 128));
    StiTestEnvironment::SetText(events + u"0005", u"GUID", u"{name longer than 256 bytes}");
  }

  StiTestEnvironment m_environment;
};

TEST_F(STI, WithoutTheServiceEveryCallFailsAndEachTriesAgain) {
  StiTestEnvironment::DisableService(true);
  CQVSTI sti;
  CQVSTIDeviceItemList devices;
  // A stale item shows that the failing GetDeviceList still empties the list.
  devices.Add(u"old", u"", u"", u"", u"");
  CQVSTIEventItemList events;
  CString device, event, name;
  int index = 5;
  EXPECT_EQ(sti.GetSTI(), nullptr);
  EXPECT_FALSE(sti.RegisterApp(u"Capture", u"/opt/qv/Capture"));
  EXPECT_FALSE(sti.UnRegisterApp(u"Capture"));
  EXPECT_FALSE(sti.GetLaunchInfo(device, event));
  EXPECT_FALSE(sti.GetLaunchInfoEx(device, event, name, index));
  EXPECT_FALSE(sti.GetDeviceList(devices));
  EXPECT_EQ(devices.GetCount(), 0);
  EXPECT_FALSE(sti.IsDeviceOnline(u"test:0"));
  EXPECT_FALSE(sti.FindFirstQuelmScanner(device));
  EXPECT_FALSE(sti.GetDeviceTWAINName(u"test:0", name));

  StiTestEnvironment::DisableService(false);
  // The same object tries again now that the service is back, and the upper-case name still
  // matches test:0.
  EXPECT_TRUE(sti.IsDeviceOnline(u"TEST:0"));
  EXPECT_NE(sti.GetSTI(), nullptr);
}

TEST_F(STI, DevicesAreListedAndTheMakersScannerFoundByItsFriendlyName) {
  CQVSTI sti;
  CQVSTIDeviceItemList devices;
  ASSERT_TRUE(sti.GetDeviceList(devices));
  // The listing holds test:0 and test:1, in that order.
  ASSERT_EQ(devices.GetCount(), 2);
  CString name, vendor, description, port, local;
  ASSERT_TRUE(devices.Get(1, name, vendor, description, port, local));
  EXPECT_EQ((name + u"|" + vendor + u"|" + description + u"|" + port + u"|" + local).ToUtf8(),
            "test:1|Noname|frontend-tester|test:1|Noname frontend-tester");
  EXPECT_TRUE(sti.IsDeviceOnline(u"test:1"));
  EXPECT_FALSE(sti.IsDeviceOnline(u"test:2"));

  CString device;
  // Neither device carries the brand in any searched text yet.
  EXPECT_FALSE(sti.FindFirstQuelmScanner(device));
  // This value puts the brand into one of the texts FindFirstQuelmScanner searches, and the next
  // listing picks it up.
  StiTestEnvironment::SetText(kClass + u"test:1", u"FriendlyName", u"Empfang (QUELM)");
  ASSERT_TRUE(sti.FindFirstQuelmScanner(device));
  EXPECT_EQ(device.ToUtf8(), "test:1");
}

TEST_F(STI, ADevicesTwainSourceIsItsOwnUnlessItsKeyNamesAnother) {
  // Only test:1 gets a TwainDS value; test:0 is answered with its own name, and the unlisted
  // test:5 fails.
  StiTestEnvironment::SetText(kClass + u"test:1\\DeviceData", u"TwainDS", u"Empfang");
  CQVSTI sti;
  CString name;
  ASSERT_TRUE(sti.GetDeviceTWAINName(u"test:0", name));
  EXPECT_EQ(name.ToUtf8(), "test:0");
  ASSERT_TRUE(sti.GetDeviceTWAINName(u"test:1", name));
  EXPECT_EQ(name.ToUtf8(), "Empfang");
  EXPECT_FALSE(sti.GetDeviceTWAINName(u"test:5", name));
}

TEST_F(STI, AnEmptyPathRegistersThisProgram) {
  CQVSTI sti;
  // An empty path makes RegisterApp register this program's own path, which is read back below
  // from the registration key.
  ASSERT_TRUE(sti.RegisterApp(u"Capture", u""));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\StillImage\\Registered Applications", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR path[1024] = {};
  DWORD size = sizeof path;
  ASSERT_EQ(RegQueryValueExW(key, u"Capture", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  CString program;
  DPXGetModuleFilePath(nullptr, program);
  EXPECT_FALSE(program.IsEmpty());
  EXPECT_EQ(CString(path).ToUtf8(), program.ToUtf8());

  EXPECT_TRUE(sti.UnRegisterApp(u"Capture"));
  // The second unregistration fails because the name is no longer registered.
  EXPECT_FALSE(sti.UnRegisterApp(u"Capture"));
}

TEST_F(STI, ADevicesEventsWithBothTextsAreListedSortedByName) {
  InstallEvents();
  CQVSTI sti;
  CQVSTIEventItemList events;
  // The spaces around the name are trimmed before the registry key is built.
  ASSERT_TRUE(sti.GetDeviceEventList(u" test:1 ", events));
  // The order is Fax, Scan, copy, capitals first, and events 0003 to 0005 are absent.
  EXPECT_EQ(Events(events),
            std::string("[0002|Fax|{C00EB793-8C6E-11D2-977A-0000F87A926F}][0000|Scan|") + kScanGuid +
                "][0001|copy|{B441F425-8C6E-11D2-977A-0000F87A926F}]");

  struct Case {
    const char* what;
    const char16_t* device;
  };
  // "  " trims to nothing, test:0 has no Events key, and a backslash is refused before any key is
  // opened.
  const Case failures[] = {
      {"no name", u"  "},
      {"a device without events", u"test:0"},
      {"a name that reaches another device's keys", u"x\\..\\test:1"},
  };
  for (const Case& c : failures) {
    // A stale item before each call shows that the failure still leaves the list empty.
    events.Add(u"old", u"old", u"old");
    EXPECT_FALSE(sti.GetDeviceEventList(c.device, events)) << c.what;
    EXPECT_EQ(events.GetCount(), 0) << c.what;
  }
}

TEST_F(STI, LaunchInformationNamesTheDeviceAndItsEvent) {
  InstallEvents();
  CQVSTI sti;
  CString device, guid, name;
  int index = 5;
  // Without launch information the call fails inside GetLaunchInfo, so index keeps its 5.
  EXPECT_FALSE(sti.GetLaunchInfoEx(device, guid, name, index)) << "not started for an event";
  EXPECT_EQ(index, 5);

  // These variables are what the service reports as the launch device and event; the GUID is given
  // in small letters.
  ScopedEnvironment launchDevice("QV_STI_DEVICE", "test:1");
  ScopedEnvironment launchEvent("QV_STI_EVENT", "{a6c5a715-8c6e-11d2-977a-0000f87a926f}");
  ASSERT_TRUE(sti.GetLaunchInfo(device, guid));
  EXPECT_EQ(device.ToUtf8(), "test:1");
  EXPECT_EQ(guid.ToUtf8(), "{a6c5a715-8c6e-11d2-977a-0000f87a926f}");
  ASSERT_TRUE(sti.GetLaunchInfoEx(device, guid, name, index));
  EXPECT_EQ(name.ToUtf8(), "Scan");
  EXPECT_EQ(guid.ToUtf8(), kScanGuid) << "the GUID as the device's event list spells it";
  // The sorted list is Fax, Scan, copy, so Scan sits at index 1.
  EXPECT_EQ(index, 1);

  // No event of test:1 carries this GUID, so the look-up fails and index becomes -1.
  ScopedEnvironment otherEvent("QV_STI_EVENT", "{00000000-0000-0000-0000-000000000000}");
  EXPECT_FALSE(sti.GetLaunchInfoEx(device, guid, name, index));
  EXPECT_EQ(index, -1);
  // The three-argument overload fails in the same way.
  EXPECT_FALSE(sti.GetLaunchInfoEx(device, guid, name));
}
