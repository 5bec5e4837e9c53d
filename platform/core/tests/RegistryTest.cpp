/*
 * Tests the Win32-style registry calls against their file-backed store. Each root, such as
 * HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, is kept in a text file named after it, inside the
 * folder that QV_REGISTRY_DIR names. The fixture gives each test a fresh temporary folder and
 * points that variable at its config subfolder. The tests write through the API, or edit, copy,
 * remove or relink the files directly. They then check what the API returns, what the file text
 * holds and what modes the files have.
 */
#include "platform/core/registry.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Encodes each UTF-16 code unit low byte first, as REG_SZ data is laid out, and adds no
// terminator; callers that want one put it inside the view. For example, u"ab" gives 61 00 62 00,
// and the lone unit D800 gives 00 D8 unchanged.
Bytes TextBytes(std::u16string_view text) {
  Bytes bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

struct Stored {
  DWORD type;
  Bytes data;
  bool operator==(const Stored&) const = default;
};

// The value as stored, or type 0xFFFF with the error code as data when the query fails.
Stored Query(HKEY key, LPCWSTR name) {
  DWORD type = 0, size = 0;
  // The first call passes no buffer and only learns the size; the second call fills a buffer of
  // exactly that size.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // Keeps only the low byte of the status, so expectations compare against values such as
  // ERROR_KEY_DELETED & 0xFF. No value written in these tests uses type 0xFFFF.
  if (status != ERROR_SUCCESS) return {0xFFFF, Bytes {static_cast<BYTE>(status & 0xFF)}};
  Bytes data(size);
  status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  if (status != ERROR_SUCCESS) return {0xFFFF, Bytes {static_cast<BYTE>(status & 0xFF)}};
  return {type, data};
}

// Uses EXPECT, because ASSERT cannot return from a helper that returns a value; on failure the
// test goes on with a key that stays null unless the call set it.
HKEY Create(HKEY parent, LPCWSTR path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition),
            ERROR_SUCCESS)
      << CString(path);
  return key;
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  WCHAR name[256];
  // Counts up by index until ERROR_NO_MORE_ITEMS. Length is reset on each turn because the call
  // overwrites it with the name's length in units without the terminator, which the check below
  // compares with the string.
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    const LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(length, DWORD(CString(name).GetLength()));
    names.push_back(CString(name).ToUtf8());
  }
  return names;
}

// The permission bits of a file or folder; 07777 when it is missing.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  // Masks st_mode to the permission and special bits, so a private file compares equal to 0600
  // whatever its file-type bits. A failed stat yields 07777, which no expectation here matches.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
}

class Registry : public ::testing::Test {
protected:
  TestFolder m_folder;
  // Initialised after m_folder because members are built in declaration order, so the folder's
  // path exists before the variable names it. It is also destroyed first, so the old value is back
  // before the folder is removed.
  ScopedEnvironment m_location { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
};

}  // namespace

