/*
 * Keeps three registry roots as text files, one per root, in a folder of the user's. Each file is
 * read into an in-memory tree of Keys and Values, read again when the file's identity changes, and
 * written whole after every change. Every public call goes through AtKey, which takes the one
 * global lock, has Locate bring the store up to date and walk the handle's key names down from the
 * root, and then runs the call's action; changes end in Save. Opened keys are heap records tracked
 * in the open set, while the three predefined roots are bare values. Names of keys and values
 * compare without regard to case.
 */
#include "platform/core/registry.h"

#include "platform/core/CAtomicFile.h"
#include "platform/core/CString.h"
#include "platform/core/codepage.h"
#include "platform/core/coreinternal.h"
#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_set>
#include <vector>

// An opened key records its place by root index and key names rather than by a Key pointer. It
// therefore survives Refresh rebuilding the tree, and either finds its key again or learns the key
// is gone.
struct HKEY__ {
  int root;
  std::vector<std::u16string> path;  // names as stored, from the root down
};

namespace {

// Indexed by root: RootIndex maps the handle value 0x80000000 plus i to index i, and each name is
// also the base name of that root's file.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
constexpr int kRootCount = 3;

// Orders subkeys by folded units, so a map lookup for "SOFTWARE" finds a key stored as "Software",
// and two names that differ only in case are one key.
struct NoCaseLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](WCHAR x, WCHAR y) { return FoldLower(x) < FoldLower(y); });
  }
};

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](WCHAR x, WCHAR y) { return FoldLower(x) == FoldLower(y); });
}

// data holds raw bytes. Text types hold UTF-16 units, low byte first, with whatever terminator the
// caller included.
struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;
  std::map<std::u16string, std::unique_ptr<Key>, NoCaseLess> subkeys;
  // Kept in the order read or added; lookups are a linear scan without regard to case.
  std::vector<Value> values;

  Value* FindValue(std::u16string_view valueName) {
    for (Value& value : values)
      if (SameNoCase(value.name, valueName)) return &value;
    return nullptr;
  }
  Key* Child(const std::u16string& childName) {
    auto found = subkeys.find(childName);
    return found == subkeys.end() ? nullptr : found->second.get();
  }
  // operator[] makes the slot when it is missing; an existing key found under another case keeps
  // its stored spelling.
  Key* MakeChild(const std::u16string& childName) {
    auto& slot = subkeys[childName];
    if (!slot) {
      slot = std::make_unique<Key>();
      slot->name = childName;
    }
    return slot.get();
  }
};

// One root key and the file it was read from. The file's identity tells when another process
// has replaced it.
struct Store {
  std::string file;
  // When loaded is false, the next Refresh reads the file again. existed records whether the file
  // was there at that read, and identity is compared only when it was.
  bool loaded = false;
  bool existed = false;
  struct stat identity {};
  Key tree;
};

struct Registry {
  std::mutex lock;
  Store stores[kRootCount];
  // Handles opened and not yet closed; a handle's record is read only after the handle is found
  // here.
  std::unordered_set<HKEY__*> open;
};

Registry& TheRegistry() {
  // Made once and never destroyed, so it stays usable from other objects' destructors at process
  // exit.
  static auto* registry = new Registry;
  return *registry;
}

// ---- the text file ---------------------------------------------------------------------------

