// The mail session against a provider of the test's own, which records what reaches it (flags,
// windows, texts and records), and against the system's provider sending to a local SMTP server.
// The test provider stands in the process as the built-in module "MAPI32.DLL", which the session
// finds before any file of that name.
#include "devices/mail/CQVMAPISession.h"
#include "platform/core/module.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "platform/ui/win/winuser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

// Maps a null C string to nullopt, so a recorded call can tell a profile or password that was not
// passed from an empty one.
std::optional<std::string> Text(LPCSTR text) { return text ? std::optional<std::string>(text) : std::nullopt; }

struct LogonCall {
  ULONG_PTR window;
  std::optional<std::string> profile;
  std::optional<std::string> password;
  FLAGS flags;
};

// The defaulted == lets a whole vector of sent recipients be compared in one EXPECT_EQ, with
// class, name and address all counted.
struct SentRecipient {
  ULONG recipClass;
  std::string name;
  std::string address;
  bool operator==(const SentRecipient&) const = default;
};

struct SentFile {
  ULONG position;
  std::string path;
  std::string name;
  bool operator==(const SentFile&) const = default;
};

// Holds everything MAPISendMail received. The texts are copied into std::string during the call,
// so the record does not depend on the sender's buffers once the call returns.
struct SendCall {
  LHANDLE session;
  ULONG_PTR window;
  FLAGS flags;
  FLAGS messageFlags;
  std::string subject;
  std::string note;
  std::vector<SentRecipient> recipients;
  std::vector<SentFile> files;
};

// What the test provider answers and what reached it.
struct Provider {
  std::deque<ULONG> logonResults;  // answered in turn; success when none is left
  ULONG sendResult { SUCCESS_SUCCESS };
  std::vector<LogonCall> logons;
  std::vector<LHANDLE> logoffs;
  std::vector<std::string> resolved;
  std::vector<SendCall> sends;
  // Counts MAPIFreeBuffer calls, so a test can check how many resolved records were given back.
  int freed { 0 };
  // Handles start at 100 and rise by one with each successful logon: the first session is 100, the
  // second 101, and so on.
  LHANDLE nextSession { 100 };
};

// The state is global because the exported functions are plain function pointers with no context
// argument. InstallTestProvider resets it for each case.
Provider g_provider;

// Records the call, then answers with the next queued result, or success once the queue is empty.
// Only a success hands out a new handle; a failure writes 0 into the session.
ULONG Logon(ULONG_PTR window, LPSTR profile, LPSTR password, FLAGS flags, ULONG, LPLHANDLE session) {
  g_provider.logons.push_back({window, Text(profile), Text(password), flags});
  ULONG result = SUCCESS_SUCCESS;
  if (!g_provider.logonResults.empty()) {
    result = g_provider.logonResults.front();
    g_provider.logonResults.pop_front();
  }
  *session = result == SUCCESS_SUCCESS ? g_provider.nextSession++ : 0;
  return result;
}

ULONG Logoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  g_provider.logoffs.push_back(session);
  return SUCCESS_SUCCESS;
}

// Records the session, window, both flag sets, the texts, and every recipient and file in array
// order. It then answers sendResult, so a test can make a send fail after the provider has seen
// it.
ULONG SendMail(LHANDLE session, ULONG_PTR window, lpMapiMessage message, FLAGS flags, ULONG) {
  SendCall call {session, window, flags, message->flFlags, message->lpszSubject, message->lpszNoteText, {}, {}};
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    call.recipients.push_back({r.ulRecipClass, r.lpszName, r.lpszAddress});
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    call.files.push_back({f.nPosition, f.lpszPathName, f.lpszFileName});
  }
  g_provider.sends.push_back(call);
  return g_provider.sendResult;
}

// Knows one person by her short name; other names are unknown.
ULONG ResolveName(LHANDLE, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc* recip) {
  g_provider.resolved.push_back(name);
  if (std::strcmp(name, "anna") != 0) return MAPI_E_UNKNOWN_RECIPIENT;
  // The record comes from calloc so that FreeBuffer's std::free matches it. Its strings point at
  // literals, so only the record itself is freed.
  auto* record = static_cast<MapiRecipDesc*>(std::calloc(1, sizeof(MapiRecipDesc)));
  record->lpszName = const_cast<LPSTR>("Anna Smith");
  record->lpszAddress = const_cast<LPSTR>("anna@x.org");
  *recip = record;
  return SUCCESS_SUCCESS;
}

