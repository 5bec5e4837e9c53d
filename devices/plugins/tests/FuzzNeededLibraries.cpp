// The needed-library reader of the plug-in loader: any file must give names that are not empty,
// hold no NUL and come from inside the file.

#include "devices/plugins/QVPluginDependencies.h"
#include "tools/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = fuzz::WriteFile("plugin.so", data, size);
  for (const std::string& name : QVReadNeededLibraries(path.ToUtf8())) {
    fuzz::Check(!name.empty(), "a needed name is empty");
    fuzz::Check(name.find('\0') == std::string::npos, "a needed name holds a NUL");
    fuzz::Check(name.size() < size, "a needed name is longer than the file");
  }
  return 0;
}