std::u16string UnitsOf(const std::vector<BYTE>& data) {
  // Pairs of bytes, low byte first: {0x41, 0x00} gives "A". Callers pass an even count.
  std::u16string units(data.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return units;
}

std::vector<BYTE> BytesOf(std::u16string_view units) {
  std::vector<BYTE> data;
  data.reserve(units.size() * 2);
  for (char16_t unit : units) {
    data.push_back(static_cast<BYTE>(unit & 0xFF));
    data.push_back(static_cast<BYTE>(unit >> 8));
  }
  return data;
}

// The short escapes, both ways.
constexpr struct {
  char16_t unit;
  const char* escape;
} kEscapes[] = {{u'\0', "\\0"}, {u'\t', "\\t"}, {u'\n', "\\n"}, {u'\r', "\\r"}};

const char* EscapeOf(char16_t unit) {
  for (const auto& entry : kEscapes)
    if (entry.unit == unit) return entry.escape;
  return nullptr;
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::string Quoted(std::u16string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool pair = i + 1 < text.size() && unit >= 0xD800 && unit <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) {
      out += WideToUtf8(text.substr(i++, 2));
    } else if (unit == u'\\' || unit == u'"') {
      out.append(1, '\\').append(1, static_cast<char>(unit));
    } else if (const char* escape = EscapeOf(unit)) {
      out += escape;
    } else if (unit < 0x20 || unit == 0x7F || IsSurrogate(unit)) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    } else {
      out += WideToUtf8(text.substr(i, 1));
    }
  }
  return out + "\"";
}

std::string HexList(const std::vector<BYTE>& data) {
  std::string out;
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // The first byte has no comma: {0x01, 0xAB} gives "01,ab". The buffer holds ",ab" and its
    // terminator.
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
    out += byte;
  }
  return out;
}

std::string ValueText(const Value& value) {
  // Text with an odd byte count cannot be split into units, so it falls through to the hex(type)
  // form and loses no byte.
  const bool evenText = value.data.size() % 2 == 0;
  if (value.type == REG_SZ && evenText) return Quoted(UnitsOf(value.data));
  if (value.type == REG_EXPAND_SZ && evenText) return "expand:" + Quoted(UnitsOf(value.data));
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char digits[16];
    // Bytes are read low byte first: 78 56 34 12 gives "dword:12345678". A DWORD of any other size
    // also falls through to hex(type).
    std::snprintf(digits, sizeof digits, "dword:%08x",
                  static_cast<unsigned>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (DWORD(value.data[3]) << 24)));
    return digits;
  }
  if (value.type == REG_BINARY) return "hex:" + HexList(value.data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
  return prefix + HexList(value.data);
}

// A key with values or without subkeys gets its own line; the others are implied by their
// subkeys' paths.
void WriteKey(std::string& out, const Key& key, const std::u16string& path) {
  // The root has an empty path and gets a line, "[]", only when it holds values; Parse reads that
  // line back as the root itself.
  if (!key.values.empty() || (key.subkeys.empty() && !path.empty())) out += "\n[" + WideToUtf8(path) + "]\n";
  for (const Value& value : key.values)
    out += (value.name.empty() ? std::string("@") : Quoted(value.name)) + "=" + ValueText(value) + "\n";
  // Subkeys are written in NoCaseLess order, each path joined with '\'. Stored names never hold
  // '\', because SplitKeyPath cuts names there.
  for (const auto& [childName, child] : key.subkeys)
    WriteKey(out, *child, path.empty() ? child->name : path + u"\\" + child->name);
}

// Reads a quoted string at `at` (which holds '"'); false when it is malformed.
bool ReadQuoted(std::string_view line, size_t& at, std::u16string& text) {
  if (at >= line.size() || line[at] != '"') return false;
  text.clear();
  // run marks the start of bytes not yet converted. flush converts each run whole, so a multi-byte
  // UTF-8 character is never split.
  size_t run = ++at;
  auto flush = [&] { text += Utf8ToWide(line.substr(run, at - run)); };
  while (at < line.size()) {
    const char ch = line[at];
    if (ch == '"') {
      flush();
      ++at;
      // at is left just past the closing quote so callers can check what follows.
      return true;
    }
    if (ch != '\\') {
      ++at;
      continue;
    }
    flush();
    if (at + 1 >= line.size()) return false;
    const char escaped = line[at + 1];
    if (escaped == '\\' || escaped == '"') {
      text += static_cast<char16_t>(escaped);
      at += 2;
    } else if (const auto* entry = std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const auto& e) { return e.escape[1] == escaped; });
               entry != std::end(kEscapes)) {
      text += entry->unit;
      at += 2;
    } else if (escaped == 'u' && at + 6 <= line.size()) {
      unsigned unit = 0;
      for (size_t i = at + 2; i < at + 6; ++i) {
        const char digit = line[i];
        if (!std::isxdigit(static_cast<unsigned char>(digit))) return false;
        // digit | 0x20 lowers 'A'-'F', so both cases give 10-15.
        unit = unit * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : (digit | 0x20) - 'a' + 10);
      }
      text += static_cast<char16_t>(unit);
      at += 6;
    } else {
      return false;
    }
    run = at;
  }
  return false;
}