ULONG FreeBuffer(LPVOID buffer) {
  ++g_provider.freed;
  std::free(buffer);
  return SUCCESS_SUCCESS;
}

// These three exist so the table holds eight entries; each answers only MAPI_E_NOT_SUPPORTED.
ULONG ReadMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage*) { return MAPI_E_NOT_SUPPORTED; }
ULONG FindNext(LHANDLE, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR) { return MAPI_E_NOT_SUPPORTED; }
ULONG DeleteMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }

// The order matters because InstallTestProvider registers only the first count entries. A count of
// 7 drops just MAPIDeleteMail, and a count of 0 registers none.
const BUILTIN_EXPORT kExports[] = {
    {"MAPILogon", reinterpret_cast<FARPROC>(&Logon)},
    {"MAPILogoff", reinterpret_cast<FARPROC>(&Logoff)},
    {"MAPISendMail", reinterpret_cast<FARPROC>(&SendMail)},
    {"MAPIResolveName", reinterpret_cast<FARPROC>(&ResolveName)},
    {"MAPIFreeBuffer", reinterpret_cast<FARPROC>(&FreeBuffer)},
    {"MAPIReadMail", reinterpret_cast<FARPROC>(&ReadMail)},
    {"MAPIFindNext", reinterpret_cast<FARPROC>(&FindNext)},
    {"MAPIDeleteMail", reinterpret_cast<FARPROC>(&DeleteMail)},
};

// Puts the first `count` entry points of the test provider in place of "MAPI32.DLL".
void InstallTestProvider(int count = 8) {
  // Resetting the whole record before registering keeps queued results and recorded calls from one
  // case out of the next.
  g_provider = Provider {};
  ASSERT_NE(RegisterBuiltinModule(u"MAPI32.DLL", kExports, count), nullptr);
}

// This is the handle the tests expect as parent when the caller passes no window but the provider
// is asked to show a dialog.
const ULONG_PTR kDesktop = reinterpret_cast<ULONG_PTR>(::GetDesktopWindow());

}  // namespace

TEST(MailSession, WithoutAWholeProviderEveryCallAnswersFalseWithoutReachingIt) {
  // No entry point at all, and every one but the last (MAPIDeleteMail).
  for (const int count : {0, 7}) {
    InstallTestProvider(count);
    CQVMAPISession session;
    CQVMAPIMessage message;
    message.AddRecipients(u"a@x.org", CQVMAPIMessage::TO);
    MapiRecipDesc* resolved = nullptr;
    EXPECT_FALSE(session.Logon(u"", u"", nullptr, FALSE)) << count;
    EXPECT_FALSE(session.Logon(u"Office", u"secret", nullptr, FALSE)) << count;
    EXPECT_FALSE(session.SharedLogon(0)) << count;
    EXPECT_FALSE(session.Resolve(u"anna", &resolved)) << count;
    EXPECT_FALSE(session.Send(message, TRUE, FALSE, nullptr)) << count;
    EXPECT_FALSE(session.LoggedOn());
    // A caller that asks why reads a failure, and that the provider lacks an entry point.
    EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_FAILURE)) << count;
    EXPECT_EQ(session.GetLoadError(), DWORD(ERROR_PROC_NOT_FOUND)) << count;
    // No logon and no send reached the provider in either setup: a provider that lacks any entry
    // point is refused before it is called.
    EXPECT_TRUE(g_provider.logons.empty() && g_provider.sends.empty()) << count;
  }
  InstallTestProvider();
  CQVMAPISession whole;
  // With all eight entries present, the load succeeds and both error codes start at 0.
  EXPECT_EQ(whole.GetLoadError(), 0u);
  EXPECT_EQ(whole.GetLastError(), 0u);
}

