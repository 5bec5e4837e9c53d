#pragma once
// For tests of the Still Image service and its callers: a registry and a SANE configuration of
// the test's own. SANE is set to its "test" backend alone, with the given number of devices
// ("test:0", "test:1", ...; vendor "Noname", model "frontend-tester"), so that no real scanner
// is looked for.

#include "platform/core/CString.h"
#include "platform/core/registry.h"
#include "platform/core/tests/TestFolder.h"

#include <string>

class StiTestEnvironment {
public:
  explicit StiTestEnvironment(int devices = 2) {
    m_folder.MakeFolder("sane");
    m_folder.Write("sane/dll.conf", "test\n");
    m_folder.Write("sane/test.conf", "number_of_devices " + std::to_string(devices) + "\n");
  }

  // Sets a text value of a local-machine key, making the key.
  static void SetText(const CString& key, LPCWSTR name, const CString& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    const DWORD bytes = static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR));
    EXPECT_EQ(RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }

  // Sets a dword value of a local-machine key, making the key.
  static void SetDword(const CString& key, LPCWSTR name, DWORD value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(handle);
  }

  // Turns the Still Image service off (its start type "disabled") or on again.
  static void DisableService(bool disabled) {
    SetDword(u"SYSTEM\\CurrentControlSet\\Services\\StiSvc", u"Start", disabled ? 4 : 3);
  }

  const TestFolder& Folder() const { return m_folder; }

private:
  TestFolder m_folder;
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("registry").c_str() };
  ScopedEnvironment m_sane { "SANE_CONFIG_DIR", m_folder.Native("sane").c_str() };
  ScopedEnvironment m_device { "QV_STI_DEVICE", nullptr };
  ScopedEnvironment m_event { "QV_STI_EVENT", nullptr };
};