bool ReadHexList(std::string_view text, std::vector<BYTE>& data) {
  data.clear();
  // "hex:" with nothing after it is valid and gives no bytes.
  if (text.empty()) return true;
  for (size_t at = 0;; at += 3) {
    if (at + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
      return false;
    data.push_back(static_cast<BYTE>(std::stoul(std::string(text.substr(at, 2)), nullptr, 16)));
    if (at + 2 == text.size()) return true;
    // Each byte takes three characters, "xx,". A trailing comma fails, because the next pass finds
    // fewer than two characters.
    if (text[at + 2] != ',') return false;
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads "name=data"; false for a line that is not one.
bool ReadValue(std::string_view line, Value& value) {
  size_t at = 0;
  // Parse never passes an empty line, so line[0] exists.
  if (line[0] == '@') {
    value.name.clear();
    at = 1;
  } else if (!ReadQuoted(line, at, value.name)) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  std::string_view data = line.substr(at + 1);
  while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.remove_suffix(1);
  std::u16string text;
  size_t start = 0;
  if (data.starts_with('"') || StartsWith(data, "expand:\"")) {
    value.type = data.starts_with('"') ? REG_SZ : REG_EXPAND_SZ;
    // start points at the opening quote: 0 for a plain string, 7 past "expand:".
    start = value.type == REG_SZ ? 0 : 7;
    if (!ReadQuoted(data, start, text) || start != data.size()) return false;
    value.data = BytesOf(text);
    return true;
  }
  if (StartsWith(data, "dword:")) {
    const std::string_view digits = data.substr(6);
    // Exactly eight hex digits, as ValueText writes them.
    if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return false;
    const DWORD number = static_cast<DWORD>(std::stoul(std::string(digits), nullptr, 16));
    value.type = REG_DWORD;
    value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    return true;
  }
  if (StartsWith(data, "hex:")) {
    value.type = REG_BINARY;
    return ReadHexList(data.substr(4), value.data);
  }
  if (StartsWith(data, "hex(")) {
    const size_t close = data.find("):");
    // When "):" is missing, digits is empty and the line is refused before close is used.
    const std::string_view digits = data.substr(4, close == std::string_view::npos ? 0 : close - 4);
    if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return false;
    value.type = static_cast<DWORD>(std::stoul(std::string(digits), nullptr, 16));
    return ReadHexList(data.substr(close + 2), value.data);
  }
  return false;
}

std::vector<std::u16string> SplitKeyPath(std::u16string_view path) {
  std::vector<std::u16string> names;
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find(u'\\', at), path.size());
    // Empty components are skipped: "\A\\B\" gives A and B. An empty or null path gives no names,
    // which means the key itself.
    if (slash > at) names.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return names;
}

// Makes each missing key on the way down and answers the last one; with no names it answers root.
Key* MakePath(Key& root, const std::vector<std::u16string>& names) {
  Key* key = &root;
  for (const auto& name : names) key = key->MakeChild(name);
  return key;
}

// Key names hold no control characters: a name with one (a NUL above all) could not be passed
// to the calls that open and make keys.
bool ValidKeyName(std::u16string_view name) {
  return std::none_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20; });
}

