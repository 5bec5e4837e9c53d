/*
 * Reads the DT_NEEDED names of a 64-bit ELF shared object straight from its file, and preloads
 * those the loader cannot find from the plug-in's search folders. QVReadNeededLibraries walks the
 * ELF header, the program headers, the dynamic segment and the string table, each bounded and
 * range-checked through File::Read. PreloadNeeds recurses into each library found in a folder
 * before loading it, so that library's own needs load first. Every handle stays in m_handles until
 * the destructor closes them in reverse.
 */
#include "devices/plugins/QVPluginDependencies.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Tables larger than these are not those of a plug-in's library and are not read.
constexpr Elf64_Half kMaxProgramHeaders = 512;
// Caps the dynamic segment and the string table that are read into memory.
constexpr Elf64_Xword kMaxTableBytes = 4 * 1024 * 1024;
// Chains of needed libraries deeper than this are left to the loader.
constexpr int kMaxDepth = 8;

class File {
public:
  explicit File(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    // m_size stays 0 for a failed open or a non-regular file, so any read of one or more bytes
    // then fails.
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = static_cast<Elf64_Off>(st.st_size);
  }
  ~File() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // Reads exactly `size` bytes at `offset`; false when they do not all lie within the file.
  bool Read(Elf64_Off offset, Elf64_Xword size, void* out) const {
    // Size is compared with the room left, so offset plus size cannot overflow: with m_size 100,
    // offset 90 and size 20, 20 exceeds the 10 left and the read fails.
    if (m_fd < 0 || offset > m_size || size > m_size - offset) return false;
    return ::pread(m_fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

private:
  int m_fd { -1 };
  Elf64_Off m_size { 0 };
};

// The file offset of a virtual address, through the loadable segment that holds it.
bool AddressToOffset(const std::vector<Elf64_Phdr>& headers, Elf64_Addr address, Elf64_Off& offset) {
  for (const Elf64_Phdr& header : headers) {
    if (header.p_type != PT_LOAD || address < header.p_vaddr) continue;
    if (address - header.p_vaddr >= header.p_filesz) continue;
    // Example: p_vaddr 0x1000, p_offset 0x800 and address 0x1234 give 0x800 + 0x234 = 0xa34.
    offset = header.p_offset + (address - header.p_vaddr);
    return true;
  }
  return false;
}

std::vector<std::string> SplitFolders(const CString& folders) {
  std::vector<std::string> result;
  int start = 0;
  // Tokenize sets start negative once no token is left; blank pieces are dropped, so "a; ;b" gives
  // a and b.
  for (CString folder = folders.Tokenize(u";", start); start >= 0; folder = folders.Tokenize(u";", start)) {
    folder.Trim();
    if (!folder.IsEmpty()) result.push_back(folder.ToUtf8());
  }
  return result;
}

}  // namespace

std::vector<std::string> QVReadNeededLibraries(const std::string& path) {
  const File file(path);
  Elf64_Ehdr header;
  if (!file.Read(0, sizeof header, &header)) return {};
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_phentsize != sizeof(Elf64_Phdr) ||
      header.e_phnum > kMaxProgramHeaders)
    return {};
  std::vector<Elf64_Phdr> headers(header.e_phnum);
  if (!file.Read(header.e_phoff, headers.size() * sizeof(Elf64_Phdr), headers.data())) return {};

  const Elf64_Phdr* dynamicSegment = nullptr;
  for (const Elf64_Phdr& segment : headers)
    if (segment.p_type == PT_DYNAMIC) dynamicSegment = &segment;
  if (!dynamicSegment || dynamicSegment->p_filesz > kMaxTableBytes) return {};
  // Integer division drops a trailing partial entry.
  std::vector<Elf64_Dyn> entries(dynamicSegment->p_filesz / sizeof(Elf64_Dyn));
  if (!file.Read(dynamicSegment->p_offset, entries.size() * sizeof(Elf64_Dyn), entries.data())) return {};

  Elf64_Addr stringsAddress = 0;
  Elf64_Xword stringsSize = 0;
  std::vector<Elf64_Xword> needed;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
    if (entry.d_tag == DT_STRTAB) stringsAddress = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) stringsSize = entry.d_un.d_val;
  }
  Elf64_Off stringsOffset = 0;
  // The string table is given as a virtual address, so it must map through a loadable segment.
  if (needed.empty() || stringsSize == 0 || stringsSize > kMaxTableBytes ||
      !AddressToOffset(headers, stringsAddress, stringsOffset))
    return {};
  std::string strings(stringsSize, '\0');
  if (!file.Read(stringsOffset, stringsSize, strings.data())) return {};

  std::vector<std::string> names;
  for (Elf64_Xword offset : needed) {
    // Offsets past the table, unterminated names and empty names are skipped.
    if (offset >= stringsSize) continue;
    const size_t end = strings.find('\0', offset);
    if (end == std::string::npos || end == offset) continue;
    names.push_back(strings.substr(offset, end - offset));
  }
  return names;
}

QVPluginDependencies::~QVPluginDependencies() {
  // Reverse order closes each library before the ones loaded ahead of it as its needs.
  for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) ::dlclose(*it);
}

void QVPluginDependencies::Preload(const CString& library, const CString& folders) {
  const std::vector<std::string> list = SplitFolders(folders);
  if (!list.empty()) PreloadNeeds(library.ToUtf8(), list, 0);
}

void QVPluginDependencies::PreloadNeeds(const std::string& library, const std::vector<std::string>& folders,
                                        int depth) {
  for (const std::string& name : QVReadNeededLibraries(library)) {
    // Names with a slash are paths the loader resolves itself.
    if (name.find('/') != std::string::npos) continue;
    // What the loader finds by itself comes first, as the folders come after the standard ones.
    if (void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      m_handles.push_back(handle);
      continue;
    }
    for (const std::string& folder : folders) {
      const std::string candidate = folder + "/" + name;
      struct stat st;
      // Only the first folder holding a regular file is tried; if dlopen fails there, the name is
      // left to the loader.
      if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // Depth 0 is the plug-in itself, so needs are followed down to depth 8.
      if (depth < kMaxDepth) PreloadNeeds(candidate, folders, depth + 1);
      if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) m_handles.push_back(handle);
      break;
    }
  }
}
