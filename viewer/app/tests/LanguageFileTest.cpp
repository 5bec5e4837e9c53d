// The viewer's language file as built into the application folder: every command, menu and
// caption the viewer shows has its text in English and in German, so has every text key the
// program's and the kernel's sources name, and the hot keys reach the commands that no menu or
// tool bar offers.
#include "foundation/imaging/CDPXDIBHandle.h"
#include "foundation/language/CDPXDRSReader.h"
#include "viewer/app/CMainCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::filesystem::path kLanguageFile = std::filesystem::path(QV_APP_DIR) / "SEEK-AND-SHOW.drs";
const std::filesystem::path kKernelLanguageFile = std::filesystem::path(QV_APP_DIR) / "QVKERNEL.drs";

std::string Narrow(const CString& text) {
  std::string out;
  for (WCHAR c : std::u16string_view(text.GetString(), text.GetLength())) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Every key the frame, the bars and the menus look up besides the commands' own.
std::vector<CString> FrameKeys() {
  std::vector<CString> keys {u"CAP_MAINFRAME", u"CAP_MAINFRAME_ACTIVE", u"CAP_TBR_CMD", u"CAP_TBR_VIEW",
                             u"MSG_LOW_DISPLAYCOLORMODE"};
  for (auto script : {MainMenuScript(), OutputMenuScript()})
    for (const ViewerMenuItem& item : script)
      if (item.kind == ViewerMenuItem::BeginPopup) keys.emplace_back(item.pszKey);
      else if (item.kind == ViewerMenuItem::LanguageList) keys.emplace_back(u"QVMENU_DEFAULTMENU_LANGUAGE");
  return keys;
}

class LanguageFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_reader.Open(CString(kLanguageFile.u16string().c_str()))) << kLanguageFile;
  }

  // The text of every key in one language; a missing key is left out.
  std::map<std::u16string, std::u16string> Texts(LPCWSTR language, const std::vector<CString>& keys) {
    std::map<std::u16string, std::u16string> texts;
    EXPECT_TRUE(m_reader.SetCurrentLanguage(language));
    for (const CString& key : keys) {
      CString text;
      if (m_reader.LoadText(key, text, FALSE) && !text.IsEmpty())
        texts[std::u16string(key.GetString())] = std::u16string(text.GetString());
    }
    return texts;
  }

  CDPXDRSReader m_reader;
};

}  // namespace

TEST_F(LanguageFile, EveryCommandHasItsLabelAndTipInBothLanguages) {
  std::vector<CString> keys;
  for (const ViewerCommand& command : ViewerCommands()) {
    keys.push_back(CString(u"TXT_") + command.pszName);
    keys.push_back(CString(u"TIP_") + command.pszName);
  }
  for (CString& key : FrameKeys()) keys.push_back(key);

  const auto english = Texts(u"en-us", keys);
  const auto german = Texts(u"de-de", keys);
  for (const CString& key : keys) {
    const std::u16string k(key.GetString());
    EXPECT_EQ(english.count(k), 1u) << Narrow(key) << " has no English text";
    EXPECT_EQ(german.count(k), 1u) << Narrow(key) << " has no German text";
    // German answers from English when it lacks a key, so a tip of its own must differ.
    if (k.rfind(u"TIP_", 0) == 0 && english.count(k) && german.count(k)) {
      EXPECT_NE(english.at(k), german.at(k)) << Narrow(key) << " is not translated";
    }
  }
  EXPECT_NE(english.at(u"CAP_MAINFRAME_ACTIVE").find(u"<%batch%>"), std::u16string::npos);
  EXPECT_NE(german.at(u"CAP_MAINFRAME_ACTIVE").find(u"<%document%>"), std::u16string::npos);
}

// The text keys a source file names: message, text, caption, tip and menu keys written out whole,
// and "TXT_" with the name of each dialog item that is translated.
std::set<std::string> KeysNamedIn(const std::filesystem::path& file) {
  static const std::regex whole(R"re(u"((?:MSG|TXT|CAP|TIP|MNU)_[A-Z0-9_]*[A-Z0-9])")re");
  static const std::regex item(R"re(DlgItem\(\s*[^,()]+,\s*u"([A-Z0-9_]+)",\s*TRUE\s*\))re");
  std::ifstream in(file);
  std::stringstream source;
  source << in.rdbuf();
  const std::string text = source.str();
  std::set<std::string> keys;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), whole); m != std::sregex_iterator(); ++m)
    keys.insert((*m)[1]);
  for (auto m = std::sregex_iterator(text.begin(), text.end(), item); m != std::sregex_iterator(); ++m)
    keys.insert("TXT_" + (*m)[1].str());
  return keys;
}