TEST(MailSession, LogonAsksForADialogOnlyWithoutAProfile) {
  struct Case {
    const char* what;
    const char16_t* profile;
    BOOL forceDownload;
    ULONG_PTR window;
    std::optional<std::string> profileText;
    std::optional<std::string> password;
    FLAGS flags;
  };
  // A profile that trims to empty counts as no profile. The session then passes a null profile and
  // password, the desktop as parent and MAPI_LOGON_UI. A named profile goes trimmed, with its
  // password, no window and no UI flag. MAPI_NEW_SESSION is set in every case, and
  // MAPI_FORCE_DOWNLOAD only when asked for.
  const Case cases[] = {
      {"no profile: the provider's dialog over the desktop", u"", FALSE, kDesktop, std::nullopt, std::nullopt,
       MAPI_LOGON_UI | MAPI_NEW_SESSION},
      {"a blank profile is no profile", u"  ", TRUE, kDesktop, std::nullopt, std::nullopt,
       MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_FORCE_DOWNLOAD},
      {"a named profile, trimmed, with its password", u" Büro ", FALSE, 0, "Büro", "geheim", MAPI_NEW_SESSION},
      {"a named profile with download", u"Büro", TRUE, 0, "Büro", "geheim", MAPI_NEW_SESSION | MAPI_FORCE_DOWNLOAD},
  };
  for (const Case& c : cases) {
    InstallTestProvider();
    CQVMAPISession session;
    EXPECT_TRUE(session.Logon(c.profile, u"geheim", nullptr, c.forceDownload)) << c.what;
    EXPECT_TRUE(session.LoggedOn()) << c.what;
    ASSERT_EQ(g_provider.logons.size(), 1u) << c.what;
    const LogonCall& call = g_provider.logons[0];
    EXPECT_EQ(call.window, c.window) << c.what;
    EXPECT_EQ(call.profile, c.profileText) << c.what;
    EXPECT_EQ(call.password, c.password) << c.what;
    EXPECT_EQ(call.flags, c.flags) << c.what;
  }
}

TEST(MailSession, AFailedLogonFallsBackToTheSharedSessionOnlyWithoutAProfileAndWithoutCancel) {
  struct Case {
    const char* what;
    const char16_t* profile;
    std::deque<ULONG> results;
    BOOL loggedOn;
    size_t calls;
    ULONG lastError;
  };
  // Only a failed dialog logon without a profile is followed by a second, shared logon. A cancel
  // or a named profile stops after one call. The last error is that of the last call, or 0 once
  // the shared logon succeeds.
  const Case cases[] = {
      {"the user cancels the dialog", u"", {MAPI_USER_ABORT}, FALSE, 1, MAPI_USER_ABORT},
      {"the dialog fails, the shared session is there", u"", {MAPI_E_LOGON_FAILURE}, TRUE, 2, 0},
      {"the dialog fails, so does the shared session", u"", {MAPI_E_LOGON_FAILURE, MAPI_E_FAILURE}, FALSE, 2,
       MAPI_E_FAILURE},
      {"a named profile fails: no other sender", u"Büro", {MAPI_E_LOGON_FAILURE}, FALSE, 1, MAPI_E_LOGON_FAILURE},
  };
  for (const Case& c : cases) {
    InstallTestProvider();
    // Queued results are used in turn. For example, {MAPI_E_LOGON_FAILURE, MAPI_E_FAILURE} makes
    // the dialog logon fail and then the shared one.
    g_provider.logonResults = c.results;
    CQVMAPISession session;
    EXPECT_EQ(session.Logon(c.profile, u"pw", nullptr, FALSE), c.loggedOn) << c.what;
    EXPECT_EQ(session.LoggedOn(), c.loggedOn) << c.what;
    ASSERT_EQ(g_provider.logons.size(), c.calls) << c.what;
    EXPECT_EQ(session.GetLastError(), c.lastError) << c.what;
    if (c.calls == 2) {
      const LogonCall& shared = g_provider.logons[1];
      EXPECT_EQ(shared.window, kDesktop) << c.what;
      EXPECT_FALSE(shared.profile || shared.password) << c.what;
      EXPECT_EQ(shared.flags, 0u) << c.what;
    }
  }
}

