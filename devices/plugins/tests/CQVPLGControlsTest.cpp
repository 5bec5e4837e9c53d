// The plug-in controls: the names a list or combo box shows for the entries of a plug-in list, in
// list order, and the description box's text for plug-ins that can and cannot be described.

#include "devices/plugins/CQVPLGComboBox.h"
#include "devices/plugins/CQVPLGDescBox.h"
#include "devices/plugins/CQVPLGList.h"
#include "devices/plugins/CQVPLGListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/plugins/tests/PluginTestSupport.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"

using namespace plugintest;

namespace {

// Converts to UTF-8 so gtest can compare and print the texts.
std::string U8(const CString& text) { return text.ToUtf8(); }

// Switches the kernel's resource language, which decides the language of the controls' built-in
// texts.
void UseKernelLanguage(LPCWSTR language) {
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(language, QVKernelInstance(), TRUE)) << U8(language);
}

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each test starts and ends in en-us, so a test that switches to de-de leaves no other language
// behind.
class PluginControls : public ::testing::Test {
protected:
  void SetUp() override {
    UseKernelLanguage(u"en-us");
    m_host = CWnd::FromHandle(MakeParentWindow(u"PluginControlsHost", HostProc));
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(m_host->GetSafeHwnd());
    UseKernelLanguage(u"en-us");
  }

  CWnd* m_host {};
};

// The texts of a list or combo box, in item order.
std::vector<std::string> Items(CWnd& control) {
  std::vector<std::string> items;
  // Combo boxes are told apart by runtime class; any control not of CComboBox kind is read as a
  // list box.
  const bool combo = control.IsKindOf(RUNTIME_CLASS(CComboBox));
  const int count = static_cast<int>(control.SendMessage(combo ? CB_GETCOUNT : LB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    CString text;
    if (combo) static_cast<CComboBox&>(control).GetLBText(i, text);
    else static_cast<CListBox&>(control).GetText(i, text);
    items.push_back(U8(text));
  }
  return items;
}

// Makes the protected __BuildList callable with any window, or with none.
class ListBox : public CQVPLGListBox {
public:
  using CQVPLGListBox::__BuildList;
};

// Entries out of alphabetical order, so that a sorting control would show its own order.
TEST_F(PluginControls, BothControlsShowTheNamesInListOrderAndTheUnknownNameForBrokenPlugins) {
  ScratchFolder root;
  CQVPLGList list;
  list.SetPluginRootDir(Wide(root.Path()));
  // Four entries are added in an order that differs from both their folders and their names. The
  // plug-in without extended information and the file that is no library both show the unknown
  // name; the name with placeholders is shown literally, not expanded.
  ASSERT_GE(list.Add(Wide(root.Place("tst", "", "z"))), 0);
  ASSERT_GE(list.Add(Wide(root.Place("no_infoex", "", "a"))), 0);
  root.Write("m/not-a-plugin.so", "no library here");
  ASSERT_GE(list.Add(Wide(root.Path() / "m" / "not-a-plugin.so")), 0);
  ASSERT_GE(list.Add(Wide(root.Place("named_placeholders", "", "b"))), 0);

  const struct {
    LPCWSTR language;
    std::vector<std::string> names;
  } languages[] = {
      {u"en-us", {"Test plug-in", "(unknown plug-in)", "(unknown plug-in)", "<%desc%> and <%br%>"}},
      {u"de-de", {"Test plug-in", "(unbekanntes Plug-in)", "(unbekanntes Plug-in)", "<%desc%> and <%br%>"}},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(U8(l.language));
    UseKernelLanguage(l.language);

    CQVPLGListBox listBox;
    // The box sorts and already holds "stale", yet the expected items hold neither "stale" nor
    // sorted order. BuildList must empty the box and keep the list's order.
    ASSERT_TRUE(listBox.Create(WS_CHILD | WS_VISIBLE | LBS_SORT, CRect(0, 0, 200, 100), m_host, 1));
    listBox.AddString(u"stale");
    EXPECT_TRUE(listBox.BuildList(list, u""));
    EXPECT_EQ(Items(listBox), l.names);

    CQVPLGComboBox comboBox;
    ASSERT_TRUE(comboBox.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 200, 100), m_host, 2));
    comboBox.AddString(u"stale");
    // The combo box is given "de-de", yet in the en-us pass its unknown name is still English:
    // that text follows the kernel language, not this argument.
    EXPECT_TRUE(comboBox.BuildList(list, u"de-de"));
    EXPECT_EQ(Items(comboBox), l.names);
  }
}

TEST_F(PluginControls, BuildingIntoAnotherWindowFailsAndLeavesItAlone) {
  ScratchFolder root;
  CQVPLGList list;
  list.SetPluginRootDir(Wide(root.Path()));
  ASSERT_GE(list.Add(Wide(root.Place("tst", "", "a"))), 0);

  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), m_host, 3));
  edit.SetWindowText(u"keep");
  // An edit control is neither a list nor a combo box, so building into it fails and its text
  // stays "keep". A list box with no window and a null window fail the same way.
  EXPECT_FALSE(ListBox::__BuildList(&edit, list, u""));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(U8(text), "keep");

  CQVPLGListBox windowless;
  EXPECT_FALSE(windowless.BuildList(list, u""));
  EXPECT_FALSE(ListBox::__BuildList(nullptr, list, u""));
}

