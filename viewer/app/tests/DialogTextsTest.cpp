// Every text of every dialog the program and its kernel can show, in English and German, is whole:
// each dialog template of every module's res/ folder is made as a window, its items get the texts
// the dialog's own class gives them (its item map, layout script and title, in the language
// chosen; the window layer's own dialogs translate their template texts), and each text is
// measured with the item's font against the item's rectangle. The failure lists every cut text at
// once.
//
// Dialogs are where a text can be cut: menus, tool tips and message boxes take the size of their
// texts, and a tool bar that shows labels makes its buttons as wide as the widest one.

#include "MainTestApp.h"

#include "devices/plugins/CQVPLGCFGACIViews.h"
#include "devices/plugins/CQVPLGSelectDialog.h"
#include "devices/plugins/CQVPLGSetupDialog.h"
#include "batchstore/ui/CQVBDEUITextEditor.h"
#include "foundation/language/CQVRCM.h"
#include "framework/app/CQVAssistantDialog.h"
#include "framework/dialogs/CQVAboutDialog.h"
#include "framework/dialogs/CQVLogonDialog.h"
#include "framework/layouts/CQVSCLDeleteDialog.h"
#include "framework/layouts/CQVSCLSaveDialog.h"
#include "framework/layouts/CQVScreenLayoutDialog.h"
#include "framework/views/CQVSPRDialog.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/dialogtemplate.h"
#include "viewer/browser/CGotoDocumentDlg.h"
#include "viewer/browser/CGotoImageDlg.h"
#include "viewer/browser/CZoomStepDlg.h"
#include "viewer/dialogs/CAboutDialog.h"
#include "viewer/dialogs/CQVSettingDlg.h"
#include "viewer/mail/CFormulaSetupDlg.h"
#include "viewer/mail/CNewEmailDlg.h"
#include "viewer/mail/CProgressDlg.h"
#include "viewer/output/CSaveAsPDFDlg.h"
#include "viewer/print/CPrintDlg.h"
#include "viewer/print/CPrintItDlg.h"
#include "viewer/search/CNewSearchDialog.h"
#include "viewer/search/CSearchResultsDlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// ---- The dialog classes, asked for their texts ------------------------------------------------

// A dialog class's object, without a window of its own, that gives its item map, layout script
// and title to a window made from its template.
class TextSource {
public:
  virtual ~TextSource() = default;
  virtual CWnd& Window() = 0;
  virtual CQVDialogHelper& Helper() = 0;
  virtual void Map() = 0;
  // Items the dialog hides as it opens.
  virtual std::vector<int> Hidden() const { return {}; }
};

template <class D> class ClassTexts : public TextSource, public D {
public:
  template <class... Args> explicit ClassTexts(Args&&... args) : D(std::forward<Args>(args)...) {}
  CWnd& Window() override { return *this; }
  CQVDialogHelper& Helper() override { return *this; }
  void Map() override { this->OnInitIDMap(); }
};

// The screen layout dialog maps and shows its items by what it is asked to do.
class LayoutSaveTexts : public ClassTexts<CQVScreenLayoutDialog> {
public:
  std::vector<int> Hidden() const override { return {1012, 1013}; }
};
class LayoutDeleteTexts : public ClassTexts<CQVScreenLayoutDialog> {
public:
  LayoutDeleteTexts() { m_nMode = modeDelete; }
  std::vector<int> Hidden() const override { return {1014}; }
};

// A panel the program puts below a file dialog: its texts come from keys of the program's
// language file, item by item.
class PanelTexts : public TextSource, public CWnd, public CQVDialogHelper {
public:
  explicit PanelTexts(std::function<LPCWSTR(int)> keyOf) : CQVDialogHelper(this), m_keyOf(std::move(keyOf)) {}
  CWnd& Window() override { return *this; }
  CQVDialogHelper& Helper() override { return *this; }
  void Map() override {}
  void Translate() {
    for (CWnd* item = GetWindow(GW_CHILD); item; item = item->GetWindow(GW_HWNDNEXT)) {
      CString text;
      if (LPCWSTR key = m_keyOf(item->GetDlgCtrlID()); key && CQVRCM::LoadText(key, text)) item->SetWindowText(text);
    }
  }

private:
  std::function<LPCWSTR(int)> m_keyOf;
};