TEST(MailSession, ANewLogonEndsTheOpenSessionAndTheSessionEndsWithTheObject) {
  InstallTestProvider();
  {
    CQVMAPISession session;
    // This first logon gets handle 100.
    ASSERT_TRUE(session.Logon(u"Büro", u"", nullptr, FALSE));
    // SharedLogon logs off 100 first, then opens 101 with flags 0.
    ASSERT_TRUE(session.SharedLogon(0));
    EXPECT_EQ(g_provider.logons.back().flags, 0u);
    EXPECT_EQ(g_provider.logoffs, std::vector<LHANDLE> {100});
    session.Logoff();
    // The second Logoff does not reach the provider again, so the logoffs stay {100, 101}.
    session.Logoff();
    EXPECT_FALSE(session.LoggedOn());
    EXPECT_EQ(g_provider.logoffs, (std::vector<LHANDLE> {100, 101}));
    // This logon gets 102. Leaving the block destroys the session, which logs 102 off.
    ASSERT_TRUE(session.Logon(u"Büro", u"", nullptr, FALSE));
  }
  EXPECT_EQ(g_provider.logoffs, (std::vector<LHANDLE> {100, 101, 102}));
}

TEST(MailSession, ResolveNeedsAnOpenSessionAndKeepsTheProvidersCode) {
  InstallTestProvider();
  CQVMAPISession session;
  MapiRecipDesc* record = nullptr;
  // Without a session, Resolve fails before asking the provider.
  EXPECT_FALSE(session.Resolve(u"anna", &record));
  EXPECT_TRUE(g_provider.resolved.empty());
  ASSERT_TRUE(session.Logon(u"Büro", u"", nullptr, FALSE));
  ASSERT_TRUE(session.Resolve(u"anna", &record));
  EXPECT_STREQ(record->lpszAddress, "anna@x.org");
  // The record belongs to the caller, who gives it back through the provider's FreeBuffer.
  FreeBuffer(record);
  EXPECT_FALSE(session.Resolve(u"nobody", &record));
  EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_UNKNOWN_RECIPIENT));
}

TEST(MailSession, SendPassesRecipientsByClassFilesAndTextsAndTheFlagsOfItsCase) {
  InstallTestProvider();
  CQVMAPISession session;
  CQVMAPIMessage message;
  // "anna" has no brackets, so it is kept as both name and address, the same as a bare address.
  message.AddRecipients(u"anna; Bob <bob@x.org>", CQVMAPIMessage::TO);
  message.AddRecipients(u"cc@x.org", CQVMAPIMessage::CC);
  message.AddRecipients(u"Hidden <hidden@x.org>", CQVMAPIMessage::BCC);
  message.AddAttachments(u"/tmp/1.tif*/tmp/2.tif*/tmp/3.tif");
  message.m_aAttachmentNames.Add(CString(u"Seite 1.tif"));
  // The second name is empty and there is no third name; the expectations below show those files
  // sent under their paths.
  message.m_aAttachmentNames.Add(CString(u""));
  message.m_strSubject = u"Rechnung Müller";
  message.m_strNoteText = u"Grüße";
  message.m_nFlags = 0x2;

  // No session and no dialog: the provider logs on for the mail, and names stay as typed.
  ASSERT_TRUE(session.Send(message, TRUE, FALSE, nullptr));
  ASSERT_EQ(g_provider.sends.size(), 1u);
  EXPECT_TRUE(g_provider.resolved.empty());
  SendCall sent = g_provider.sends[0];
  EXPECT_EQ(sent.session, 0u);
  EXPECT_EQ(sent.window, 0u);
  EXPECT_EQ(sent.flags, FLAGS(MAPI_LOGON_UI));
  EXPECT_EQ(sent.messageFlags, 0x2u);
  EXPECT_EQ(sent.subject, "Rechnung Müller");
  EXPECT_EQ(sent.note, "Grüße");
  // Recipients go out grouped by list: the TO entries in typed order, then CC, then BCC, each with
  // its MAPI class.
  EXPECT_EQ(sent.recipients, (std::vector<SentRecipient> {{MAPI_TO, "anna", "anna"},
                                                          {MAPI_TO, "Bob", "bob@x.org"},
                                                          {MAPI_CC, "cc@x.org", "cc@x.org"},
                                                          {MAPI_BCC, "Hidden", "hidden@x.org"}}));
  // The second name is empty and the third missing: those files go under their paths.
  EXPECT_EQ(sent.files, (std::vector<SentFile> {{0xFFFFFFFFu, "/tmp/1.tif", "Seite 1.tif"},
                                                {0xFFFFFFFFu, "/tmp/2.tif", "/tmp/2.tif"},
                                                {0xFFFFFFFFu, "/tmp/3.tif", "/tmp/3.tif"}}));

  // In a session with the dialog: names without an address of their own are resolved where the
  // provider knows them, and the message keeps what the provider made of them. A written address
  // is never looked up by the name beside it.
  ASSERT_TRUE(session.Logon(u"Büro", u"", nullptr, FALSE));
  // Inside session 100 and with the dialog asked for, the flags are MAPI_DIALOG alone and the
  // parent is the desktop.
  ASSERT_TRUE(session.Send(message, TRUE, TRUE, nullptr));
  sent = g_provider.sends[1];
  EXPECT_EQ(sent.session, 100u);
  EXPECT_EQ(sent.window, kDesktop);
  EXPECT_EQ(sent.flags, FLAGS(MAPI_DIALOG));
  EXPECT_EQ(g_provider.resolved, (std::vector<std::string> {"anna", "cc@x.org"}));
  EXPECT_EQ(g_provider.freed, 1);
  EXPECT_EQ(sent.recipients[0], (SentRecipient {MAPI_TO, "Anna Smith", "anna@x.org"}));
  EXPECT_EQ(sent.recipients[1], (SentRecipient {MAPI_TO, "Bob", "bob@x.org"}));
  // The resolved address is written back into the message itself, not only into what was sent.
  EXPECT_EQ(message.m_aTo[0].m_strAddress.ToUtf8(), "anna@x.org");

  g_provider.sendResult = MAPI_E_ATTACHMENT_NOT_FOUND;
  // A failing provider result makes Send answer FALSE and becomes the session's last error.
  EXPECT_FALSE(session.Send(message, FALSE, FALSE, nullptr));
  EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_ATTACHMENT_NOT_FOUND));
}