// The limits of a registry tree. A key line beyond them is damage: the tree is walked by
// recursion when it is written, and must stay as shallow as a real registry's.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 255;

bool IsValidKeyPath(const std::vector<std::u16string>& names) {
  return names.size() <= kMaxKeyDepth && std::all_of(names.begin(), names.end(), [](const std::u16string& name) {
           return name.size() <= kMaxKeyNameLength && ValidKeyName(name);
         });
}

// Lines that are not understood are passed over, so a damaged line costs only itself (a damaged
// key line costs its values too).
void Parse(const std::string& text, Key& root) {
  Key* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Files saved with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // rfind, so a key name holding ']' still reads back whole.
      const size_t close = line.rfind(']');
      // A damaged key line clears current, so the values after it are passed over until the next
      // good key line.
      current = nullptr;
      if (close == std::string::npos) continue;
      const std::vector<std::u16string> names = SplitKeyPath(Utf8ToWide(std::string_view(line).substr(1, close - 1)));
      if (IsValidKeyPath(names)) current = MakePath(root, names);
      continue;
    }
    Value value;
    if (!current || !ReadValue(line, value)) continue;
    // A repeated value name (in any case) replaces the earlier value in its place and takes the
    // later spelling. A repeated key line adds to the same key.
    if (Value* existing = current->FindValue(value.name)) {
      *existing = std::move(value);
    } else {
      current->values.push_back(std::move(value));
    }
  }
}

// ---- stores ----------------------------------------------------------------------------------

