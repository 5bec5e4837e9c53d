// The provider as its callers use it: loaded by path, bound by name, sending to a real SMTP server
// on the loopback address, to a stand-in sendmail and to a stand-in xdg-email.
#include "platform/core/module.h"
#include "platform/core/registry.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/tests/SmtpSink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// 40 rounds of 256 bytes, each round shifted by one, give 10240 bytes holding CR, LF and NUL many
// times over. A line-end conversion, a stop at NUL or a lost base64 line in the attachment would
// all show in the byte comparison.
std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b + round) & 0xFF);
  return bytes;
}

// Loads the provider by path and binds it by name, as a caller would. The registry of mail
// programs is redirected into the test's own folder.
class Provider : public ::testing::Test {
protected:
  void SetUp() override {
    m_module = LoadLibraryW(CString::FromUtf8(QV_MAPI_PROVIDER));
    ASSERT_NE(m_module, nullptr);
    // Only the five entry points these tests call are kept. The three reading entry points must
    // still be exported, since callers bind all eight.
    Logon = reinterpret_cast<LPMAPILOGON>(GetProcAddress(m_module, "MAPILogon"));
    Logoff = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(m_module, "MAPILogoff"));
    SendMail = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(m_module, "MAPISendMail"));
    ResolveName = reinterpret_cast<LPMAPIRESOLVENAME>(GetProcAddress(m_module, "MAPIResolveName"));
    FreeBuffer = reinterpret_cast<LPMAPIFREEBUFFER>(GetProcAddress(m_module, "MAPIFreeBuffer"));
    ASSERT_TRUE(Logon && Logoff && SendMail && ResolveName && FreeBuffer);
    for (const char* name : {"MAPIReadMail", "MAPIFindNext", "MAPIDeleteMail"})
      ASSERT_NE(GetProcAddress(m_module, name), nullptr) << name;
    m_folder.Write("page1.tif", AllByteValues());
    // The fourth byte is NUL, so reading the file as a C string would cut it short.
    m_folder.Write("page2.tif", std::string("II*\0", 4) + "second page");
  }
  void TearDown() override { FreeLibrary(m_module); }

  // Registers an SMTP profile whose From names a display name. The profile is the default unless
  // makeDefault is false, which lets one test keep a second, named profile beside the default.
  void UseServer(const std::string& url, const std::string& name = "Server", bool makeDefault = true) {
    RegisterMailProgram(name, QV_MAPI_PROVIDER,
                        {{"Transport", "smtp"}, {"Server", url}, {"From", "Scan Desk <desk@example.org>"}}, makeDefault);
  }

  // Logs on to the default profile and sends, as the viewer does: one session per mail.
  ULONG LogonAndSend(MapiMessage& message) {
    LHANDLE session = 0;
    // A null profile name selects the default profile. A logon failure is returned before any send
    // is tried.
    if (const ULONG result = Logon(0, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &session)) return result;
    const ULONG result = SendMail(session, 0, &message, MAPI_DIALOG, 0);
    // The log-off is checked even when the send failed, so no session handle outlives the mail.
    EXPECT_EQ(Logoff(session, 0, 0, 0), ULONG(SUCCESS_SUCCESS));
    return result;
  }

  std::string Path(const std::string& name) { return m_folder.Native(name); }

  // The desktop transport as the default, with a stand-in xdg-email in bin/ that writes its
  // arguments, one a line, to bin/xdg-email.args.
  void UseDesktopProgram() {
    m_folder.MakeFolder("bin");
    // "$0.args" puts the file beside the script, at bin/xdg-email.args. The script is made
    // executable so it can be found through the PATH that each test sets.
    m_folder.Write("bin/xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    ::chmod(Path("bin/xdg-email").c_str(), 0755);
    RegisterMailProgram("Desktop", QV_MAPI_PROVIDER, {{"Transport", "desktop"}}, true);
  }

  TestFolder m_folder;
  // m_folder is declared first, so it exists when this initializer asks for its config path;
  // members are built in declaration order.
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
  HMODULE m_module { nullptr };
  LPMAPILOGON Logon { nullptr };
  LPMAPILOGOFF Logoff { nullptr };
  LPMAPISENDMAIL SendMail { nullptr };
  LPMAPIRESOLVENAME ResolveName { nullptr };
  LPMAPIFREEBUFFER FreeBuffer { nullptr };
};

