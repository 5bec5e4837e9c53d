// Recipients come only from what the user wrote: index values of a published batch fill the To,
// Cc and Bcc formulas of the e-mail options, and what reaches a local SMTP server is exactly the
// recipients the formulas name. A value is one name or one address as a whole; a value that makes
// no address stops the mail before anything goes out.
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "viewer/browser/CIBSImageList.h"
#include "viewer/mail/CEmailJob.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Records each message key or info text in boxes instead of showing it, answers every yes/no
// question with yes, and runs the progress work at once with a step callback that does nothing, so
// a job can run to its end without a user.
class SilentUI : public CEmailJobUI {
public:
  void ErrorMsg(LPCWSTR textKey, const CString&) override { boxes.push_back(CString(textKey).ToUtf8()); }
  BOOL YesNoMsg(LPCWSTR textKey) override {
    boxes.push_back(CString(textKey).ToUtf8());
    return TRUE;
  }
  void InfoText(const CString& text) override { boxes.push_back(text.ToUtf8()); }
  void RunWithProgress(int, const std::function<void(const Step& step)>& work) override {
    work([] {});
  }
  std::vector<std::string> boxes;
};

// One document whose index values are what an attacker who publishes the batch would write.
class MailRecipients : public ::testing::Test {
protected:
  // The mail program registered here sends by SMTP to the local sink; Send names it by the same
  // "Office Mail". The index line's last four values belong to Clerk, List, Email and Person: a
  // value holding '@', one holding a comma, a real address, and a name holding a comma.
  void SetUp() override {
    ASSERT_TRUE(m_sink.IsRunning());
    RegisterMailProgram("Office Mail", QV_MAPI_PROVIDER,
                        {{"Transport", "smtp"}, {"Server", m_sink.Url()}, {"From", "desk@example.org"}}, true);
    BatchFiles files;
    files.header = Header("Mail", {"Clerk", "List", "Email", "Person"});
    files.index = "001;1;00012345;B;D;0;0;0;0;0;0;1;0;spy@evil.example;spy2@evil.example, jdoe;jdoe@example.org;"
                  "Doe, John\r\n";
    files.folders = {"5/34"};
    files.Write(m_folder.Path() / "batch");
    // Only pages that decode are attached.
    std::filesystem::copy_file(std::filesystem::path(QV_TESTDATA_DIR) / "tiff" / "G4.TIF", m_folder.Path() / "page.tif");
    // Loading from the batch root and searching with the pattern "*" makes the one document a
    // result; the image list then takes its index values for the formulas.
    m_plant.SetOpenMode(CIBSPlant::openRoot, m_folder.Wide("batch"));
    ASSERT_TRUE(m_plant.Load());
    int searched = 0, hits = 0;
    m_plant.SetDocumentPattern(u"*");
    m_plant.Search(searched, hits);
    ASSERT_NE(m_plant.GetResult(0), nullptr);
    m_list.SetDocument(m_plant.GetResult(0));
  }

  // Sends the page with the formulas filled in from the document, as the viewer does.
  int Send(const char16_t* to, const char16_t* cc, const char16_t* bcc) {
    EmailSetting options;
    options.strMailClient = u"Office Mail";
    options.strMailTitle = u"Akte";
    options.strMailTo = to;
    options.strMailCc = cc;
    options.strMailBcc = bcc;
    options.nCombineTIFF = 0;
    // PrepareEmailTexts fills the <Field> references of the To, Cc and Bcc formulas from the
    // list's document before the job reads the options.
    EXPECT_TRUE(m_list.PrepareEmailTexts(options));
    CEmailJob job(m_ui);
    job.SetProvider(CString::FromUtf8(QV_MAPI_PROVIDER));
    job.SetOptions(options);
    // Page 1 is the only page sent; the callback resolves it to page.tif in the test folder,
    // reaching the fixture through m_pPathContext because a lambda without captures can't hold it.
    job.SetRange(1, 1);
    job.m_pPathContext = this;
    job.m_pfnGetImage = [](void* self, int, CIBSImage& page) {
      const TempFolder& folder = static_cast<MailRecipients*>(self)->m_folder;
      page.SetPath(folder.Wide("page.tif"));
      page.SetBatchRoot(folder.Wide(""));
      return TRUE;
    };
    int result = 99;
    job.Run(result);
    return result;
  }

  TempFolder m_folder;
  // Members are built in declaration order, so m_folder exists before QV_REGISTRY_DIR points into
  // it, and the registration in SetUp lands there.
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", (m_folder.Path() / "config").c_str() };
  SmtpSink m_sink;
  CIBSPlant m_plant;
  CIBSImageList m_list;
  SilentUI m_ui;
};

TEST_F(MailRecipients, IndexValuesNeverAddRecipientsNorReplaceAWrittenAddress) {
  struct Case {
    const char* what;
    const char16_t* to;
    const char16_t* cc;
    const char16_t* bcc;
    std::vector<std::string> envelope;
    std::vector<ReceivedAddress> toHeader, ccHeader;
  };
  const Case cases[] = {
      {"a value with '@' as the name of a written address", u"<Clerk>\" <jdoe@example.org>\"", u"", u"",
       {"jdoe@example.org"}, {{"spy@evil.example", "jdoe@example.org"}}, {}},
      {"a value with a comma as the name of a written address", u"", u"<List>\" <desk@example.org>\"", u"",
       {"desk@example.org"}, {}, {{"spy2@evil.example, jdoe", "desk@example.org"}}},
      {"a name and an address from values", u"<Person>\" <\"<Email>\">\"", u"", u"<Email>",
       {"jdoe@example.org", "jdoe@example.org"}, {{"Doe, John", "jdoe@example.org"}}, {}},
      {"literal recipients around values", u"\"a@example.org, \"<Email>\"; b@example.org\"", u"", u"",
       {"a@example.org", "jdoe@example.org", "b@example.org"},
       {{"", "a@example.org"}, {"", "jdoe@example.org"}, {"", "b@example.org"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sink keeps mails across cases, so each case checks only the one mail its own Send added.
    const size_t before = m_sink.Mails().size();
    ASSERT_EQ(Send(c.to, c.cc, c.bcc), CEmailJob::kSuccess);
    const auto mails = m_sink.Mails();
    ASSERT_EQ(mails.size(), before + 1);
    EXPECT_EQ(mails.back().recipients, c.envelope);
    EXPECT_EQ(mails.back().to, c.toHeader);
    EXPECT_EQ(mails.back().cc, c.ccHeader);
  }
}

TEST_F(MailRecipients, AValueThatMakesNoAddressStopsTheMailBeforeAnythingGoesOut) {
  struct Case {
    const char* what;
    const char16_t* to;
    const char16_t* cc;
    const char16_t* bcc;
  };
  const Case cases[] = {
      {"a list as the whole address", u"<List>", u"", u""},
      {"a list beside a written recipient", u"\"desk@example.org\"", u"", u"\"archive@example.org, \"<List>"},
      {"a list inside the brackets of an address", u"\"John <\"<List>\">\"", u"", u""},
      {"a name where the address belongs", u"", u"<Person>", u""},
  };
  // Every case stops before sending, even the second, whose To holds a valid address; so after all
  // four the sink must still hold no mail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Send(c.to, c.cc, c.bcc), CEmailJob::kBadRecipient);
  }
  EXPECT_TRUE(m_sink.Mails().empty());
  EXPECT_EQ(CString(CEmailJob::GetErrorKey(CEmailJob::kBadRecipient)), CString(u"MSG_EMAIL_ERR_RECIPIENT"));
}

}  // namespace