// Each key named in the sources under the folders, by the first file that names it; tests left out.
std::map<std::string, std::string> KeysNamedUnder(std::initializer_list<const char*> folders) {
  std::map<std::string, std::string> keys;
  const std::filesystem::path root(QV_SOURCE_DIR);
  for (const char* folder : folders)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::filesystem::path& path = entry.path();
      const std::string relative = std::filesystem::relative(path, root).string();
      if (!entry.is_regular_file() || relative.find("/tests/") != std::string::npos) continue;
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      for (const std::string& key : KeysNamedIn(path)) keys.emplace(key, relative);
    }
  return keys;
}

// A message box of a key without text shows only its icon: every key the kernel names is in the
// kernel's file, every key the program names in the program's or the kernel's, in both languages.
TEST_F(LanguageFile, EveryKeyTheSourcesNameHasItsTextInBothLanguages) {
  CDPXDRSReader kernel;
  ASSERT_TRUE(kernel.Open(CString(kKernelLanguageFile.u16string().c_str()))) << kKernelLanguageFile;
  const auto kernelKeys = KeysNamedUnder({"foundation", "framework", "batchstore", "devices"});
  const auto programKeys = KeysNamedUnder({"viewer"});
  ASSERT_GT(kernelKeys.size(), 20u);
  ASSERT_GT(programKeys.size(), 100u);
  for (LPCWSTR language : {u"en-us", u"de-de"}) {
    ASSERT_TRUE(kernel.SetCurrentLanguage(language));
    ASSERT_TRUE(m_reader.SetCurrentLanguage(language));
    const auto has = [](CDPXDRSReader& reader, const std::string& key) {
      CString text;
      return reader.LoadText(CString(std::u16string(key.begin(), key.end()).c_str()), text, FALSE) && !text.IsEmpty();
    };
    for (const auto& [key, file] : kernelKeys)
      EXPECT_TRUE(has(kernel, key)) << key << " (named in " << file << ") has no text in " << Narrow(CString(language));
    for (const auto& [key, file] : programKeys)
      EXPECT_TRUE(has(m_reader, key) || has(kernel, key))
          << key << " (named in " << file << ") has no text in " << Narrow(CString(language));
  }
}

// The letter after the single '&' of a menu text, lower-cased; none when the text has no '&'
// ("&&" writes an ampersand).
std::u16string Mnemonic(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return std::u16string(CString(text.substr(i + 1, 1)).MakeLower().GetString());
    ++i;
  }
  return {};
}

TEST_F(LanguageFile, NoMenuHasTwoItemsOnOneMnemonic) {
  std::vector<CString> keys;
  for (auto script : {MainMenuScript(), OutputMenuScript()})
    for (const ViewerMenuItem& item : script)
      if (item.kind == ViewerMenuItem::Command) keys.push_back(CString(u"TXT_") + FindViewerCommandName(item.nID));
  for (CString& key : FrameKeys()) keys.push_back(key);
  for (LPCWSTR language : {u"en-us", u"de-de"}) {
    const auto texts = Texts(language, keys);
    for (auto script : {MainMenuScript(), OutputMenuScript()}) {
      // Per open menu, its items' keys by mnemonic; the menu bar is the first.
      std::vector<std::map<std::u16string, std::u16string>> menus(1);
      const auto add = [&](const std::u16string& key) {
        const auto text = texts.find(key);
        if (text == texts.end()) return;
        const std::u16string letter = Mnemonic(text->second);
        if (letter.empty()) return;
        const auto [other, added] = menus.back().emplace(letter, key);
        EXPECT_TRUE(added) << Narrow(CString(language)) << ": " << Narrow(CString(other->second.c_str())) << " and "
                           << Narrow(CString(key.c_str())) << " share their mnemonic";
      };
      for (const ViewerMenuItem& item : script) {
        switch (item.kind) {
          case ViewerMenuItem::Command: add(std::u16string(u"TXT_") + FindViewerCommandName(item.nID)); break;
          case ViewerMenuItem::LanguageList: add(u"QVMENU_DEFAULTMENU_LANGUAGE"); break;
          case ViewerMenuItem::BeginPopup:
            add(item.pszKey);
            menus.emplace_back();
            break;
          case ViewerMenuItem::EndPopup: menus.pop_back(); break;
          case ViewerMenuItem::Separator: break;
        }
      }
    }
  }
}