class DescBox : public CQVPLGDescBox {
public:
  using CQVPLGDescBox::FormatVersion;
  // Every text of the box, template or message, as `text`; a template named `failing` is missing.
  CString text;
  CString failing;

protected:
  // An empty `text` means the box's own texts are used; otherwise every text, template or message,
  // becomes `text`.
  BOOL LoadText(LPCWSTR key, CString& result) override {
    if (text.IsEmpty()) return CQVPLGDescBox::LoadText(key, result);
    result = text;
    return TRUE;
  }
  BOOL LoadTemplate(LPCWSTR key, CString& result) override {
    // Only a key equal to a non-empty `failing` fails to load.
    if (!failing.IsEmpty() && failing == key) return FALSE;
    return CQVPLGDescBox::LoadTemplate(key, result);
  }
};

std::string Shown(CWnd& box) {
  CString text;
  box.GetWindowText(text);
  return U8(text);
}

TEST_F(PluginControls, TheDescriptionGivesEachItemInItsPlaceAndPutsPluginTextsInAsTheyAre) {
  ScratchFolder root;
  const CString tst = Wide(root.Place("tst", "", "a"));
  const CString named = Wide(root.Place("named_placeholders", "", "b"));
  const std::string d(QVAPI_TEXT_UNITS, 'd');

  DescBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), m_host, 4));
  // Blanks around the path are trimmed: the File line shows the path without them. The description
  // of QVAPI_TEXT_UNITS 'd' characters comes through whole, and the type is shown as eight hex
  // digits.
  box.SetPluginDescription(CString(u"  ") + tst + u" ", u"");
  EXPECT_EQ(Shown(box), "Test plug-in\r\nVersion 2.3.4\r\n(c) tests\r\n\r\n" + d + "\r\n\r\nFile: " + U8(tst) +
                            "\r\nType: 0x80000001\r\nInterface version: 1.0.1\r\nShell version: 1.0.1");

  // A plug-in name containing "<%desc%>" and "<%br%>" is put in as it stands: neither is replaced
  // or turned into a line break.
  box.SetPluginDescription(named, u"");
  EXPECT_EQ(Shown(box), "<%desc%> and <%br%>\r\nVersion 2.3.4\r\n(c) tests\r\n\r\n" + d + "\r\n\r\nFile: " +
                            U8(named) + "\r\nType: 0x80000001\r\nInterface version: 1.0.1\r\nShell version: 1.0.1");

  // In de-de the labels change ("Datei", "Typ") while the values stay the same.
  UseKernelLanguage(u"de-de");
  box.SetPluginDescription(tst, u"");
  EXPECT_NE(Shown(box).find("\r\nDatei: " + U8(tst) + "\r\nTyp: 0x80000001\r\n"), std::string::npos) << Shown(box);
}

TEST_F(PluginControls, VersionsShowMajorMinorAndBuild) {
  const struct {
    DWORD version;
    const char* text;
  } cases[] = {
      {0x00000000, "0.0.0"},
      {0x01020304, "1.2.772"},
      {0xFF10FFFF, "255.16.65535"},
  };
  for (const auto& c : cases) {
    CString text;
    DescBox::FormatVersion(c.version, text);
    EXPECT_EQ(U8(text), c.text) << std::hex << c.version;
  }
}

TEST_F(PluginControls, APluginThatCannotBeDescribedShowsWhy) {
  ScratchFolder root;
  root.Write("a/not-a-plugin.so", "no library here");
  const struct {
    const char* what;
    CString path;
    const char* shown;
  } cases[] = {
      {"no library", Wide(root.Path() / "a" / "not-a-plugin.so"),
       "This file is no plug-in, or the plug-in cannot be started."},
      {"no file", Wide(root.Path() / "a" / "missing.so"), "This file is no plug-in, or the plug-in cannot be started."},
      {"no session", Wide(Built("no_session")), "This file is no plug-in, or the plug-in cannot be started."},
      {"no information", Wide(Built("info_size_0")), "The plug-in does not tell its version."},
      {"no name", Wide(Built("no_infoex")), "The plug-in does not tell its name and description."},
      {"blank path", u"   ", ""},
  };
  DescBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), m_host, 5));
  // Each case starts from "earlier", so an empty result shows that a blank path clears the box
  // rather than leaving its old text.
  for (const auto& c : cases) {
    box.SetWindowText(u"earlier");
    box.SetPluginDescription(c.path, u"");
    EXPECT_EQ(Shown(box), c.shown) << c.what;
  }

  // When the description template cannot load, the box falls back to a message.
  box.failing = u"STR_PLG_DESC";
  box.SetPluginDescription(Wide(Built("tst")), u"");
  EXPECT_EQ(Shown(box), "The plug-in cannot be described.");

  UseKernelLanguage(u"de-de");
  box.SetPluginDescription(Wide(Built("no_infoex")), u"");
  EXPECT_EQ(Shown(box), "Das Plug-in nennt seinen Namen und seine Beschreibung nicht.");

  // A box without a window takes the call without creating one.
  CQVPLGDescBox windowless;
  windowless.SetPluginDescription(Wide(Built("tst")), u"");
  EXPECT_EQ(windowless.GetSafeHwnd(), nullptr);
}

// "<%br%>" breaks lines in templates only; a message is shown as its text stands.
TEST_F(PluginControls, LineBreaksAreMadeInTemplatesOnly) {
  DescBox box;
  ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 300, 200), m_host, 6));
  // "tst" is described through a template, so "<%br%>" becomes "\r\n". "no_infoex" gets a message,
  // which keeps the marker as text.
  box.text = u"a<%br%>b";
  box.SetPluginDescription(Wide(Built("tst")), u"");
  EXPECT_EQ(Shown(box), "a\r\nb");
  box.SetPluginDescription(Wide(Built("no_infoex")), u"");
  EXPECT_EQ(Shown(box), "a<%br%>b");
}

}  // namespace
