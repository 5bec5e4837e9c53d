/*
 * Checks that reading a plug-in's needed libraries copes with damaged ELF files. A built plug-in's
 * bytes are copied and one field is overwritten, or the file is cut. The result is written to a
 * scratch folder and read back. Damage to the header, program headers or string table must yield
 * no names, while one needed entry pointing past the string table may leave the others.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "devices/plugins/QVPluginDependencies.h"
#include "devices/plugins/tests/PluginTestSupport.h"

using namespace plugintest;

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

template <typename Field>
void Put(std::string& bytes, size_t offset, Field value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The offset of the dynamic section's entry with `tag`, found through the program headers.
size_t DynamicEntry(const std::string& bytes, Elf64_Sxword tag) {
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // Steps through the program headers at e_phoff plus i times sizeof(Elf64_Phdr), not e_phentsize,
  // and searches only PT_DYNAMIC segments.
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type != PT_DYNAMIC) continue;
    // Reads 16-byte Elf64_Dyn records while a whole record still fits within the segment's file
    // size.
    for (size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (entry.d_tag == tag) return at;
    }
  }
  // A missing tag fails the test and answers offset 0, so the case then damages the header instead
  // of reading out of range.
  ADD_FAILURE() << "no dynamic entry " << tag;
  return 0;
}

TEST(PluginDependenciesTest, NeededLibrariesAreReadOnlyFromTablesInsideTheFile) {
  const std::string library = ReadBytes(Built("needs_dep"));
  ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
  ScratchFolder folder;
  const auto read = [&](const std::string& bytes) {
    folder.Write("lib.so", bytes);
    return QVReadNeededLibraries((folder.Path() / "lib.so").string());
  };
  const std::vector<std::string> intact = read(library);
  // The undamaged library must name the dependency, or the damaged cases would prove nothing.
  EXPECT_NE(std::find(intact.begin(), intact.end(), "libqvtestdep.so"), intact.end());

  // Dynamic-entry damage writes to d_un, eight bytes past the entry's tag; header damage finds its
  // field with offsetof.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    bool someLeft;
  } cases[] = {
      { "no ELF magic", [](std::string& b) { b[1] = 'X'; }, false },
      { "32-bit class", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }, false },
      { "program headers past the end", [](std::string& b) { Put<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_phoff), ~0ull - 8); }, false },
      { "huge program header count", [](std::string& b) { Put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_phnum), 0xFFFF); }, false },
      { "odd program header size", [](std::string& b) { Put<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_phentsize), 12); }, false },
      { "string table size past the end",
        [](std::string& b) { Put<Elf64_Xword>(b, DynamicEntry(b, DT_STRSZ) + 8, ~0ull); }, false },
      { "string table address outside every segment",
        [](std::string& b) { Put<Elf64_Addr>(b, DynamicEntry(b, DT_STRTAB) + 8, ~0ull - 100); }, false },
      { "needed name past the string table",
        [](std::string& b) { Put<Elf64_Xword>(b, DynamicEntry(b, DT_NEEDED) + 8, ~0ull); }, true },
      { "cut after the header", [](std::string& b) { b.resize(sizeof(Elf64_Ehdr)); }, false },
      { "cut inside the dynamic section", [](std::string& b) { b.resize(DynamicEntry(b, DT_NEEDED)); }, false },
      { "empty file", [](std::string& b) { b.clear(); }, false },
  };
  for (const auto& c : cases) {
    std::string bytes = library;
    c.damage(bytes);
    const std::vector<std::string> names = read(bytes);
    // Damage may only remove names, never add them, and every name returned must be non-empty.
    EXPECT_LE(names.size(), intact.size()) << c.what;
    if (!c.someLeft) {
      EXPECT_TRUE(names.empty()) << c.what;
    }
    for (const std::string& name : names) EXPECT_FALSE(name.empty()) << c.what;
  }
}

}  // namespace