template <class D, class... Args> std::function<std::unique_ptr<TextSource>()> Texts(Args... args) {
  return [=] { return std::unique_ptr<TextSource>(std::make_unique<ClassTexts<D>>(args...)); };
}

// Every template of the modules' res/ folders, with the class that gives its texts; null where
// the window layer shows the template's own texts.
struct Source {
  const char* templateName;
  std::function<std::unique_ptr<TextSource>()> make;
};

const std::vector<Source>& Sources() {
  static const std::vector<Source> sources {
      {"QVUI_IDD_BROWSEFOLDER", nullptr},
      {"QVUI_IDD_FILEDIALOG", nullptr},
      {"QVUI_IDD_PRINT", nullptr},
      {"QVUI_IDD_PAGESETUP", nullptr},
      {"QVTWAIN_IDD_SELECT", nullptr},
      {"QVTWAIN_IDD_SETTINGS", nullptr},
      {"IDD_GOTO_DOCUMENT", Texts<CGotoDocumentDlg>(nullptr)},
      {"IDD_GOTO_IMAGE", Texts<CGotoImageDlg>()},
      {"IDD_ZOOMSTEP_DLG", Texts<CZoomStepDlg>()},
      {"IDD_MAGNIFICATIONRATIOSETUP_DLG", Texts<CMagRatioSetupDlg>()},
      {"IDD_PROGRESS_DLG", Texts<CProgressDlg>()},
      {"IDD_FORMULASETUP_DLG", Texts<CFormulaSetupDlg>()},
      {"IDD_NEWEMAIL_DLG", Texts<CNewEmailDlg>()},
      {"IDD_NEWSEARCH_DLG", Texts<CNewSearchDialog>(nullptr)},
      {"#161", nullptr},  // the search's rows, made by the dialog
      {"IDD_SEARCH_RESULTS", Texts<CSearchResultsDlg>()},
      {"IDD_INCLUDEINDEX_FILEDLG",
       [] {
         return std::unique_ptr<TextSource>(std::make_unique<PanelTexts>(
             [](int id) -> LPCWSTR { return id == 1001 ? u"TXT_DLG_EXPORT_CHECKTITLE" : nullptr; }));
       }},
      {"IDD_SAVEASPDF_DLG",
       [] { return std::unique_ptr<TextSource>(std::make_unique<PanelTexts>(&CSaveAsPDFDlg::ItemTextKey)); }},
      {"IDD_QVSETTING_DIALOG", Texts<CQVSettingDlg>()},
      {"IDD_ABOUTSXS_DLG", Texts<CAboutDialog>()},
      {"IDD_PRINTDIALOG", Texts<CPrintItDlg>()},
      {"IDD_PRINT_DIALOG", Texts<CPrintDlg>()},
      {"QVKERNEL_IDD_SCREENLAYOUT", [] { return std::unique_ptr<TextSource>(std::make_unique<LayoutSaveTexts>()); }},
      {"QVKERNEL_IDD_SCREENLAYOUT", [] { return std::unique_ptr<TextSource>(std::make_unique<LayoutDeleteTexts>()); }},
      {"DLG_SSL", Texts<CQVSCLSaveDialog>()},
      {"DLG_DSL", Texts<CQVSCLDeleteDialog>()},
      {"DLG_SPR", Texts<CQVSPRDialog>()},
      {"QVKERNEL_IDD_EMPTYPOPUP", nullptr},
      {"QVKERNEL_IDD_EMPTYFORM", nullptr},
      {"QVKERNEL_IDD_ABOUT", Texts<CQVAboutDialog>()},
      {"QVKERNEL_IDD_LOGON", Texts<CQVLogonDialog>()},
      {"QVKERNEL_IDD_CHANGEPASSWORD", Texts<CQVChangePasswordDialog>()},
      {"QVKERNEL_IDD_ASSISTANT", Texts<CQVAssistantDialog>()},
      {"QVKERNEL_IDD_BDETEXTEDITOR", Texts<CQVBDEUITextEditor>()},
      {"ORB_ECF", Texts<CQVPLGCFGACIEmptyView>()},
      {"ORB_DCF", Texts<CQVPLGCFGACIDefaultView>()},
      {"ORB_XCF", Texts<CQVPLGCFGACIErrorView>()},
      {"DLG_PLG", Texts<CQVPLGSelectDialog>()},
      {"DLG_PLS", Texts<CQVPLGSetupDialog>()},
  };
  return sources;
}

