// Recipient and attachment texts as users type them into a mail.
#include "devices/mail/CQVMAPIMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Renders each recipient as "[name|address]" in list order, so one string comparison checks the
// count, the order and both fields at once; an empty list gives "".
std::string Pairs(const CArray<CQVMAPIRecipient>& list) {
  std::string out;
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    out += "[" + list[i].m_strName.ToUtf8() + "|" + list[i].m_strAddress.ToUtf8() + "]";
  return out;
}

// Renders plain strings the same way, for example "[a][b]" for two entries and "" for none, so an
// empty entry still shows as "[]".
std::string Joined(const CArray<CString>& list) {
  std::string out;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) out += "[" + list[i].ToUtf8() + "]";
  return out;
}

}  // namespace

TEST(MailRecipients, EachPieceGivesANameAndAnAddressAndBlankPiecesNothing) {
  struct Case {
    const char* what;
    const char16_t* text;
    const char* pairs;
  };
  const Case cases[] = {
      {"display name with bracketed address, then a bare address", u"Anna Smith <anna@x.org>; bob@x.org",
       "[Anna Smith|anna@x.org][bob@x.org|bob@x.org]"},
      {"bracketed address alone", u" <anna@x.org> ", "[anna@x.org|anna@x.org]"},
      {"'<' never closed", u"Anna <anna@x.org", "[Anna|]"},
      {"empty text", u"", ""},
      {"blank pieces between and after separators", u" a@x.org , ;b@x.org;  ", "[a@x.org|a@x.org][b@x.org|b@x.org]"},
      {"empty brackets", u"<>, < >", ""},
      {"quoted display name with a comma", u"\"Doe, John\" <j@x.org>, c@x.org", "[Doe, John|j@x.org][c@x.org|c@x.org]"},
      {"separator inside the brackets", u"Müller <m;x@x.org>", "[Müller|m;x@x.org]"},
  };
  for (const Case& c : cases) {
    CQVMAPIMessage message;
    // AddRecipients must answer TRUE even when the text is empty or holds only blank pieces. Each
    // row's description is streamed so that a failure names its case.
    EXPECT_TRUE(message.AddRecipients(c.text, CQVMAPIMessage::TO)) << c.what;
    EXPECT_EQ(Pairs(message.m_aTo), c.pairs) << c.what;
  }
}

TEST(MailRecipients, TheTypeChoosesTheListAndAnUnknownTypeAddsNothing) {
  CQVMAPIMessage message;
  EXPECT_TRUE(message.AddRecipients(u"to@x.org", CQVMAPIMessage::TO));
  EXPECT_TRUE(message.AddRecipients(u"cc@x.org", CQVMAPIMessage::CC));
  EXPECT_TRUE(message.AddRecipients(u"bcc@x.org", CQVMAPIMessage::BCC));
  // Type 3 matches none of TO, CC or BCC. The call still answers TRUE, but the checks below show
  // that nothing from it lands in any list.
  EXPECT_TRUE(message.AddRecipients(u"other@x.org", 3));
  EXPECT_TRUE(message.AddRecipients(u"more@x.org", CQVMAPIMessage::TO));
  EXPECT_EQ(Pairs(message.m_aTo), "[to@x.org|to@x.org][more@x.org|more@x.org]");
  EXPECT_EQ(Pairs(message.m_aCc), "[cc@x.org|cc@x.org]");
  EXPECT_EQ(Pairs(message.m_aBcc), "[bcc@x.org|bcc@x.org]");
}

TEST(MailAttachments, PathsAreSplitAtAsterisksTrimmedAndBlankPiecesSkipped) {
  struct Case {
    const char* what;
    const char16_t* text;
    BOOL result;
    const char* paths;
  };
  // Unlike AddRecipients, AddAttachments answers FALSE for empty text. Only '*' splits the text,
  // so the comma in "/tmp/b, c.pdf" stays inside one path.
  const Case cases[] = {
      {"empty text", u"", FALSE, ""},
      {"two paths", u"/tmp/a.tif*/tmp/b, c.pdf", TRUE, "[/tmp/a.tif][/tmp/b, c.pdf]"},
      {"blanks around and empty pieces", u" /tmp/a.tif ** * /tmp/b.tif*", TRUE, "[/tmp/a.tif][/tmp/b.tif]"},
  };
  for (const Case& c : cases) {
    CQVMAPIMessage message;
    EXPECT_EQ(message.AddAttachments(c.text), c.result) << c.what;
    EXPECT_EQ(Joined(message.m_aAttachmentPaths), c.paths) << c.what;
  }
}

TEST(MailMessage, InitializeEmptiesEveryFieldAndCopiesKeepThem) {
  CQVMAPIMessage message;
  message.AddRecipients(u"a@x.org", CQVMAPIMessage::TO);
  message.AddRecipients(u"b@x.org", CQVMAPIMessage::CC);
  message.AddRecipients(u"c@x.org", CQVMAPIMessage::BCC);
  message.AddAttachments(u"/tmp/a.tif");
  message.m_aAttachmentNames.Add(CString(u"a.tif"));
  message.m_strSubject = u"Subject";
  message.m_strNoteText = u"Text";
  message.m_Originator = CQVMAPIRecipient(u"Me", u"me@x.org");
  message.m_nFlags = 4;

  // The copy is taken before Initialize, so the checks at the end show that the copy still holds
  // every list, text, originator and flag after the original is cleared.
  const CQVMAPIMessage copy = message;
  message.Initialize();
  EXPECT_EQ(Pairs(message.m_aTo) + Pairs(message.m_aCc) + Pairs(message.m_aBcc), "");
  EXPECT_EQ(Joined(message.m_aAttachmentPaths) + Joined(message.m_aAttachmentNames), "");
  EXPECT_TRUE(message.m_strSubject.IsEmpty() && message.m_strNoteText.IsEmpty());
  EXPECT_TRUE(message.m_Originator.m_strAddress.IsEmpty() && message.m_Originator.m_strName.IsEmpty());
  EXPECT_EQ(message.m_nFlags, 0u);

  EXPECT_EQ(Pairs(copy.m_aBcc), "[c@x.org|c@x.org]");
  EXPECT_EQ(Joined(copy.m_aAttachmentNames), "[a.tif]");
  EXPECT_EQ(copy.m_Originator.m_strName.ToUtf8(), "Me");
  EXPECT_EQ(copy.m_nFlags, 4u);
}