std::string RegistryFolder() {
  // The first variable that is set and not empty wins. HOME=/home/u alone gives
  // /home/u/.config/qv. With none set the answer is empty, which Refresh reports as
  // ERROR_PATH_NOT_FOUND.
  if (auto dir = qvcore::ReadEnvironment("QV_REGISTRY_DIR"); dir && !dir->empty()) return *dir;
  if (auto config = qvcore::ReadEnvironment("XDG_CONFIG_HOME"); config && !config->empty()) return *config + "/qv";
  if (auto home = qvcore::ReadEnvironment("HOME"); home && !home->empty()) return *home + "/.config/qv";
  return {};
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // A replacement by rename changes the inode, and an edit in place changes the size or the
  // modification time; either one makes Refresh reload.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The registry's file is read and written only as a plain file of its own: a link in its place
// could lead anywhere (writing would replace the link by a copy of what it led to, reading could
// take another user's keys), and a pipe or a device would hold the reader up. Either is refused.
constexpr LSTATUS kNotAPlainFile = ERROR_ACCESS_DENIED;

// Reads the whole file into `text` and its identity into `st`; 0 or an errno value.
int ReadPlainFile(const std::string& file, std::string& text, struct stat& st) {
  text.clear();
  int fd;
  do {
    // O_NOFOLLOW makes the open fail with ELOOP on a link, and O_NONBLOCK keeps the open of a FIFO
    // from waiting for a writer.
    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // fstat on the open descriptor, so the identity kept is that of the file actually read.
  int failure = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EACCES;
  char buffer[1 << 16];
  while (!failure) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    // A read of 0 is end of file.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return failure;
}

// Brings the store up to date with its file. Called under the registry's lock.
LSTATUS Refresh(int root) {
  Store& store = TheRegistry().stores[root];
  const std::string folder = RegistryFolder();
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  // The folder is worked out anew on each call, so a changed QV_REGISTRY_DIR makes store.file
  // differ and the store reload from the new file.
  const std::string file = folder + "/" + kRootNames[root] + ".reg";
  struct stat st;
  const bool exists = ::lstat(file.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    store.loaded = false;
    return kNotAPlainFile;
  }
  // If the file is unchanged, the tree in memory stands. Every change is saved at once, so the
  // tree holds nothing the file lacks.
  if (store.loaded && store.file == file && store.existed == exists && (!exists || SameFile(store.identity, st)))
    return ERROR_SUCCESS;
  // The tree is emptied before reading, so a missing file gives an empty, loaded tree, which the
  // first Save writes out as a new file.
  store.tree = Key {};
  store.file = file;
  store.loaded = true;
  store.existed = exists;
  if (!exists) return ERROR_SUCCESS;
  std::string text;
  if (const int failure = ReadPlainFile(file, text, st)) {
    // Not loaded, so the next call tries the file again instead of using the empty tree.
    store.loaded = false;
    return failure == ELOOP || failure == EACCES ? kNotAPlainFile : ERROR_CANTREAD;
  }
  store.identity = st;
  Parse(text, store.tree);
  return ERROR_SUCCESS;
}

// The folders the registry makes, and its files, are its user's alone: a mail program's
// password is kept there.
int MakeFolders(const std::string& folder) {
  // Makes each prefix ending at a '/', then the whole folder. For /home/u/.config/qv it tries
  // /home, /home/u, /home/u/.config and /home/u/.config/qv. EEXIST is accepted and leaves that
  // folder's mode alone.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// The folder of the files is made its user's alone too, whatever its mode was. A folder that is
// not this user's, or one shared on purpose (sticky, as /tmp), is left as it is: the file in it
// is private in any case.
int KeepFolderPrivate(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int failure = ::fstat(fd, &st) != 0 ? errno : 0;
  // The chmod runs only when the mode is not exactly 0700, and only on a folder this process's
  // user owns that lacks the sticky bit.
  if (!failure && st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX) && (st.st_mode & 07777) != 0700 &&
      ::fchmod(fd, 0700) != 0)
    failure = errno;
  ::close(fd);
  return failure;
}

// Writes the store to its file, which is always its user's alone (0600), whatever mode the file
// it replaces had. On failure the store is read again at the next call, so that what callers see
// is what the file holds.
LSTATUS Save(int root) {
  Store& store = TheRegistry().stores[root];
  // The whole root is written every time, headed by a ';' line that Parse skips.
  std::string text = std::string("; ") + kRootNames[root] + "\n";
  WriteKey(text, store.tree, u"");
  const size_t slash = store.file.rfind('/');
  const std::string folder = store.file.substr(0, slash);
  int failure = MakeFolders(folder);
  if (!failure) failure = KeepFolderPrivate(folder);
  struct stat st;
  // A link or any other non-plain file at the path is refused, not replaced.
  if (!failure && ::lstat(store.file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    store.loaded = false;
    return kNotAPlainFile;
  }
  CAtomicFile file;
  // A new file starts at 0600.
  file.SetNewFileMode(0600);
  CFileException error;
  if (!failure && !file.Open(PathFromNative(store.file), CFile::modeReadWrite, &error)) failure = static_cast<int>(error.m_lOsError);
  // The replacement takes the mode of the file it replaces; the registry's own mode stands.
  if (!failure && ::fchmod(file.m_hFile, 0600) != 0) failure = errno;
  if (!failure) {
    try {
      file.Write(text.data(), static_cast<UINT>(text.size()));
      if (!file.Commit(&error)) failure = static_cast<int>(error.m_lOsError);
    } catch (CFileException* e) {
      failure = static_cast<int>(e->m_lOsError);
      e->Delete();
    }
  }
  // After success, lstat takes the new file's identity, so the next Refresh sees the file as
  // unchanged and does not parse it again. On failure, loaded is cleared so the next call reads
  // whatever the file holds, dropping the change made in memory.
  if (failure || ::lstat(store.file.c_str(), &st) != 0) {
    store.loaded = false;
    return failure ? static_cast<LSTATUS>(ErrorFromErrno(failure)) : ERROR_CANTWRITE;
  }
  store.identity = st;
  store.existed = true;
  return ERROR_SUCCESS;
}

int RootIndex(HKEY key) {
  // The three predefined handles carry no record; any other value gives -1 and must be found in
  // open.
  for (int root = 0; root < kRootCount; ++root)
    if (key == reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u + static_cast<unsigned>(root)))) return root;
  return -1;
}

// Where a handle leads: its root, the names down to its key, and the key.
struct Place {
  int root = 0;
  std::vector<std::u16string> path;
  Key* key = nullptr;
};

// Finds the key a handle names, with the store brought up to date. Called under the lock.
LSTATUS Locate(HKEY handle, Place& place) {
  place.root = RootIndex(handle);
  if (place.root < 0) {
    // Checked before the record is read, so a closed or unknown handle answers
    // ERROR_INVALID_HANDLE.
    if (!TheRegistry().open.count(handle)) return ERROR_INVALID_HANDLE;
    place.root = handle->root;
    place.path = handle->path;
  }
  if (const LSTATUS status = Refresh(place.root)) return status;
  place.key = &TheRegistry().stores[place.root].tree;
  // The walk goes by names because Refresh may have rebuilt the tree; a name no longer found means
  // the key was deleted, here or in the file. place.key stays valid only while the lock is held.
  for (const auto& name : place.path)
    if (!(place.key = place.key->Child(name))) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Runs `action` on the key a handle names, under the registry's lock.
template <class Action>
LSTATUS AtKey(HKEY handle, Action action) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  Place place;
  if (const LSTATUS status = Locate(handle, place)) return status;
  // The action runs while the lock is still held, so the Save and NewHandle calls inside it are
  // covered by the lock too.
  return action(place);
}

HKEY NewHandle(int root, std::vector<std::u16string> path) {
  // Each open makes a new record, even for the same key, and each record needs its own
  // RegCloseKey.
  auto* handle = new HKEY__ {root, std::move(path)};
  TheRegistry().open.insert(handle);
  return handle;
}

// Copies a name under Win32's rule for enumerations: *length holds the buffer's size and
// receives the name's length.
LSTATUS CopyName(std::u16string_view name, LPWSTR buffer, LPDWORD length) {
  if (!buffer || !length) return ERROR_INVALID_PARAMETER;
  // The buffer needs room for the terminator too: a 5-unit name needs *length of 6. When the
  // buffer is too small, *length is left as it was.
  if (name.size() >= *length) return ERROR_MORE_DATA;
  *length = qvcore::CopyToBuffer(name, buffer, *length);
  return ERROR_SUCCESS;
}

LSTATUS CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (type) *type = value.type;
  const auto size = static_cast<DWORD>(value.data.size());
  // Data without a size to bound it is refused.
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD room = *dataSize;
  *dataSize = size;
  if (!data) return ERROR_SUCCESS;
  // *dataSize already holds the needed size: a 4-byte value with room for 2 answers 4 and
  // ERROR_MORE_DATA and copies nothing. A null data pointer is a size query and succeeds.
  if (room < size) return ERROR_MORE_DATA;
  std::copy(value.data.begin(), value.data.end(), data);
  return ERROR_SUCCESS;
}