// ---- The templates ----------------------------------------------------------------------------

struct ScriptTemplate {
  std::string key;  // the name, or "#" and the ID
  std::string script;
  DialogTemplate dialog;
};

std::string KeyOf(const DialogTemplate& t) {
  return t.name.IsEmpty() ? "#" + std::to_string(t.id) : t.name.ToUtf8();
}

// The dialog scripts the modules build in: res/*.dlg below the source tree, tests' own left out.
std::vector<ScriptTemplate> ModuleTemplates() {
  std::vector<ScriptTemplate> templates;
  const fs::path root(QV_SOURCE_DIR);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory() && (name == "build" || name == "tests" || name.starts_with("."))) {
      it.disable_recursion_pending();
      continue;
    }
    if (path.extension() != ".dlg" || path.parent_path().filename() != "res") continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    for (DialogTemplate& t : ParseDialogScript(text.str(), &errors))
      templates.push_back({KeyOf(t), fs::relative(path, root).string(), std::move(t)});
    EXPECT_TRUE(errors.empty()) << path << ": " << (errors.empty() ? "" : errors.front());
  }
  return templates;
}

// ---- Measuring --------------------------------------------------------------------------------

// The text as shown: "&x" is x underlined, "&&" one ampersand.
QString Shown(const CString& text) {
  QString out;
  const QString in = QString::fromUtf16(text.GetString(), text.GetLength());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == u'&' && i + 1 < in.size()) ++i;
    out += in[i];
  }
  return out;
}

// The room the text needs and the room the item has, as "needs W x H, has W x H" when it does not
// fit; empty when it fits or the item shows no text of its own.
std::string Cut(HWND item) {
  WCHAR className[64] {};
  ::GetClassNameW(item, className, 64);
  const CString cls(className);
  CString text;
  CWnd::FromHandle(item)->GetWindowText(text);
  if (text.IsEmpty()) return {};
  CRect client;
  ::GetClientRect(item, &client);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(item, GWL_STYLE));
  int needW = 0, needH = 0;
  if (cls.CompareNoCase(u"Static") == 0) {
    const DWORD type = style & SS_TYPEMASK;
    UINT format = DT_CALCRECT | DT_LEFT | DT_TOP;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format |= DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format |= DT_SINGLELINE;
    else return {};  // pictures, frames and owner-drawn statics
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // Text that ends in an ellipsis shortens itself.
    if (style & SS_ENDELLIPSIS) return {};
    HDC dc = ::GetDC(item);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(item, WM_GETFONT, 0, 0)));
    CRect need(0, 0, client.Width(), 0);
    CDC::FromHandle(dc)->DrawText(text, &need, format);
    ::SelectObject(dc, old);
    ::ReleaseDC(item, dc);
    needW = need.Width();
    needH = need.Height();
  } else if (cls.CompareNoCase(u"Button") == 0) {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      // The caption stands 10 pixels in, and leaves the frame's corner free on its right.
      HDC dc = ::GetDC(item);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(item, WM_GETFONT, 0, 0)));
      CRect need(0, 0, 0, 0);
      CDC::FromHandle(dc)->DrawText(text, &need, DT_CALCRECT | DT_SINGLELINE);
      ::SelectObject(dc, old);
      ::ReleaseDC(item, dc);
      needW = need.Width() + 16;
      needH = need.Height();
    } else {
      auto* button = qobject_cast<QAbstractButton*>(ClientOf(item));
      if (!button) button = qobject_cast<QAbstractButton*>(HostOf(item));
      if (!button) return {};
      if (qobject_cast<QPushButton*>(button)) {
        // As the style sizes a push button: its margin and frame around the label.
        const QStyle* style = button->style();
        needW = button->fontMetrics().horizontalAdvance(Shown(text)) + style->pixelMetric(QStyle::PM_ButtonMargin) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        needH = button->fontMetrics().height();
      } else {
        // A check box or radio button with its box.
        needW = button->sizeHint().width();
        needH = button->fontMetrics().height();
      }
    }
  } else {
    return {};
  }
  if (needW <= client.Width() && needH <= client.Height()) return {};
  std::ostringstream out;
  out << "needs " << needW << " x " << needH << ", has " << client.Width() << " x " << client.Height();
  return out.str();
}

