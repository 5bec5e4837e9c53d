// Binding a provider's entry points: all eight by their own names, or none at all.
#include "platform/core/module.h"
#include "platform/mapi/MapiEntryPoints.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Stand-ins that only need addresses of their own; they are never called.
template <int N>
void Entry() {
  static volatile int calls = 0;
  calls = calls + N;
}

const std::array<BUILTIN_EXPORT, 8> kEntries = {{
    {"MAPILogon", &Entry<1>},
    {"MAPILogoff", &Entry<2>},
    {"MAPISendMail", &Entry<3>},
    {"MAPIResolveName", &Entry<4>},
    {"MAPIFreeBuffer", &Entry<5>},
    {"MAPIReadMail", &Entry<6>},
    {"MAPIFindNext", &Entry<7>},
    {"MAPIDeleteMail", &Entry<8>},
}};

// What is bound, in the order of kEntries.
std::array<FARPROC, 8> Bound(const MapiEntryPoints& entries) {
  return {reinterpret_cast<FARPROC>(entries.Logon),      reinterpret_cast<FARPROC>(entries.Logoff),
          reinterpret_cast<FARPROC>(entries.SendMail),   reinterpret_cast<FARPROC>(entries.ResolveName),
          reinterpret_cast<FARPROC>(entries.FreeBuffer), reinterpret_cast<FARPROC>(entries.ReadMail),
          reinterpret_cast<FARPROC>(entries.FindNext),   reinterpret_cast<FARPROC>(entries.DeleteMail)};
}

// A provider with every entry point except `missing` (none: a whole one).
HMODULE ProviderWithout(const std::string& missing) {
  std::vector<BUILTIN_EXPORT> exports;
  for (const BUILTIN_EXPORT& entry : kEntries)
    if (entry.name != missing) exports.push_back(entry);
  return RegisterBuiltinModule(u"MapiBindTest.dll", exports.data(), static_cast<int>(exports.size()));
}

}  // namespace

TEST(MapiEntryPoints, AWholeProviderBindsEachEntryPointByItsOwnName) {
  MapiEntryPoints entries;
  ASSERT_TRUE(entries.Bind(ProviderWithout("")));
  const std::array<FARPROC, 8> bound = Bound(entries);
  for (size_t i = 0; i < kEntries.size(); ++i) EXPECT_EQ(bound[i], kEntries[i].proc) << kEntries[i].name;

  entries.Clear();
  for (const FARPROC proc : Bound(entries)) EXPECT_EQ(proc, nullptr);
}

TEST(MapiEntryPoints, AProviderLackingAnyEntryPointLeavesNothingBound) {
  for (const BUILTIN_EXPORT& missing : kEntries) {
    // Bound to a whole provider first: a failed bind must not leave the earlier entry points.
    MapiEntryPoints entries;
    ASSERT_TRUE(entries.Bind(ProviderWithout("")));
    EXPECT_FALSE(entries.Bind(ProviderWithout(missing.name))) << missing.name;
    for (const FARPROC proc : Bound(entries)) EXPECT_EQ(proc, nullptr) << missing.name;
  }
  MapiEntryPoints entries;
  EXPECT_FALSE(entries.Bind(nullptr));
  for (const FARPROC proc : Bound(entries)) EXPECT_EQ(proc, nullptr) << "no library";
}