// Null reads as the empty name: the default value, or no subkey path.
std::u16string_view ViewOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

// Options and access rights are accepted and ignored.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  return AtKey(key, [&](Place& at) {
    for (const auto& name : SplitKeyPath(ViewOf(subKey))) {
      if (!(at.key = at.key->Child(name))) return LSTATUS(ERROR_FILE_NOT_FOUND);
      // The path takes the stored spelling, not the caller's, so the handle's names match the tree
      // exactly.
      at.path.push_back(at.key->name);
    }
    *result = NewHandle(at.root, std::move(at.path));
    return LSTATUS(ERROR_SUCCESS);
  });
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                        LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  const std::vector<std::u16string> names = SplitKeyPath(ViewOf(subKey));
  // Names with control characters are refused before the lock is taken.
  if (!std::all_of(names.begin(), names.end(), ValidKeyName)) return ERROR_INVALID_PARAMETER;
  return AtKey(key, [&](Place& at) {
    bool created = false;
    for (const auto& name : names) {
      Key* child = at.key->Child(name);
      if (!child) {
        child = at.key->MakeChild(name);
        created = true;
      }
      at.key = child;
      at.path.push_back(child->name);
    }
    // Saved only when a key was made; opening keys that already exist writes nothing. If Save
    // fails, the store reloads on the next call and the keys made here are gone.
    if (created) {
      if (const LSTATUS status = Save(at.root)) return status;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(at.root, std::move(at.path));
    return LSTATUS(ERROR_SUCCESS);
  });
}