// The system's provider, bound in place of the test provider, sends to a local SMTP server.
class MailSessionDelivery : public ::testing::Test {
protected:
  // Binds the system provider named by QV_MAPI_PROVIDER under "MAPI32.DLL", using the same entry
  // names in the same order, then registers a mail program that delivers over SMTP to the sink.
  void SetUp() override {
    HMODULE provider = LoadLibraryW(CString::FromUtf8(QV_MAPI_PROVIDER));
    ASSERT_NE(provider, nullptr);
    std::vector<BUILTIN_EXPORT> exports;
    // Each export is looked up by name; any name the provider lacks gives a null entry.
    for (const BUILTIN_EXPORT& entry : kExports) exports.push_back({entry.name, GetProcAddress(provider, entry.name)});
    ASSERT_NE(RegisterBuiltinModule(u"MAPI32.DLL", exports.data(), static_cast<int>(exports.size())), nullptr);
    ASSERT_TRUE(m_sink.IsRunning());
    RegisterMailProgram("Server", QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", m_sink.Url()}}, true);
  }

  TestFolder m_folder;
  // Members are built in declaration order, so the folder exists before the registry directory is
  // pointed inside it, and both come before SetUp writes the mail program.
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
  SmtpSink m_sink;
};

TEST_F(MailSessionDelivery, AMailArrivesWithItsRecipientsTextsAndNamedFiles) {
  m_folder.Write("scan 1.tif", "page one");
  m_folder.Write("scan 2.tif", "page two");
  CQVMAPIMessage message;
  message.AddRecipients(u"\"Groß, Jürgen\" <jg@x.org>; a@x.org;", CQVMAPIMessage::TO);
  message.AddRecipients(u"cc@x.org", CQVMAPIMessage::CC);
  message.AddRecipients(u"Hidden <hidden@x.org>", CQVMAPIMessage::BCC);
  message.m_strSubject = u"Rechnung 東京";
  message.m_strNoteText = u"Grüße\r\n";
  // Two paths joined by '*'. Only the first gets a name, so the second arrives under its own file
  // name, "scan 2.tif".
  ASSERT_TRUE(message.AddAttachments(m_folder.Wide("scan 1.tif") + u"*" + m_folder.Wide("scan 2.tif")));
  message.m_aAttachmentNames.Add(CString(u"Rechnung.tif"));

  CQVMAPISession session;
  ASSERT_TRUE(session.Logon(u"", u"", nullptr, FALSE)) << session.GetLastError();
  ASSERT_TRUE(session.Send(message, TRUE, FALSE, nullptr)) << session.GetLastError();

  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  // The trailing ';' adds no one. The quoted name with a comma arrives as one display name, and
  // the bare address arrives with an empty name.
  EXPECT_EQ(mails[0].to, (std::vector<ReceivedAddress> {{"Groß, Jürgen", "jg@x.org"}, {"", "a@x.org"}}));
  EXPECT_EQ(mails[0].cc, (std::vector<ReceivedAddress> {{"", "cc@x.org"}}));
  // The BCC address is among the envelope recipients, but no Bcc header is written.
  EXPECT_EQ(mails[0].recipients.back(), "hidden@x.org");
  EXPECT_FALSE(mails[0].bccHeader);
  EXPECT_EQ(mails[0].subject, "Rechnung 東京");
  EXPECT_EQ(mails[0].body, "Grüße\r\n");
  EXPECT_EQ(mails[0].attachments.at("Rechnung.tif"), "page one");
  EXPECT_EQ(mails[0].attachments.at("scan 2.tif"), "page two");
}

TEST_F(MailSessionDelivery, AProfileThatIsNotThereFailsWithTheProvidersCode) {
  CQVMAPISession session;
  EXPECT_FALSE(session.Logon(u"Nonesuch", u"secret", nullptr, FALSE));
  EXPECT_FALSE(session.LoggedOn());
  EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_LOGON_FAILURE));
}