// The dialog's template as a window of its own that shows nothing: a child panel becomes a popup.
DialogTemplate Standalone(DialogTemplate t) {
  t.style &= ~(WS_CHILD | WS_VISIBLE | DS_CONTROL);
  t.style |= WS_POPUP;
  for (DialogItemTemplate& item : t.items) item.style &= ~WS_DISABLED;
  return t;
}

struct CutText {
  std::string where, text, measure;
};

// The texts of one template cut in the current language.
std::vector<CutText> CutTexts(const ScriptTemplate& st, const Source* source, const char* language) {
  std::vector<CutText> cuts;
  const DialogTemplate t = Standalone(st.dialog);
  CDialog shell;
  if (!shell.CreateIndirect(&t, nullptr)) {
    cuts.push_back({st.key, "", "the window could not be made"});
    return cuts;
  }
  std::unique_ptr<TextSource> texts = source && source->make ? source->make() : nullptr;
  HWND hwnd = shell.Detach();
  if (texts) {
    texts->Window().Attach(hwnd);
    texts->Map();
    if (auto* panel = dynamic_cast<PanelTexts*>(texts.get())) panel->Translate();
    else texts->Helper().InitLayout(TRUE, TRUE);
  }
  // The layer's own dialogs put their template texts into the language chosen as they open.
  if (!texts && st.key.starts_with("QVUI_")) TranslateLayerDialog(hwnd);
  const std::vector<int> hidden = texts ? texts->Hidden() : std::vector<int> {};
  for (HWND item = ::GetWindow(hwnd, GW_CHILD); item; item = ::GetWindow(item, GW_HWNDNEXT)) {
    // The dialog itself stays hidden; an item the dialog hides shows no text.
    if ((::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) == 0 ||
        std::find(hidden.begin(), hidden.end(), ::GetDlgCtrlID(item)) != hidden.end())
      continue;
    const std::string measure = Cut(item);
    if (measure.empty()) continue;
    CString text;
    CWnd::FromHandle(item)->GetWindowText(text);
    cuts.push_back({st.key + " (" + st.script + ") " + language + " item " + std::to_string(::GetDlgCtrlID(item)),
                    text.ToUtf8(), measure});
  }
  if (texts) texts->Window().Detach();
  ::DestroyWindow(hwnd);
  return cuts;
}

class DialogTexts : public ::testing::Test {
protected:
  void SetUp() override {
    Pump(10);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    app = std::make_unique<MainTestApp>();
    const char* args[] = {"OrbelMain"};
    app->SetArguments(1, args);
    ASSERT_TRUE(app->InitInstance());
  }
  void TearDown() override {
    if (CWnd* frame = AfxGetMainWnd(); frame && ::IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE);
    app.reset();
  }

  std::unique_ptr<MainTestApp> app;
};

TEST_F(DialogTexts, EveryTextOfEveryDialogIsWholeInEnglishAndGerman) {
  const std::vector<ScriptTemplate> templates = ModuleTemplates();
  ASSERT_GT(templates.size(), 30u) << "the modules' dialog scripts were not found below " << QV_SOURCE_DIR;
  std::multimap<std::string, const Source*> sources;
  for (const Source& s : Sources()) sources.emplace(s.templateName, &s);

  std::vector<std::string> unknown;
  std::vector<CutText> cuts;
  for (const char16_t* language : {u"en-us", u"de-de"}) {
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(language, nullptr, FALSE));
    const std::string name = CString(language).ToUtf8();
    for (const ScriptTemplate& st : templates) {
      auto [first, last] = sources.equal_range(st.key);
      if (first == last) {
        if (language == std::u16string_view(u"en-us")) unknown.push_back(st.key + " (" + st.script + ")");
        continue;
      }
      for (auto it = first; it != last; ++it) {
        std::vector<CutText> found = CutTexts(st, it->second, name.c_str());
        cuts.insert(cuts.end(), found.begin(), found.end());
      }
    }
  }
  // A template nobody here knows would go unchecked: the table above names its class.
  EXPECT_TRUE(unknown.empty()) << "templates without their class in this test: " << testing::PrintToString(unknown);
  std::ostringstream list;
  for (const CutText& cut : cuts) list << "\n  " << cut.where << " \"" << cut.text << "\": " << cut.measure;
  EXPECT_TRUE(cuts.empty()) << cuts.size() << " texts do not fit their items:" << list.str();
}

}  // namespace
