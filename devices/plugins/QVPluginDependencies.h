#pragma once
#pragma GCC visibility push(default)
// Internal to the plug-in loader.
//
// The dynamic loader does not look into a plug-in's own folders for the libraries the plug-in needs,
// and its search path cannot be changed while the process runs. So before a plug-in is loaded, each
// library it names as needed that the loader cannot find by itself but that lies in one of the
// plug-in's search folders is loaded from there by full path; the loader then matches the plug-in's
// need against the library already loaded. The holder keeps those libraries loaded until it is
// destroyed, which is after the plug-in has taken references of its own.

#include <string>
#include <vector>

#include "platform/core/CString.h"

// The library names a shared library file lists as needed, in file order; empty for a file that is
// no 64-bit little-endian shared object or whose tables do not lie within the file.
std::vector<std::string> QVReadNeededLibraries(const std::string& path);

class QVPluginDependencies {
public:
  QVPluginDependencies() = default;
  ~QVPluginDependencies();

  // `folders` are separated by ';'. Libraries that cannot be found or loaded are left to the
  // loader, which then fails the plug-in itself.
  void Preload(const CString& library, const CString& folders);

private:
  QVPluginDependencies(const QVPluginDependencies&) = delete;
  QVPluginDependencies& operator=(const QVPluginDependencies&) = delete;

  void PreloadNeeds(const std::string& library, const std::vector<std::string>& folders, int depth);

  std::vector<void*> m_handles;
};
#pragma GCC visibility pop
