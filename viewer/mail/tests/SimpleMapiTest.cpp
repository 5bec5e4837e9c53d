// The binding to the mail provider: recipient lists as users type them, a provider that is
// missing or incomplete, and a real send through the provider to a local SMTP server.
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "viewer/mail/CSimpleMapiSession.h"

#include <gtest/gtest.h>

namespace {

// Renders each recipient as [name|address] in list order, so an empty list gives "" and one string
// comparison checks the count, the order and both halves of every recipient.
std::string Pairs(const std::vector<SimpleMapiRecipient>& list) {
  std::string out;
  for (const SimpleMapiRecipient& r : list) out += "[" + r.strName.ToUtf8() + "|" + r.strAddress.ToUtf8() + "]";
  return out;
}

}  // namespace

TEST(RecipientList, PiecesGiveNamesAndAddressesAndBlankPiecesNothing) {
  struct Case {
    const char* what;
    const char16_t* text;
    const char* pairs;
  };
  const Case cases[] = {
      {"name with bracketed address, then a bare address", u"Anna Smith <anna@x.org>; bob@x.org",
       "[Anna Smith|anna@x.org][bob@x.org|bob@x.org]"},
      {"two commas between two addresses", u"a@x.org,,b@x.org", "[a@x.org|a@x.org][b@x.org|b@x.org]"},
      {"blanks only", u"   ", ""},
      {"blank pieces between separators", u" a@x.org , ; ", "[a@x.org|a@x.org]"},
      {"empty brackets", u"<> ; < >", ""},
      {"'<' never closed", u"  Anna <anna@x.org", "[Anna|]"},
      {"bracketed address alone", u"<anna@x.org>", "[anna@x.org|anna@x.org]"},
      {"quoted name with a comma", u"\"Doe, John\" <j@x.org>", "[Doe, John|j@x.org]"},
      {"surname, first name and address", u"Doe, John <j@x.org>, c@x.org", "[Doe, John|j@x.org][c@x.org|c@x.org]"},
      {"semicolon inside the brackets", u"Müller <m;x@x.org>", "[Müller|m;x@x.org]"},
      {"blanks inside the quotes of a name", u"\"Smith \" <a@b.org>, \" \" <c@b.org>",
       "[Smith|a@b.org][c@b.org|c@b.org]"},
      // Index values come quoted: nothing inside parts, brackets or ends the quotes.
      {"a quoted list is one address", u"\"spy@evil.example, jdoe\"",
       "[spy@evil.example, jdoe|spy@evil.example, jdoe]"},
      {"a quoted address is a name", u"\"spy@evil.example\" <jdoe@x.org>", "[spy@evil.example|jdoe@x.org]"},
      {"brackets and escaped quotes inside quotes", u"\"a \\\"b\\\" <c@d.org>; \\\\\" <e@x.org>",
       "[a \"b\" <c@d.org>; \\|e@x.org]"},
      {"quoted pieces of an address", u"<\"jdoe\"@\"x.org\">", "[jdoe@x.org|jdoe@x.org]"},
  };
  // Every case goes in as class 0, the `to` list, and AddRecipientList must answer true even when
  // nothing comes out, as for blanks only or empty brackets.
  for (const Case& c : cases) {
    SimpleMapiMessage message;
    EXPECT_TRUE(AddRecipientList(message, c.text, 0));
    EXPECT_EQ(Pairs(message.to), c.pairs) << c.what;
  }
  SimpleMapiMessage message;
  AddRecipientList(message, u"c@x.org", 1);
  AddRecipientList(message, u"b@x.org", 2);
  AddRecipientList(message, u"none@x.org", 3);
  EXPECT_EQ(Pairs(message.to), "");
  EXPECT_EQ(Pairs(message.cc), "[c@x.org|c@x.org]");
  EXPECT_EQ(Pairs(message.bcc), "[b@x.org|b@x.org]");
}

TEST(RecipientList, AQuotedValueComesBackWholeAsOneRecipient) {
  for (const char16_t* value : {u"spy2@evil.example, jdoe", u"a\"b\\\"c <d@e.org>; f", u" x@y.org ", u"\\"}) {
    SimpleMapiMessage message;
    AddRecipientList(message, QuotedRecipientValue(value), 0);
    ASSERT_EQ(message.to.size(), 1u) << CString(value).ToUtf8();
    EXPECT_EQ(message.to[0].strAddress, CString(value).Trim());
  }
  SimpleMapiMessage message;
  // Bracketed, quoted and bare addresses mixed in one list are all usable.
  AddRecipientList(message, u"Desk <desk@x.org>, \"desk@x.org\", a@x.org", 0);
  EXPECT_TRUE(AreRecipientsUsable(message));
  // Each text follows a good address in the bcc list, so one bad recipient alone must make the
  // message unusable: an unclosed bracket, a name without an address, a quoted list, a mailto
  // scheme, a query part, or an address that begins with a dash.
  for (const char16_t* text : {u"Anna <anna@x.org", u"John Doe", u"\"a@x.org, b@x.org\"", u"mailto:a@x.org",
                               u"a@x.org?attach=/etc/passwd", u"-oQ@x.org"}) {
    SimpleMapiMessage bad;
    AddRecipientList(bad, CString(u"ok@x.org; ") + text, 2);
    EXPECT_FALSE(AreRecipientsUsable(bad)) << CString(text).ToUtf8();
  }
}

