/*
 * Supplies the shared pieces of the plug-in tests: paths of the built test plug-ins, temporary
 * folders to copy them into, and calls into a loaded test plug-in. Test.Probe and Test.SetAnswer
 * are looked up by name on the proxy's session, so the proxy must be connected before Probe or
 * SetAnswer is used.
 */
#include "devices/plugins/tests/PluginTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/sdk/CQVException.h"

namespace plugintest {

// An empty buffer returns early, so Lock is called only when there are bytes to copy.
std::string Bytes(CDPXGMemBuffer& buffer) {
  if (buffer.GetSize() == 0) return {};
  std::string bytes(reinterpret_cast<const char*>(buffer.Lock()), buffer.GetSize());
  buffer.Unlock();
  return bytes;
}

void Fill(CDPXGMemBuffer& buffer, const std::string& bytes) {
  std::memcpy(buffer.AllocAndLock(static_cast<DWORD>(bytes.size())), bytes.data(), bytes.size());
  buffer.Unlock();
}

// qvtestdep is built as a separate library with the lib prefix in a dep sub-folder; every other
// name is a plug-in directly in the test plug-in folder.
std::filesystem::path Built(const std::string& name) {
  if (name == "qvtestdep") return std::filesystem::path(QV_TEST_PLUGIN_DIR) / "dep" / "libqvtestdep.so";
  return std::filesystem::path(QV_TEST_PLUGIN_DIR) / (name + ".so");
}

CString Wide(const std::filesystem::path& path) { return CString::FromUtf8(path.string()); }

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvplugins-XXXXXX").string();
  // mkdtemp creates the folder and fills in the six X characters in place, which is why the
  // pattern is a writable string.
  m_path = ::mkdtemp(pattern.data());
}

ScratchFolder::~ScratchFolder() {
  // Removal errors go into an error code that is ignored rather than being thrown from the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchFolder::Place(const std::string& name, const std::string& as, const std::string& sub) {
  const std::filesystem::path folder = sub.empty() ? m_path : m_path / sub;
  std::filesystem::create_directories(folder);
  const std::filesystem::path source = Built(name);
  // An empty `as` keeps the built file's own name. The copy overwrites, so a test can place the
  // same name twice.
  const std::filesystem::path target = folder / (as.empty() ? source.filename().string() : as);
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void ScratchFolder::Write(const std::string& relative, const std::string& content) {
  const std::filesystem::path target = m_path / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
}

namespace {
PFN_QVAPI_ENTRY TestEntry(CQVAPIProxy& proxy, LPCWSTR name) {
  void* function = nullptr;
  EXPECT_TRUE(proxy.GetProcAddress(proxy.GetSession(), name, &function));
  return reinterpret_cast<PFN_QVAPI_ENTRY>(function);
}
}  // namespace

TestPluginProbe Probe(CQVAPIProxy& proxy) {
  TestPluginProbe probe {};
  // If the entry is missing, the probe stays zeroed; TestEntry has already reported the failed
  // lookup.
  if (PFN_QVAPI_ENTRY entry = TestEntry(proxy, u"Test.Probe")) entry(proxy.GetSession(), &probe);
  return probe;
}

void SetAnswer(CQVAPIProxy& proxy, BOOL answer) {
  int value = answer;
  if (PFN_QVAPI_ENTRY entry = TestEntry(proxy, u"Test.SetAnswer")) entry(proxy.GetSession(), &value);
}

// Answers true only for a thrown CException pointer of the SDK's kind. Any other CException is
// deleted and answers false, as does a call that returns normally.
bool RaisesSdkException(const std::function<void()>& call) {
  try {
    call();
  } catch (CException* error) {
    const bool sdk = error->IsKindOf(RUNTIME_CLASS(CQVException));
    error->Delete();
    return sdk;
  }
  return false;
}

std::u16string FieldText(const WCHAR* field, size_t units) {
  // Stops at the first NUL or after `units` characters, so a field filled to its end without a NUL
  // gives all `units` characters.
  return std::u16string(field, std::find(field, field + units, u'\0'));
}

}  // namespace plugintest