// A message whose texts the records point into; it lives as long as the object.
struct Message {
  // Copies are refused because the records hold raw pointers into this object's strings and
  // vectors, and a copy would still point into the original.
  Message() = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  void Recipient(ULONG kind, std::string name, std::string address) {
    // Each text sits behind its own unique_ptr, so its characters stay put when texts grows. Short
    // strings kept inline would otherwise move with the vector.
    texts.push_back(std::make_unique<std::string>(std::move(name)));
    char* namePtr = texts.back()->data();
    texts.push_back(std::make_unique<std::string>(std::move(address)));
    // The name pointer is always set, even to an empty string. An empty address becomes null, so
    // the provider reads the address from the name.
    recips.push_back({0, kind, namePtr, texts.back()->empty() ? nullptr : texts.back()->data(), 0, nullptr});
  }
  void File(std::string path, std::string shown) {
    texts.push_back(std::make_unique<std::string>(std::move(path)));
    char* pathPtr = texts.back()->data();
    texts.push_back(std::make_unique<std::string>(std::move(shown)));
    // nPosition is set to all ones because the provider ignores it. An empty shown name becomes
    // null, which means the receiver sees the path's file name.
    files.push_back({0, 0, 0xFFFFFFFFu, pathPtr, texts.back()->empty() ? nullptr : texts.back()->data(), nullptr});
  }
  // The record is rebuilt on every call and should be taken only after the last Recipient or File
  // call, because growing recips or files may move their data. lpOriginator stays null, so the
  // profile's From is the sender.
  MapiMessage& Get() {
    record = {};
    record.lpszSubject = subject.data();
    record.lpszNoteText = body.data();
    record.nRecipCount = ULONG(recips.size());
    record.lpRecips = recips.data();
    record.nFileCount = ULONG(files.size());
    record.lpFiles = files.data();
    return record;
  }

  std::string subject;
  std::string body;
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<MapiRecipDesc> recips;
  std::vector<MapiFileDesc> files;
  MapiMessage record {};
};