TEST_F(LanguageFile, HotKeysNameCommandsAndReachThoseNoMenuOffers) {
  const std::filesystem::path target = std::filesystem::temp_directory_path() / ("viewer-hotkeys-" + std::to_string(getpid()) + ".dps");
  ASSERT_TRUE(m_reader.SetCurrentLanguage(u"en-us"));
  ASSERT_TRUE(m_reader.LoadData(u"HOTKEYS", CString(target.u16string().c_str())));

  std::map<std::string, std::string> keyOf;  // command name -> its key combination
  std::map<std::string, std::string> commandOf;
  std::ifstream in(target);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      inSection = line == "[Hotkeys]";
      continue;
    }
    ASSERT_TRUE(inSection) << line;
    const size_t eq = line.find(" = ");
    ASSERT_NE(eq, std::string::npos) << line;
    const std::string name = line.substr(0, eq);
    const std::string value = line.substr(eq + 3);
    EXPECT_NE(value.find(",VK_"), std::string::npos) << line;
    EXPECT_TRUE(keyOf.emplace(name, value).second) << name << " bound twice";
    EXPECT_TRUE(commandOf.emplace(value, name).second) << value << " bound to " << commandOf[value] << " and " << name;
  }
  std::remove(target.c_str());

  std::map<std::string, bool> known;
  for (const ViewerCommand& command : ViewerCommands()) known[Narrow(CString(command.pszName))] = true;
  for (const auto& [name, value] : keyOf) EXPECT_TRUE(known.count(name)) << name << " is no command";

  for (UINT id = ID_DOCUMENT_SCROLL_UP; id <= ID_DOCUMENT_SCROLL_DOWN; ++id)
    EXPECT_TRUE(keyOf.count(Narrow(CString(FindViewerCommandName(id))))) << id;
  for (UINT id = ID_OTHER_CTRL_1; id <= ID_OTHER_CTRL_0; ++id)
    EXPECT_TRUE(keyOf.count(Narrow(CString(FindViewerCommandName(id))))) << id;
  // The frame keeps the plain key 2 and Tab for itself.
  EXPECT_EQ(commandOf.count("NONE,VK_2"), 0u);
  EXPECT_EQ(commandOf.count("NONE,VK_TAB"), 0u);
}

TEST_F(LanguageFile, EveryToolBarButtonHasItsPictureAtBothSizes) {
  const BYTE kTransparent = 200;  // the tool bars' transparent colour is RGB(200, 200, 200)
  for (const std::string language : {"en-us", "de-de"}) {
    ASSERT_TRUE(m_reader.SetCurrentLanguage(CString(std::u16string(language.begin(), language.end()).c_str())));
    for (auto buttons : {CommandToolBarButtons(), ViewToolBarButtons()}) {
      for (UINT id : buttons) {
        if (id == 0) continue;
        for (int size : {32, 40}) {
          CString key;
          key.Format(u"TBN%d_", size);
          key += FindViewerCommandName(id);
          CDPXDIBHandle image;
          ASSERT_TRUE(m_reader.LoadDIB(key, image)) << Narrow(key) << " in " << language;
          ASSERT_EQ(image.GetWidth(), size) << Narrow(key);
          ASSERT_EQ(image.GetHeight(), size) << Narrow(key);
          ASSERT_EQ(image.GetBitsPerPixel(), 24) << Narrow(key);
          // The corners show the bar through; the picture itself covers a good part of the square.
          const LPBYTE bits = image.GetBits();
          const int stride = image.GetBytesPerLine();
          int drawn = 0;
          for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
              const BYTE* p = bits + y * stride + x * 3;
              drawn += !(p[0] == kTransparent && p[1] == kTransparent && p[2] == kTransparent);
            }
          const BYTE* corner = bits;
          EXPECT_TRUE(corner[0] == kTransparent && corner[1] == kTransparent && corner[2] == kTransparent)
              << Narrow(key) << ": its background is not the transparent colour";
          EXPECT_GT(drawn, size * size / 8) << Narrow(key) << " is almost empty";
          image.Unlock();
        }
      }
    }
  }
}