// A value from outside (an index field's, say) taken as one recipient's address or name: whatever
// line breaks, separators or brackets it holds, it never reaches another recipient nor makes a
// header of its own. A value that is no single address stops the mail before anything goes out.
TEST_F(MailSessionDelivery, AValueTakenAsOneRecipientNeverAddsRecipientsOrHeaders) {
  const struct {
    const char* what;
    const char16_t* name;
    const char16_t* address;
  } refused[] = {
      {"a header after a line break", u"", u"a@x.org\r\nBcc: spy@evil.example"},
      {"a bare line break", u"", u"a@x.org\nspy@evil.example"},
      {"a list", u"", u"a@x.org, spy@evil.example"},
      {"a list after a semicolon", u"", u"a@x.org; spy@evil.example"},
      {"a name and a list in brackets", u"", u"Ann <a@x.org>, <spy@evil.example>"},
      {"a second address in brackets", u"", u"<a@x.org> <spy@evil.example>"},
      {"a header in the name where the address belongs", u"a@x.org\r\nBcc: spy@evil.example", u""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    CQVMAPIMessage message;
    // The value goes straight into one recipient, so AddRecipients' splitting is never applied to
    // it.
    message.m_aTo.Add(CQVMAPIRecipient(c.name, c.address));
    message.m_strSubject = u"s";
    CQVMAPISession session;
    ASSERT_TRUE(session.Logon(u"", u"", nullptr, FALSE));
    EXPECT_FALSE(session.Send(message, FALSE, FALSE, nullptr));
    // Each refused value stops the send with MAPI_E_INVALID_RECIPS.
    EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_INVALID_RECIPS));
  }
  EXPECT_TRUE(m_sink.Mails().empty());

  // A name with a header in it stays the name of its own address.
  CQVMAPIMessage message;
  // The line breaks here are in the display name and the subject, while the address itself is a
  // single address.
  message.m_aTo.Add(CQVMAPIRecipient(u"Ann\r\nBcc: spy@evil.example", u"a@x.org"));
  message.m_strSubject = u"Letter\r\nBcc: spy@evil.example";
  CQVMAPISession session;
  ASSERT_TRUE(session.Logon(u"", u"", nullptr, FALSE));
  ASSERT_TRUE(session.Send(message, FALSE, FALSE, nullptr)) << session.GetLastError();
  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string> {"a@x.org"});
  // CR and LF each arrive as a space, which is why "Ann\r\nBcc" becomes "Ann  Bcc" with two
  // spaces.
  EXPECT_EQ(mails[0].to, (std::vector<ReceivedAddress> {{"Ann  Bcc: spy@evil.example", "a@x.org"}}));
  EXPECT_FALSE(mails[0].bccHeader);
  // No line of the raw mail starts with "Bcc:", including one that would come from the subject.
  EXPECT_EQ(mails[0].raw.find("\nBcc:"), std::string::npos);
}