TEST_F(Registry, ValuesOfEveryKindSurviveAReload) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  // Covers the default value, strings with and without a trailing NUL, characters that need
  // escaping, a lone surrogate, odd-length and short data under string and dword types, an empty
  // blob and type 7. Each must come back byte for byte.
  const Case cases[] = {
      {u"", REG_SZ, TextBytes(u"QVMail")},  // the default value, written without a terminator
      {u"DLLPath", REG_SZ, TextBytes(std::u16string_view(u"/opt/qv/libmail.so\0", 19))},
      {u"Quotes \"and\\ slashes", REG_SZ, TextBytes(u"a \"b\" \\c\\ \u00e4\U0001F600 line\r\nnext\ttab")},
      {u"Lone surrogate", REG_SZ, TextBytes(u"x\xD800y")},
      {u"Odd bytes", REG_SZ, Bytes {0x41, 0x00, 0x42}},
      {u"Search", REG_EXPAND_SZ, TextBytes(std::u16string_view(u"%HOME%/scans\0", 13))},
      {u"Count", REG_DWORD, Bytes {0x0D, 0x0C, 0x0B, 0x2A}},
      {u"Short dword", REG_DWORD, Bytes {0x01, 0x02}},
      {u"Blob", REG_BINARY, Bytes {0x00, 0xFF, 0x10, 0x80}},
      {u"Empty blob", REG_BINARY, Bytes {}},
      {u"Multi", 7, TextBytes(std::u16string_view(u"a\0b\0\0", 5))},
  };
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail");
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS)
        << CString(c.name);
  RegCloseKey(key);

  // Another location holding a copy of the file: everything comes back from the text alone.
  std::filesystem::create_directories(m_folder.Native("copy"));
  // The copy is read under another QV_REGISTRY_DIR, so a value that matches must have been rebuilt
  // from the copied file's text.
  std::filesystem::copy_file(m_folder.Native("config/HKEY_LOCAL_MACHINE.reg"), m_folder.Native("copy/HKEY_LOCAL_MACHINE.reg"));
  ScopedEnvironment copy("QV_REGISTRY_DIR", m_folder.Native("copy").c_str());
  // Opened with different case from the one it was created with, so the lookup must ignore case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\clients\\MAIL", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const Case& c : cases) EXPECT_EQ(Query(key, c.name), (Stored {c.type, c.data})) << CString(c.name);
  // A null name reads the default value, the one written under the empty name.
  EXPECT_EQ(Query(key, nullptr), (Stored {REG_SZ, TextBytes(u"QVMail")}));
  // Value names match without regard to case too.
  EXPECT_EQ(Query(key, u"count"), (Stored {REG_DWORD, {0x0D, 0x0C, 0x0B, 0x2A}}));
  RegCloseKey(key);

  const std::string text = m_folder.Read("copy/HKEY_LOCAL_MACHINE.reg");
  // Dwords are written as eight hex digits, most significant first: bytes 0D 0C 0B 2A give
  // 2a0b0c0d. Data that does not fit its type's text form becomes a hex(type) list, a kept
  // terminator is written as \0, and quotes and backslashes are escaped. Only the escaped name is
  // checked.
  for (const char* line : {"[Software\\Clients\\Mail]\n", "@=\"QVMail\"\n", "\"DLLPath\"=\"/opt/qv/libmail.so\\0\"\n",
                           "\"Count\"=dword:2a0b0c0d\n", "\"Blob\"=hex:00,ff,10,80\n", "\"Odd bytes\"=hex(1):41,00,42\n",
                           "\"Short dword\"=hex(4):01,02\n", "\"Quotes \\\"and\\\\ slashes\"=", "\"Search\"=expand:\"%HOME%/scans\\0\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(Registry, AFileChangedByAnotherProcessIsReadAgain) {
  m_folder.MakeFolder("config");
  // CRLF endings, a comment, a value before any key, malformed values and an unterminated key
  // header are mixed in; only Name under Software\Qv and the Sub key are expected to be loaded.
  m_folder.Write("config/HKEY_CURRENT_USER.reg",
                 "; written by hand\r\n"
                 "\"before any key\"=\"ignored\"\r\n"
                 "[Software\\Qv]\r\n"
                 "\"Name\"=\"first\"\r\n"
                 "\"Broken quote=\"x\"\r\n"
                 "\"Bad dword\"=dword:12\r\n"
                 "\"Bad hex\"=hex:1,2\r\n"
                 "\"Unknown\"=float:1.5\r\n"
                 "[unterminated\r\n"
                 "\"Lost\"=\"no key\"\r\n"
                 "[Software\\Qv\\Sub]\r\n"
                 "\"Level\"=dword:00000003\r\n");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, u"Name"), (Stored {REG_SZ, TextBytes(u"first")}));
  DWORD count = 0;
  WCHAR name[64];
  // Length is reset to 64 before each call because RegEnumValueW overwrites it.
  for (DWORD length = 64; RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; length = 64)
    ++count;
  EXPECT_EQ(count, 1u);  // the damaged lines cost only themselves
  EXPECT_EQ(SubkeyNames(key), std::vector<std::string>({"Sub"}));

  // The file is rewritten under the open handle, and the same handle must see the new text; Sub is
  // gone because the new text lacks it.
  m_folder.Write("config/HKEY_CURRENT_USER.reg", "[Software\\Qv]\n\"Name\"=\"second, longer\"\n");
  EXPECT_EQ(Query(key, u"Name"), (Stored {REG_SZ, TextBytes(u"second, longer")}));
  EXPECT_TRUE(SubkeyNames(key).empty());

  // Once the file is removed, the key behind the open handle counts as deleted rather than
  // missing.
  std::filesystem::remove(m_folder.Native("config/HKEY_CURRENT_USER.reg"));
  EXPECT_EQ(Query(key, u"Name"), (Stored {0xFFFF, {ERROR_KEY_DELETED & 0xFF}}));
  RegCloseKey(key);
}