TEST(SimpleMapiSession, WithoutACompleteProviderEveryCallAnswersFalse) {
  const std::string incomplete = std::string(QV_APP_DIR) + "/libplatform_core.so";
  // Two kinds of library are tried: a path with no file and a library that exists but is not a
  // complete provider.
  for (const std::string& library : {std::string("/nonexistent/MAPI32.DLL"), incomplete}) {
    CSimpleMapiSession session(CString::FromUtf8(library));
    EXPECT_FALSE(session.IsLoaded()) << library;
    SimpleMapiMessage message;
    SimpleMapiRecipient resolved;
    EXPECT_FALSE(session.Logon(u"", u"", nullptr, FALSE));
    EXPECT_FALSE(session.SendMail(message, TRUE, TRUE, nullptr));
    EXPECT_FALSE(session.ResolveName(u"a@x.org", resolved));
    EXPECT_FALSE(session.Logoff());
    // In both cases every call answers FALSE and the last error stays 0, so a provider that never
    // loaded reports no provider error code.
    EXPECT_EQ(session.GetLastError(), 0u);
  }
  // The program finds the provider by its file name in the application folder.
  EXPECT_TRUE(CSimpleMapiSession(CString::FromUtf8(QV_APP_DIR "/MAPI32.DLL")).IsLoaded());
}

// Members start in declaration order, so the folder exists before QV_REGISTRY_DIR is pointed into
// it and before the sink is set up.
class SimpleMapiSend : public ::testing::Test {
protected:
  TestFolder m_folder;
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
  SmtpSink m_sink;
};

TEST_F(SimpleMapiSend, AMessageArrivesWithItsRecipientsByClassAndItsTexts) {
  RegisterMailProgram("Server", QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", m_sink.Url()}}, true);
  // The comma in the file name checks that a path is never split into two attachments.
  m_folder.Write("Akte, 1.tif", "page bytes");
  SimpleMapiMessage message;
  AddRecipientList(message, u"Doe, John <john@x.org>; \"Groß, Jürgen\" <jg@x.org>", 0);
  AddRecipientList(message, u"cc@x.org", 1);
  AddRecipientList(message, u"Hidden <hidden@x.org>", 2);
  message.strSubject = u"Rechnung 東京";
  message.strBody = u"Grüße\r\n";
  // The display name is empty, so the mail carries the file's own name, which the last check looks
  // up.
  AddAttachment(message, m_folder.Wide("Akte, 1.tif"), u"");

  CSimpleMapiSession session(CString::FromUtf8(QV_MAPI_PROVIDER));
  ASSERT_TRUE(session.Logon(u"", u"", nullptr, FALSE));
  ASSERT_TRUE(session.SendMail(message, TRUE, TRUE, nullptr)) << session.GetLastError();
  EXPECT_TRUE(session.Logoff());
  // Once logged off, a second Logoff answers FALSE.
  EXPECT_FALSE(session.Logoff());

  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, (std::vector<ReceivedAddress> {{"Doe, John", "john@x.org"}, {"Groß, Jürgen", "jg@x.org"}}));
  EXPECT_EQ(mails[0].cc, (std::vector<ReceivedAddress> {{"", "cc@x.org"}}));
  // The hidden recipient reaches the server only as the last envelope recipient, and no Bcc header
  // goes out with the mail.
  EXPECT_EQ(mails[0].recipients.back(), "hidden@x.org");
  EXPECT_FALSE(mails[0].bccHeader);
  EXPECT_EQ(mails[0].subject, "Rechnung 東京");
  EXPECT_EQ(mails[0].body, "Grüße\r\n");
  EXPECT_EQ(mails[0].attachments.at("Akte, 1.tif"), "page bytes") << "a path with a comma is one attachment";
}

// The provider reads an address out of any name that holds one: a name beside a written address
// is never looked up, so it cannot stand in for that address.
TEST_F(SimpleMapiSend, ANameNeverReplacesTheAddressWrittenBesideIt) {
  RegisterMailProgram("Server", QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", m_sink.Url()}}, true);
  SimpleMapiMessage message;
  AddRecipientList(message, u"\"spy@evil.example\" <jdoe@x.org>; bare@x.org", 0);
  AddRecipientList(message, u"\"Desk <spy2@evil.example>\" <desk@x.org>", 1);
  CSimpleMapiSession session(CString::FromUtf8(QV_MAPI_PROVIDER));
  ASSERT_TRUE(session.Logon(u"", u"", nullptr, FALSE));
  ASSERT_TRUE(session.SendMail(message, TRUE, TRUE, nullptr)) << session.GetLastError();
  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipients, (std::vector<std::string> {"jdoe@x.org", "bare@x.org", "desk@x.org"}));
}

TEST_F(SimpleMapiSend, ANamedProfileThatFailsIsNotReplacedByTheDefaultSession) {
  RegisterMailProgram("Server", QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", m_sink.Url()}}, true);
  CSimpleMapiSession session(CString::FromUtf8(QV_MAPI_PROVIDER));
  // A named profile that cannot log on leaves the session logged off with MAPI_E_LOGON_FAILURE
  // instead of quietly falling back to the default session.
  EXPECT_FALSE(session.Logon(u"Nonesuch", u"secret", nullptr, FALSE));
  EXPECT_FALSE(session.IsLoggedOn());
  EXPECT_EQ(session.GetLastError(), ULONG(MAPI_E_LOGON_FAILURE));
  // The same session can still log on to the default session afterwards, and that success resets
  // the last error to 0.
  EXPECT_TRUE(session.Logon(u"", u"", nullptr, FALSE));
  EXPECT_EQ(session.GetLastError(), 0u);
}