LSTATUS RegCloseKey(HKEY key) {
  // A predefined root is never freed, so closing it succeeds with nothing to do.
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  // An unknown or already closed handle is refused rather than freed twice.
  if (!registry.open.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return AtKey(key, [&](Place& at) {
    const Value* value = at.key->FindValue(ViewOf(valueName));
    return value ? CopyData(*value, type, data, dataSize) : LSTATUS(ERROR_FILE_NOT_FOUND);
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  return AtKey(key, [&](Place& at) {
    Value* value = at.key->FindValue(ViewOf(valueName));
    if (!value) {
      // A new value goes to the end of the key's list, which is also where RegEnumValueW finds it.
      at.key->values.push_back(Value {std::u16string(ViewOf(valueName)), REG_NONE, {}});
      value = &at.key->values.back();
    }
    value->type = type;
    // A null data pointer with size 0 stores an empty value.
    value->data.assign(data, data + dataSize);
    return Save(at.root);
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  return AtKey(key, [&](Place& at) {
    const Value* value = at.key->FindValue(ViewOf(valueName));
    if (!value) return LSTATUS(ERROR_FILE_NOT_FOUND);
    // The index comes from the pointer's offset in the vector; every later value moves down one
    // index.
    at.key->values.erase(at.key->values.begin() + (value - at.key->values.data()));
    return Save(at.root);
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  const std::vector<std::u16string> names = SplitKeyPath(ViewOf(subKey));
  // An empty path is refused, so this call never deletes the handle's own key.
  if (names.empty()) return ERROR_INVALID_PARAMETER;
  return AtKey(key, [&](Place& at) {
    for (size_t i = 0; i + 1 < names.size(); ++i)
      if (!(at.key = at.key->Child(names[i]))) return LSTATUS(ERROR_FILE_NOT_FOUND);
    const Key* target = at.key->Child(names.back());
    if (!target) return LSTATUS(ERROR_FILE_NOT_FOUND);
    // Only a key without subkeys is deleted; its values go with it.
    if (!target->subkeys.empty()) return LSTATUS(ERROR_ACCESS_DENIED);
    // Erased by name under NoCaseLess, so any spelling removes it. Handles still open on the key
    // then get ERROR_KEY_DELETED.
    at.key->subkeys.erase(names.back());
    return Save(at.root);
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass, LPDWORD classLength,
                      PFILETIME lastWriteTime) {
  return AtKey(key, [&](Place& at) {
    if (index >= at.key->subkeys.size()) return LSTATUS(ERROR_NO_MORE_ITEMS);
    // Index i is the i-th subkey in NoCaseLess order, reached by stepping through the map. The
    // tree can reload between calls, so an index describes the tree at the moment of that call.
    const Key& child = *std::next(at.key->subkeys.begin(), index)->second;
    if (const LSTATUS status = CopyName(child.name, name, nameLength)) return status;
    // No classes or write times are kept, so the class comes back empty and the time zero.
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME {};
    return LSTATUS(ERROR_SUCCESS);
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  return AtKey(key, [&](Place& at) {
    if (index >= at.key->values.size()) return LSTATUS(ERROR_NO_MORE_ITEMS);
    // Values enumerate in the order they were read or added.
    const Value& value = at.key->values[index];
    if (const LSTATUS status = CopyName(value.name, valueName, valueNameLength)) return status;
    return CopyData(value, type, data, dataSize);
  });
}