TEST_F(Registry, KeysBeyondTheTreesLimitsAreDamageAndCostOnlyThemselves) {
  // A tree is at most 512 keys deep and a name at most 255 characters long, without control
  // characters (no call could open such a key). A key nested far deeper once overflowed the
  // stack when the file was written back.
  auto nested = [](int levels) {
    // nested(n) is Software followed by n-1 \k parts, a path n keys deep; nested(3) gives
    // Software\k\k.
    std::string path = "Software";
    for (int level = 1; level < levels; ++level) path += "\\k";
    return path;
  };
  struct Case {
    const char* what;
    std::string path;
    bool kept;
  };
  const Case cases[] = {
      {"512 levels", nested(512), true},
      {"513 levels", nested(513), false},
      {"200000 levels", nested(200000), false},
      {"a name of 255 characters", "Software\\" + std::string(255, 'n'), true},
      {"a name of 256 characters", "Software\\" + std::string(256, 'n'), false},
      {"a name with a control character", std::string("Software\\a\x01b"), false},
      {"a name with a NUL", std::string("Software\\a\0b", 12), false},
  };
  for (const Case& c : cases) {
    m_folder.MakeFolder("config");
    // The key at the limit comes first and a good key after it, so the good key must still load
    // whatever happened to the first.
    m_folder.Write("config/HKEY_CURRENT_USER.reg", "[" + c.path + "]\n\"Deep\"=dword:00000001\n[Software\\Qv]\n\"Name\"=\"kept\"\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << c.what;
    EXPECT_EQ(Query(key, u"Name"), (Stored {REG_SZ, TextBytes(u"kept")})) << c.what;
    const BYTE one = 1;
    // The write makes the store write its file back, which is when a key past the limits must drop
    // out of the text.
    EXPECT_EQ(RegSetValueExW(key, u"Written", 0, REG_BINARY, &one, 1), ERROR_SUCCESS) << c.what;
    RegCloseKey(key);
    const CString path = CString::FromUtf8(c.path);
    // Opening the tested path must succeed exactly in the kept cases.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS, c.kept) << c.what;
    if (c.kept) RegCloseKey(key);
    // After the write, Deep remains in the file only for keys within the limits.
    EXPECT_EQ(m_folder.Read("config/HKEY_CURRENT_USER.reg").find("Deep") != std::string::npos, c.kept) << c.what;
  }
}

TEST_F(Registry, KeysIgnoreCaseAndKeepIt) {
  DWORD disposition = 0;
  HKEY mail = Create(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", &disposition);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  // The subkeys are made out of alphabetical order.
  for (const char16_t* client : {u"Zeta Mail", u"alpha", u"QVMail", u"Beta"}) RegCloseKey(Create(mail, client));
  // Different case reopens the existing QVMail key, and the disposition reports that.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\clients\\mail\\qvmail", &disposition));
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  // Listed alphabetically without regard to case, yet each name keeps the case it was created
  // with.
  EXPECT_EQ(SubkeyNames(mail), std::vector<std::string>({"alpha", "Beta", "QVMail", "Zeta Mail"}));

  WCHAR name[8];
  DWORD length = 5;  // "alpha" needs 6 units with the terminator
  EXPECT_EQ(RegEnumKeyExW(mail, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = 6;
  EXPECT_EQ(RegEnumKeyExW(mail, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // On success, length is set to the five characters, without the terminator.
  EXPECT_EQ(length, 5u);

  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\CLIENTS\\Mail\\missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // A null subkey opens a second handle to the same key, which closes on its own.
  EXPECT_EQ(RegOpenKeyExW(mail, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(key).size(), 4u);
  RegCloseKey(key);
  // A handle that is already closed is reported invalid.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  RegCloseKey(mail);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // The roots are separate files.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Clients", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, QueriesAndEnumerationsFollowWin32Sizes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Qv\\Sizes");
  const Bytes text = TextBytes(std::u16string_view(u"twelve\0", 7));
  // 14 bytes are seven UTF-16 units: the six letters and the terminator.
  ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, text.data(), 14), ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 14u);
  BYTE buffer[32] = {};
  // One byte short of the 14 fails with ERROR_MORE_DATA and reports the size needed.
  size = 13;
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);

  // Values are listed in the order they were made; a later change keeps the place.
  ASSERT_EQ(RegSetValueExW(key, u"text", 0, REG_BINARY, buffer, 2), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[32];
    DWORD length = 32;
    // Size is reset on each turn because the call replaces it with the data length.
    size = sizeof buffer;
    const LSTATUS status = RegEnumValueW(key, index, name, &length, nullptr, &type, buffer, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    names.push_back(CString(name).ToUtf8() + "/" + std::to_string(type) + "/" + std::to_string(size));
  }
  // Text keeps its first spelling and its first place even though it was rewritten as REG_BINARY
  // (3) of 2 bytes; Number is REG_DWORD (4) of 4 bytes.
  EXPECT_EQ(names, std::vector<std::string>({"Text/3/2", "Number/4/4"}));
  WCHAR shortName[4];
  DWORD length = 4;
  // Four units cannot hold "Text" plus its terminator.
  EXPECT_EQ(RegEnumValueW(key, 0, shortName, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Deletion matches without regard to case, so a second delete finds nothing.
  EXPECT_EQ(RegDeleteValueW(key, u"NUMBER"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Number"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, DeletingKeys) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\ControlSet001\\Control\\Class\\dev0\\Events");
  HKEY event = Create(parent, u"ScanButton");
  const Bytes name = TextBytes(std::u16string_view(u"Scan\0", 5));
  // The result is not checked; this default value is what the later query on the deleted key asks
  // for.
  RegSetValueExW(event, nullptr, 0, REG_SZ, name.data(), static_cast<DWORD>(name.size()));
  HKEY device;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\controlset001\\control\\class\\DEV0", 0, KEY_ALL_ACCESS, &device),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(device, u"Events"), ERROR_ACCESS_DENIED);  // it has subkeys
  // A relative path of two levels deletes the leaf through the device handle, without opening
  // Events.
  EXPECT_EQ(RegDeleteKeyW(device, u"events\\scanbutton"), ERROR_SUCCESS);
  // A handle still open on a deleted key reports ERROR_KEY_DELETED.
  EXPECT_EQ(Query(event, nullptr), (Stored {0xFFFF, {ERROR_KEY_DELETED & 0xFF}}));
  EXPECT_EQ(RegDeleteKeyW(device, u"Events\\ScanButton"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(device, u"Events"), ERROR_SUCCESS);
  // A null subkey is refused rather than taken as the key itself.
  EXPECT_EQ(RegDeleteKeyW(device, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SubkeyNames(device).empty());
  // Handles on deleted keys still close normally.
  for (HKEY key : {parent, event, device}) EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The deletions reach the file text as well.
  EXPECT_EQ(m_folder.Read("config/HKEY_LOCAL_MACHINE.reg").find("Events"), std::string::npos);
}

TEST_F(Registry, AFailedWriteIsReportedAndLeavesNothingBehind) {
  m_folder.Write("blocker", "a file where the folder should be");
  // A regular file stands where a folder on the store's path must be, so the folder cannot be made
  // and writes must fail.
  ScopedEnvironment blocked("QV_REGISTRY_DIR", m_folder.Native("blocker/config").c_str());
  HKEY key = nullptr;
  EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The failed create leaves the out handle null.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  const BYTE data[1] = {1};
  EXPECT_NE(RegSetValueExW(HKEY_CURRENT_USER, u"x", 0, REG_BINARY, data, 1), ERROR_SUCCESS);
  // The failed write left no value that can be read either.
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"x"), (Stored {0xFFFF, {ERROR_FILE_NOT_FOUND}}));
}

// The registry keeps mail programs' passwords: what it creates is its user's alone, whatever the
// umask lets others read.
TEST_F(Registry, TheFilesAndFoldersItCreatesAreReadableByTheirOwnerOnly) {
  // With umask 022, files would be made 0644 and folders 0755, so 0600 and 0700 can only come from
  // the registry itself. The old mask is restored at the end.
  const mode_t umask = ::umask(022);
  // Neither folder level below the test folder exists yet, so the registry must create both, and
  // each must end up 0700.
  ScopedEnvironment nested("QV_REGISTRY_DIR", m_folder.Native("home/.config/qv").c_str());
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Office Mail");
  const char16_t password[] = u"secret";
  ASSERT_EQ(RegSetValueExW(key, u"Password", 0, REG_SZ, reinterpret_cast<const BYTE*>(password), sizeof password),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ModeOf(m_folder.Native("home/.config/qv/HKEY_LOCAL_MACHINE.reg")), 0600u);
  EXPECT_EQ(ModeOf(m_folder.Native("home/.config/qv")), 0700u);
  EXPECT_EQ(ModeOf(m_folder.Native("home/.config")), 0700u);
  ::umask(umask);
}

// A registry file that others could read (made by hand, or by an older version) used to keep its
// mode when the mail password was written into it: whatever the modes were, the file and its
// folder are the owner's alone once the registry has written.
TEST_F(Registry, AFileOthersCouldReadIsItsOwnersAloneAfterAWrite) {
  const struct {
    const char* what;
    mode_t file;
    mode_t folder;
  } cases[] = {
      {"readable by all in an open folder", 0644, 0755},
      {"readable by the group", 0640, 0750},
      {"writable by all", 0666, 0777},
      {"already private", 0600, 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so one case's modes cannot carry over into the next.
    TestFolder folder;
    ScopedEnvironment location("QV_REGISTRY_DIR", folder.Native("qv").c_str());
    folder.MakeFolder("qv");
    folder.Write("qv/HKEY_LOCAL_MACHINE.reg", "[Software\\Clients\\Mail\\Office Mail]\n\"Server\"=\"smtp://mail\"\n");
    // The modes are set after the file is written, so each case starts exactly from the file and
    // folder modes it lists.
    ASSERT_EQ(::chmod(folder.Native("qv/HKEY_LOCAL_MACHINE.reg").c_str(), c.file), 0);
    ASSERT_EQ(::chmod(folder.Native("qv").c_str(), c.folder), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Office Mail", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const char16_t password[] = u"secret";
    EXPECT_EQ(RegSetValueExW(key, u"Password", 0, REG_SZ, reinterpret_cast<const BYTE*>(password), sizeof password),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(folder.Read("qv/HKEY_LOCAL_MACHINE.reg").find("\"Password\"=\"secret"), std::string::npos);
    EXPECT_EQ(ModeOf(folder.Native("qv/HKEY_LOCAL_MACHINE.reg")), 0600u);
    EXPECT_EQ(ModeOf(folder.Native("qv")), 0700u);
  }
}

// A registry file that is a symbolic link used to be read through the link and, at the next
// write, replaced by a plain file that took the mode of the link's target. The link is refused:
// nothing is read through it, nothing written, and it stays a link to a file left as it was.
TEST_F(Registry, AFileThatIsALinkIsRefusedAndItsTargetLeftAsItWas) {
  const std::string target = "[Software\\Elsewhere]\n\"Key\"=\"someone else's\"\n";
  m_folder.Write("elsewhere.reg", target);
  ASSERT_EQ(::chmod(m_folder.Native("elsewhere.reg").c_str(), 0644), 0);
  m_folder.MakeFolder("config");
  // The root's file is a symbolic link to a file outside the store's folder.
  ASSERT_EQ(::symlink(m_folder.Native("elsewhere.reg").c_str(), m_folder.Native("config/HKEY_CURRENT_USER.reg").c_str()), 0);

  HKEY key = nullptr;
  // Reading through the link is refused with ERROR_ACCESS_DENIED rather than ERROR_FILE_NOT_FOUND,
  // and the out handle stays null.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Elsewhere", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  const char16_t password[] = u"secret";
  EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Password", 0, REG_SZ, reinterpret_cast<const BYTE*>(password), sizeof password),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Password"), (Stored {0xFFFF, {ERROR_ACCESS_DENIED}}));

  struct stat st {};
  // lstat rather than stat, so the check sees the link itself.
  ASSERT_EQ(::lstat(m_folder.Native("config/HKEY_CURRENT_USER.reg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(m_folder.Read("elsewhere.reg"), target);
  EXPECT_EQ(ModeOf(m_folder.Native("elsewhere.reg")), 0644u);
  EXPECT_EQ(m_folder.Names("config"), (std::set<std::string> {"HKEY_CURRENT_USER.reg"})) << "no temporary file left";

  // The other roots, with files of their own, are not held up by it.
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(password), sizeof password),
            ERROR_SUCCESS);
}