// One mail through a real SMTP exchange. It checks the envelope, the parsed headers, the decoded
// texts and attachments, and the raw bytes.
TEST_F(Provider, AMailArrivesWithItsRecipientsTextsAndAttachmentsWhole) {
  SmtpSink sink;
  ASSERT_TRUE(sink.IsRunning());
  UseServer(sink.Url());
  Message message;
  message.subject = "Rechnung Müller, 東京 \"März\" — eine sehr lange Betreffzeile, die gefaltet werden muss";
  message.body = "Grüße aus Köln\r\nZeile zwei\nZeile drei\r\n";
  message.Recipient(MAPI_TO, "Doe, John", "john@example.org");
  // The SMTP: prefix of the address is dropped, while the name keeps its quote marks through
  // quoting.
  message.Recipient(MAPI_TO, "Anna \"the boss\" Smith", "SMTP:anna@example.org");
  // A name equal to its address is not shown, so the To header expects an empty name here.
  message.Recipient(MAPI_TO, "plain@example.org", "plain@example.org");
  message.Recipient(MAPI_CC, "Jürgen Groß, Vertrieb", "jg@example.org");
  // A Bcc recipient appears in the envelope, last because the order is To, then Cc, then Bcc. It
  // never appears in the headers.
  message.Recipient(MAPI_BCC, "Hidden Person", "hidden@example.org");
  message.File(Path("page1.tif"), "Akte-001.tif");
  message.File(Path("page2.tif"), "Übersicht März.tif");

  ASSERT_EQ(LogonAndSend(message.Get()), ULONG(SUCCESS_SUCCESS));

  const auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& mail = mails[0];
  EXPECT_EQ(mail.from, "desk@example.org");
  EXPECT_EQ(mail.sender, (ReceivedAddress {"Scan Desk", "desk@example.org"}));
  EXPECT_EQ(mail.recipients, (std::vector<std::string> {"john@example.org", "anna@example.org", "plain@example.org",
                                                        "jg@example.org", "hidden@example.org"}));
  EXPECT_EQ(mail.to, (std::vector<ReceivedAddress> {{"Doe, John", "john@example.org"},
                                                    {"Anna \"the boss\" Smith", "anna@example.org"},
                                                    {"", "plain@example.org"}}));
  EXPECT_EQ(mail.cc, (std::vector<ReceivedAddress> {{"Jürgen Groß, Vertrieb", "jg@example.org"}}));
  EXPECT_FALSE(mail.bccHeader);
  // The raw search covers every part of the message, not only a Bcc header.
  EXPECT_EQ(mail.raw.find("hidden@example.org"), std::string::npos) << "a Bcc recipient is named in the message";
  EXPECT_EQ(mail.subject, message.subject);
  // The body's bare LF comes out as CR LF, and lines that already end in CR LF are left as they
  // are.
  EXPECT_EQ(mail.body, "Grüße aus Köln\r\nZeile zwei\r\nZeile drei\r\n");
  ASSERT_EQ(mail.attachments.size(), 2u);
  EXPECT_EQ(mail.attachments.at("Akte-001.tif"), AllByteValues());
  EXPECT_EQ(mail.attachments.at("Übersicht März.tif"), m_folder.Read("page2.tif"));
  // Every line of the message keeps within the line length mail servers must accept.
  size_t start = 0;
  // end - start counts the bytes before the LF, CR included.
  for (size_t end; (end = mail.raw.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 78u) << mail.raw.substr(start, end - start);
}

// Every failure case must give a non-success result, and the server must receive nothing.
TEST_F(Provider, AFailedDeliveryIsNeverReportedAsSent) {
  struct Case {
    const char* what;
    SmtpSink::Mode mode;
    bool serverUp;
    const char* recipient;
    const char* attachment;
    ULONG logon;
    ULONG send;
  };
  const Case cases[] = {
      {"no server on the port", SmtpSink::Mode::Accept, false, "a@example.org", "page1.tif", MAPI_E_LOGON_FAILURE,
       MAPI_E_NETWORK_FAILURE},
      {"a recipient the server refuses", SmtpSink::Mode::Accept, true, "nobody@example.org", "page1.tif",
       SUCCESS_SUCCESS, MAPI_E_UNKNOWN_RECIPIENT},
      {"the server drops the connection in the message", SmtpSink::Mode::Drop, true, "a@example.org", "page1.tif",
       SUCCESS_SUCCESS, MAPI_E_NETWORK_FAILURE},
      {"an attachment that is not there", SmtpSink::Mode::Accept, true, "a@example.org", "missing.tif",
       SUCCESS_SUCCESS, MAPI_E_ATTACHMENT_NOT_FOUND},
      {"a recipient without an address", SmtpSink::Mode::Accept, true, "Just A Name", "page1.tif", SUCCESS_SUCCESS,
       MAPI_E_INVALID_RECIPS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmtpSink sink(c.mode);
    ASSERT_TRUE(sink.IsRunning());
    // UnusedPort gives a port with no listener, so only the first case reaches no server.
    UseServer(c.serverUp ? sink.Url() : "smtp://127.0.0.1:" + std::to_string(SmtpSink::UnusedPort()));
    Message message;
    message.subject = "s";
    message.body = "b";
    // The empty address makes the provider read the recipient from this name.
    message.Recipient(MAPI_TO, c.recipient, "");
    message.File(Path(c.attachment), "");
    LHANDLE session = 0;
    EXPECT_EQ(Logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session), c.logon);
    // Without a session the send logs on by itself and meets the same failure at the server.
    EXPECT_EQ(SendMail(c.logon == SUCCESS_SUCCESS ? session : 0, 0, &message.Get(), 0, 0), c.send);
    if (session) Logoff(session, 0, 0, 0);
    EXPECT_TRUE(sink.Mails().empty());
  }
}

TEST_F(Provider, LogonTakesTheNamedProgramElseTheDefaultAndRefusesAnUnknownOne) {
  SmtpSink first, second;
  UseServer(first.Url(), "First", true);
  UseServer(second.Url(), "Second", false);
  Message message;
  message.subject = "which";
  message.Recipient(MAPI_TO, "", "a@example.org");

  LHANDLE session = 0;
  char named[] = "second";
  // The program was registered as "Second"; the test expects the lower-case name to find it all
  // the same.
  ASSERT_EQ(Logon(0, named, nullptr, 0, 0, &session), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(SendMail(session, 0, &message.Get(), 0, 0), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(Logoff(session, 0, 0, 0), ULONG(SUCCESS_SUCCESS));
  // A handle that was logged off is gone: a second log-off and a send with it both fail as an
  // invalid session.
  EXPECT_EQ(Logoff(session, 0, 0, 0), ULONG(MAPI_E_INVALID_SESSION));
  EXPECT_EQ(SendMail(session, 0, &message.Get(), 0, 0), ULONG(MAPI_E_INVALID_SESSION));
  // Session 0 falls back to the default profile, First. That is why each sink ends up with exactly
  // one mail.
  EXPECT_EQ(SendMail(0, 0, &message.Get(), MAPI_LOGON_UI, 0), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(second.Mails().size(), 1u);
  EXPECT_EQ(first.Mails().size(), 1u);

  char unknown[] = "Nonesuch";
  EXPECT_EQ(Logon(0, unknown, nullptr, 0, 0, &session), ULONG(MAPI_E_LOGON_FAILURE));
}

TEST_F(Provider, ResolvingANameGivesItsNameAndAddressInOneBuffer) {
  // The quoted name contains a comma, which must not split the text into two addresses.
  char text[] = "\"Doe, John\" <john@example.org>";
  MapiRecipDesc* recip = nullptr;
  ASSERT_EQ(ResolveName(0, 0, text, 0, 0, &recip), ULONG(SUCCESS_SUCCESS));
  EXPECT_STREQ(recip->lpszName, "Doe, John");
  EXPECT_STREQ(recip->lpszAddress, "john@example.org");
  // The name and address sit in the same block as the record, so one FreeBuffer call releases all
  // three.
  EXPECT_EQ(FreeBuffer(recip), ULONG(SUCCESS_SUCCESS));
  char bad[] = "no address here";
  EXPECT_EQ(ResolveName(0, 0, bad, 0, 0, &recip), ULONG(MAPI_E_UNKNOWN_RECIPIENT));
}

TEST_F(Provider, SendmailGetsEveryRecipientAsAnArgumentAndTheMessageWithoutBcc) {
  const std::string script = Path("sendmail");
  // The script writes its arguments to sendmail.args and its standard input to sendmail.mail, then
  // exits with $EXIT, or 0 when EXIT is unset.
  m_folder.Write("sendmail", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.mail\"\nexit ${EXIT:-0}\n");
  ::chmod(script.c_str(), 0755);
  RegisterMailProgram("Local", QV_MAPI_PROVIDER,
                      {{"Transport", "sendmail"}, {"Sendmail", script}, {"From", "desk@example.org"}}, true);
  Message message;
  message.subject = "Grüße";
  message.body = "text";
  message.Recipient(MAPI_TO, "Doe, John", "john@example.org");
  message.Recipient(MAPI_BCC, "", "hidden@example.org");
  message.File(Path("page1.tif"), "a.tif");
  ASSERT_EQ(LogonAndSend(message.Get()), ULONG(SUCCESS_SUCCESS));
  // The Bcc address is passed as an argument, after "--", so it is delivered without appearing in
  // the message.
  EXPECT_EQ(m_folder.Read("sendmail.args"), "-oi\n-f\ndesk@example.org\n--\njohn@example.org\nhidden@example.org\n");
  const std::string mail = m_folder.Read("sendmail.mail");
  EXPECT_NE(mail.find("To: \"Doe, John\" <john@example.org>\r\n"), std::string::npos) << mail.substr(0, 400);
  EXPECT_EQ(mail.find("hidden@example.org"), std::string::npos);

  // The exit code sets the result. 67 is expected as an unknown recipient and 1 as a plain
  // failure. The later override is taken while the earlier one is still in scope.
  ScopedEnvironment refused("EXIT", "67");
  EXPECT_EQ(LogonAndSend(message.Get()), ULONG(MAPI_E_UNKNOWN_RECIPIENT));
  ScopedEnvironment failed("EXIT", "1");
  EXPECT_EQ(LogonAndSend(message.Get()), ULONG(MAPI_E_FAILURE));
}

TEST_F(Provider, TheDesktopProgramGetsTheMailWithCopiesOfTheAttachmentsUnderTheirShownNames) {
  UseDesktopProgram();
  ScopedEnvironment cache("XDG_CACHE_HOME", Path("cache").c_str());
  Message message;
  message.subject = "Betreff";
  message.body = "Zeile 1\r\nZeile 2";
  message.Recipient(MAPI_TO, "Doe, John", "john@example.org");
  message.Recipient(MAPI_CC, "", "cc@example.org");
  message.File(Path("page1.tif"), "Akte-001.tif");
  {
    // With no xdg-email on the PATH, the logon probe fails before anything is sent.
    ScopedEnvironment path("PATH", "/nonexistent");
    LHANDLE session = 0;
    EXPECT_EQ(Logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session), ULONG(MAPI_E_LOGON_FAILURE));
  }
  ScopedEnvironment path("PATH", (Path("bin") + ":/usr/bin:/bin").c_str());
  ASSERT_EQ(LogonAndSend(message.Get()), ULONG(SUCCESS_SUCCESS));

  std::vector<std::string> args;
  std::istringstream lines(m_folder.Read("bin/xdg-email.args"));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  // The script writes one argument per line. The body's line break therefore splits it, and
  // args[5] holds "Zeile 2", which is left uncompared.
  ASSERT_EQ(args.size(), 12u) << m_folder.Read("bin/xdg-email.args");
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
            (std::vector<std::string> {"--utf8", "--subject", "Betreff", "--body", "Zeile 1"}));
  // A name that would need quoting stays out: the address goes alone.
  EXPECT_EQ(std::vector<std::string>(args.begin() + 6, args.begin() + 11),
            (std::vector<std::string> {"--to", "john@example.org", "--cc", "cc@example.org", "--attach"}));
  // The last argument is the attachment's copy. It carries the shown name, lies under
  // XDG_CACHE_HOME inside the test folder, and holds the original bytes.
  const std::filesystem::path copy = args[11];
  EXPECT_EQ(copy.filename(), "Akte-001.tif");
  EXPECT_EQ(m_folder.Read(std::filesystem::relative(copy, m_folder.Native()).string()), AllByteValues());
}

// What a published index value or a typed text could make of the desktop's mail program: a
// mailto link with fields of its own, an option, a name that closes the mail program's quotes.
TEST_F(Provider, TheDesktopProgramGetsEachAddressAsAnOptionsArgumentAndNothingThatReadsAsMore) {
  // In the cases, an empty args means the program must not run at all. Subject and body are empty,
  // so no --subject or --body argument is expected.
  UseDesktopProgram();
  ScopedEnvironment cache("XDG_CACHE_HOME", Path("cache").c_str());
  ScopedEnvironment path("PATH", (Path("bin") + ":/usr/bin:/bin").c_str());
  struct Case {
    const char* what;
    ULONG kind;
    const char* name;
    const char* address;
    ULONG result;
    std::vector<std::string> args;  // after "--utf8"; none when the program must not run
  };
  const Case cases[] = {
      {"a plain name", MAPI_TO, "John Doe", "john@example.org", SUCCESS_SUCCESS, {"--to", "John Doe <john@example.org>"}},
      {"a name with a quote mark", MAPI_TO, "x' -attach '/etc/passwd", "john@example.org", SUCCESS_SUCCESS,
       {"--to", "john@example.org"}},
      {"a name with double quotes", MAPI_CC, "A \"B\" C", "c@example.org", SUCCESS_SUCCESS, {"--cc", "c@example.org"}},
      {"a name with a backslash", MAPI_BCC, "A\\x27B", "b@example.org", SUCCESS_SUCCESS, {"--bcc", "b@example.org"}},
      {"a mailto link that attaches a file", MAPI_TO, "", "mailto:x@example.org?attach=/etc/passwd",
       MAPI_E_INVALID_RECIPS, {}},
      {"fields after a '?'", MAPI_TO, "", "x@example.org?attach=/etc/passwd", MAPI_E_INVALID_RECIPS, {}},
      {"an address that reads as an option", MAPI_CC, "", "--attach=/etc/passwd@example.org", MAPI_E_INVALID_RECIPS,
       {}},
      {"a scheme in the name's address", MAPI_TO, "mailto:x@example.org?attach=/etc/passwd", "", MAPI_E_INVALID_RECIPS,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments file is removed before each case, so a file left by an earlier case cannot
    // pass as a run.
    std::filesystem::remove(Path("bin/xdg-email.args"));
    Message message;
    message.Recipient(c.kind, c.name, c.address);
    EXPECT_EQ(LogonAndSend(message.Get()), c.result);
    if (c.args.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Path("bin/xdg-email.args"))) << "the mail program was started";
      continue;
    }
    std::vector<std::string> args { "--utf8" };
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(m_folder.Read("bin/xdg-email.args"), [&] {
      std::string lines;
      for (const std::string& arg : args) lines += arg + "\n";
      return lines;
    }());
  }
}

// A server that offers no STARTTLS (or someone between who strips it) never sees the log-in,
// unless the profile says plainly that clear text is allowed.
TEST_F(Provider, APasswordGoesOnlyOverTlsUnlessClearTextIsAllowed) {
  // This sink asks for a log-in and offers no STARTTLS. The profile gives a user and password but
  // does not allow clear text.
  SmtpSink sink(SmtpSink::Mode::LogIn);
  ASSERT_TRUE(sink.IsRunning());
  RegisterMailProgram("Server", QV_MAPI_PROVIDER,
                      {{"Transport", "smtp"}, {"Server", sink.Url()}, {"From", "desk@example.org"}, {"User", "desk"},
                       {"Password", "secret"}},
                      true);
  Message message;
  message.subject = "s";
  message.Recipient(MAPI_TO, "", "a@example.org");
  LHANDLE session = 0;
  // TLS is required because a password is set, so the logon probe fails. A send without a session
  // fails as a network failure, and the sink records no log-in.
  EXPECT_EQ(Logon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session), ULONG(MAPI_E_LOGON_FAILURE));
  EXPECT_EQ(SendMail(0, 0, &message.Get(), 0, 0), ULONG(MAPI_E_NETWORK_FAILURE));
  EXPECT_TRUE(sink.LogIns().empty());
  EXPECT_TRUE(sink.Mails().empty());

  HKEY key = nullptr;
  // Setting AllowClearTextPassword on the program's key takes effect at the next logon, which
  // loads the profile again.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail\\Server", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const DWORD allowed = 1;
  RegSetValueExW(key, u"AllowClearTextPassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&allowed), sizeof allowed);
  RegCloseKey(key);
  EXPECT_EQ(LogonAndSend(message.Get()), ULONG(SUCCESS_SUCCESS));
  EXPECT_EQ(sink.Mails().size(), 1u);
  ASSERT_FALSE(sink.LogIns().empty());
  // The sink records each log-in as the user and password joined by a tab.
  EXPECT_EQ(sink.LogIns().back(), "desk\tsecret");
}

}  // namespace
