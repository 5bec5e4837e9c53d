// The text editor: how each way of ending it treats the caller's text, read-only texts, line breaks
// typed with Enter, and its texts in English and German. Screenshots go to build/artifacts.

#include "batchstore/ui/CQVBDEUITextEditor.h"

#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Control IDs in the editor dialog: kText is the edit box that the scripts type into, and kInfo is
// the label read in the language test.
enum : int { kText = 1027, kInfo = 1028 };

// Converts to UTF-8 so that gtest compares and prints std::string and not CString.
std::string U8(const CString& text) { return text.ToUtf8(); }

// Reads the text of control `id` in the open dialog into a fresh CString.
CString ItemText(CWnd& dialog, int id) {
  CString text;
  dialog.GetDlgItemText(id, text);
  return text;
}

void UseKernelLanguage(LPCWSTR language) {
  // A failed ASSERT_TRUE in a void helper only leaves the helper, so the calling test goes on in
  // whatever language was set before.
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(language, QVKernelInstance(), TRUE)) << U8(language);
}

// Runs EditText over `text`; `script` acts on the open dialog. The answer of EditText.
BOOL Edit(CString& text, BOOL readOnly, const std::function<void(CDialog&)>& script) {
  // `answer` is written inside the lambda through its reference capture, and the same value is the
  // lambda's INT_PTR result for RunModal.
  CQVBDEUITextEditor editor;
  BOOL answer = FALSE;
  RunModal(
      editor,
      [&]() -> INT_PTR {
        answer = editor.EditText(text, readOnly);
        return answer;
      },
      script);
  return answer;
}

// Gives the edit box the keyboard focus, so that TypeText and PressKey reach it instead of a
// button.
void FocusText(CDialog& d) {
  ::SetFocus(d.GetDlgItem(kText)->GetSafeHwnd());
  // The caret after the last character, where typing adds.
  d.GetDlgItem(kText)->SendMessage(EM_SETSEL, 0x7FFF, 0x7FFF);
}

// Each case types an X at the end before ending the dialog in its own way, so only the text handed
// back shows whether the edit was kept.
TEST(TextEditor, OnlyOKHandsTheEditedTextBack) {
  UseKernelLanguage(u"en-us");
  struct Case {
    const char* what;
    std::function<void(CDialog&)> end;
    BOOL answer;
  } cases[] = {
      {"OK", [](CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }, TRUE},
      {"Cancel", [](CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, FALSE},
      {"the close box", [](CDialog& d) { d.SendMessage(WM_CLOSE); }, FALSE},
      {"Escape", [](CDialog&) { PressKey(Qt::Key_Escape); }, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh text because EditText writes back into it, and a shared one would
    // carry an earlier case's X.
    CString text(u"first\r\nsecond");
    std::string shown;
    const BOOL answer = Edit(text, FALSE, [&](CDialog& d) {
      shown = U8(ItemText(d, kText));
      FocusText(d);
      TypeText(QStringLiteral("X"));
      c.end(d);
    });
    // The box shows the caller's text with its CRLF unchanged, as it stood before any typing.
    EXPECT_EQ(shown, "first\r\nsecond");
    EXPECT_EQ(answer, c.answer);
    // Only OK gives "first\r\nsecondX"; Cancel, the close box and Escape leave the caller's text
    // as it was.
    EXPECT_EQ(U8(text), c.answer ? "first\r\nsecondX" : "first\r\nsecond");
  }
}

TEST(TextEditor, EnterBreaksTheLineInsteadOfClosing) {
  UseKernelLanguage(u"en-us");
  CString text(u"ab");
  bool stillOpen = false;
  const BOOL answer = Edit(text, FALSE, [&](CDialog& d) {
    FocusText(d);
    // Return is sent with "\r" as its text, which the multi-line box takes as a line break.
    PressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    TypeText(QStringLiteral("cd"));
    // Pump lets the key events be handled before the dialog's visibility is read.
    Pump(10);
    stillOpen = d.IsWindowVisible();
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(stillOpen) << "Enter went to the default button";
  EXPECT_TRUE(answer);
  // The typed break reaches the caller as CRLF, between "ab" and "cd".
  EXPECT_EQ(U8(text), "ab\r\ncd");
}

TEST(TextEditor, AReadOnlyTextCanBeSelectedButNotChanged) {
  UseKernelLanguage(u"en-us");
  CString text(u"kept\r\nas it is");
  bool readOnlyStyle = false;
  int selectedEnd = 0;
  const BOOL answer = Edit(text, TRUE, [&](CDialog& d) {
    CWnd* edit = d.GetDlgItem(kText);
    readOnlyStyle = (edit->GetStyle() & ES_READONLY) != 0;
    FocusText(d);
    TypeText(QStringLiteral("XY"));
    PressKey(Qt::Key_Backspace);
    // Selecting 0 to -1 takes everything; EM_GETSEL then writes the selection's end into `end`,
    // here 14 for the 4 + 2 + 8 characters of "kept\r\nas it is".
    edit->SendMessage(EM_SETSEL, 0, -1);
    DWORD end = 0;
    edit->SendMessage(EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
    selectedEnd = static_cast<int>(end);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(readOnlyStyle);
  EXPECT_EQ(selectedEnd, text.GetLength()) << "the whole text can be selected";
  // OK is still TRUE, but the text is unchanged because neither the typing nor the Backspace
  // reached it.
  EXPECT_TRUE(answer);
  EXPECT_EQ(U8(text), "kept\r\nas it is");
}

TEST(TextEditor, ShowsItsTextsInTheKernelsLanguage) {
  struct Case {
    const char16_t* language;
    const char* title;
    const char* info;
    const char* cancel;
  } cases[] = {
      {u"en-us", "Text editor", "Text", "Cancel"},
      {u"de-de", "Texteditor", "Text", "Abbrechen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.language));
    UseKernelLanguage(c.language);
    CString text(u"Invoice 4711\r\nsecond line");
    std::string title, info, ok, cancel;
    bool saved = false;
    Edit(text, FALSE, [&](CDialog& d) {
      CString caption;
      d.GetWindowText(caption);
      title = U8(caption);
      info = U8(ItemText(d, kInfo));
      ok = U8(ItemText(d, IDOK));
      cancel = U8(ItemText(d, IDCANCEL));
      // Lets the dialog paint before its host window is grabbed into a picture.
      Pump(20);
      const QString folder = QStringLiteral(QV_TEST_ARTIFACT_DIR);
      // mkpath makes the folder and any missing parents, and also succeeds when the folder already
      // exists.
      QDir().mkpath(folder);
      saved = HostOf(d.GetSafeHwnd())->grab().save(folder + QStringLiteral("/text-editor-") +
                                                   QString::fromStdString(U8(c.language)) + QStringLiteral(".png"));
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(ok, "OK");
    EXPECT_EQ(cancel, c.cancel);
    EXPECT_TRUE(saved);
  }
  // Switches back to English so that the kernel is not left in the last case's German.
  UseKernelLanguage(u"en-us");
}

}  // namespace
