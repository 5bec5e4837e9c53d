/*
 * Converts paths between the platform's UTF-16 form and native UTF-8 bytes, and resolves a native
 * path against the disk one component at a time. ResolveNativePath checks each component's exact
 * spelling with Exists and lists the folder through FindIgnoringCase only when that check fails.
 * Names are compared after FoldedName has folded them.
 */
#include "platform/core/paths.h"

#include "platform/core/codepage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

using namespace std::literals;

namespace {

// lstat, so a symbolic link counts as existing by its own name even when what it points to does
// not.
bool Exists(const std::string& native) {
  struct stat st;
  return ::lstat(native.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case; the first in byte order
// when several do. Empty when there is none or the folder cannot be read.
std::string FindIgnoringCase(const std::string& folder, std::string_view name) {
  // An empty folder means the current directory, as for the first component of a relative path.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  const std::u16string wanted = FoldedName(name);
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "."sv || candidate == ".."sv) continue;
    // Keeping the smallest match makes the choice independent of the order in which readdir
    // returns entries.
    if ((found.empty() || candidate < found) && FoldedName(candidate) == wanted) found = candidate;
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string PathToNative(LPCWSTR path) {
  if (!path) return {};
  std::u16string text(path);
  // Every '\' becomes a separator before conversion, so "a\b" and "a/b" give the same native path.
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return WideToUtf8KeepingBytes(text);
}

CString PathFromNative(std::string_view native) { return CString(Utf8ToWideKeepingBytes(native)); }

std::u16string FoldedName(std::string_view native) {
  std::u16string text = Utf8ToWideKeepingBytes(native);
  for (auto& unit : text) unit = FoldLower(unit);
  return text;
}

std::string ResolvePath(LPCWSTR path) { return ResolveNativePath(PathToNative(path)); }

std::string ResolveNativePath(std::string_view native) {
  std::string path(native);
  // A path that exists as written is answered without listing any folder.
  if (path.empty() || Exists(path)) return path;

  std::string resolved;
  size_t at = 0;
  // An absolute path starts its result at "/", so the first listing is of the root; a relative one
  // lists "." first.
  if (path[0] == '/') {
    resolved = "/";
    at = 1;
  }
  while (at <= path.size()) {
    const size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view component = std::string_view(path).substr(at, slash - at);
    // Empty, "." and ".." components pass through unchanged, which keeps doubled and trailing
    // slashes: "a//b/" keeps both.
    if (component.empty() || component == "."sv || component == ".."sv || Exists(resolved + std::string(component))) {
      resolved += component;
    } else {
      const std::string match = FindIgnoringCase(resolved, component);
      // From here the rest is appended untouched: with "/home/u/New/f" and no folder matching
      // "New", "New/f" keeps its spelling.
      if (match.empty()) return resolved + path.substr(at);
      resolved += match;
    }
    if (slash == path.size()) break;
    resolved += '/';
    at = slash + 1;
  }
  return resolved;
}
