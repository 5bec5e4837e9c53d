#pragma once
// Helpers of the plug-in tests: the built test plug-ins, scratch folders to place them in, and the
// test plug-in's probe.

#include <filesystem>
#include <functional>
#include <string>

#include "devices/plugins/CQVAPIProxy.h"
#include "foundation/util/CDPXBuffer.h"
#include "devices/plugins/tests/TestPluginProbe.h"

namespace plugintest {

// The built test plug-in of that name ("tst", "bof", ...).
std::filesystem::path Built(const std::string& name);
CString Wide(const std::filesystem::path& path);

// A fresh folder, removed with its content at the end.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return m_path; }
  // Copies a built plug-in into the folder (or a sub-folder) and answers the copy's path.
  std::filesystem::path Place(const std::string& name, const std::string& as = "", const std::string& sub = "");
  void Write(const std::string& relative, const std::string& content);

private:
  std::filesystem::path m_path;
};

// What the plug-in behind a connected proxy has recorded.
TestPluginProbe Probe(CQVAPIProxy& proxy);
// What the plug-in's entries answer from now on.
void SetAnswer(CQVAPIProxy& proxy, BOOL answer);
// Whether the call raises the SDK's exception.
bool RaisesSdkException(const std::function<void()>& call);
// A memory buffer's bytes, and a buffer filled with bytes.
std::string Bytes(CDPXGMemBuffer& buffer);
void Fill(CDPXGMemBuffer& buffer, const std::string& bytes);
// The text of a fixed UTF-16 field, up to its NUL.
std::u16string FieldText(const WCHAR* field, size_t units);

}  // namespace plugintest
