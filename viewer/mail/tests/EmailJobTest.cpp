// The e-mail job end to end: pages of our own and of other writers put into one TIFF or sent one
// by one through the provider to a local SMTP server, the mail program switched and set back, the
// log, and the failures that must never read as "sent" nor leave a page file behind.
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "foundation/language/CQVRCM.h"
#include "platform/core/registry.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "viewer/mail/CEmailJob.h"
#include "viewer/mail/CEmailJobWindows.h"
#include "viewer/model/CMainSettings.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

// Records each box as its text key followed by the client name, or by "yes" or "no" for a
// question, which is answered with `yes`. RunWithProgress runs the work on the calling thread and
// counts each step call. Both counters start again from zero on every run.
class RecordingUI : public CEmailJobUI {
public:
  void ErrorMsg(LPCWSTR textKey, const CString& mailClient) override {
    boxes.push_back(CString(textKey).ToUtf8() + " " + mailClient.ToUtf8());
  }
  BOOL YesNoMsg(LPCWSTR textKey) override {
    boxes.push_back(CString(textKey).ToUtf8() + (yes ? " yes" : " no"));
    return yes;
  }
  void InfoText(const CString& text) override { boxes.push_back(text.ToUtf8()); }
  void RunWithProgress(int count, const std::function<void(const Step& step)>& work) override {
    steps = 0;
    stepsAnnounced = count;
    work([this] { ++steps; });
  }

  std::vector<std::string> boxes;
  bool yes { true };
  int steps { 0 };
  int stepsAnnounced { 0 };
};

// The pages that tiffinfo finds in the file.
int TiffInfoPages(const std::string& path) {
  std::string out;
  if (FILE* pipe = ::popen(("tiffinfo '" + path + "' 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (::pclose(pipe) != 0) return -1;
  }
  int pages = 0;
  // The search goes on one character after each match, so no directory is counted twice.
  for (size_t at = 0; (at = out.find("TIFF Directory at offset", at)) != std::string::npos; ++at) ++pages;
  return pages;
}

// "(YYYY/MM/DD - hh:mm):<TAB>path<TAB>size<TAB>YYYY/MM/DD - hh:mm<TAB>", without its CR LF.
bool IsLogLine(const std::string& line, const std::string& path) {
  const auto stamp = [](std::string_view text) {
    constexpr std::string_view shape = "0000/00/00 - 00:00";
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
      if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    return true;
  };
  // The size is read from the file at the time of the check, so the page must not have changed
  // since the job logged it.
  const std::string size = std::to_string(std::filesystem::file_size(path));
  const std::string head = "(" + line.substr(1, 18) + "):\t" + path + "\t" + size + "\t";
  return line.size() == head.size() + 19 && line.rfind(head, 0) == 0 && stamp(line.substr(1, 18)) &&
         stamp(line.substr(head.size(), 18)) && line.back() == '\t';
}

// Reads the unnamed value of the mail clients key, which names the default program. The size
// passed is two bytes short of the buffer, so its zeroed last character always ends the string. A
// key or value that is missing gives an empty string.
CString DefaultClient() {
  HKEY key = nullptr;
  WCHAR buffer[256] = {};
  DWORD size = sizeof(buffer) - 2, type = 0;
  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail", 0, KEY_READ, &key);
  RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return CString(buffer);
}

class EmailJob : public ::testing::Test {
protected:
  // The sink must already be listening. "Other" is registered as the default, so each test can
  // check that the job sets the default back. "Office Mail", the program the job uses, points at
  // the sink.
  void SetUp() override {
    ASSERT_TRUE(m_sink.IsRunning());
    m_folder.MakeFolder("tmp");
    m_folder.MakeFolder("pages");
    m_folder.MakeFolder("log");
    // The previous default, set back after each run, and the program the job is to use.
    RegisterMailProgram("Other", QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", "smtp://127.0.0.1:1"}}, true);
    UseServer(m_sink.Url());
    // Pages: Group 4 and JPEG of our own writing, and a Group 4 page of another writer.
    CQVBitmapHandle bilevel, colour;
    ASSERT_TRUE(bilevel.Create(320, 200, 1));
    for (int x = 10; x < 300; ++x) bilevel.SetPixelIndex(x, 50 + x / 10, 1);
    ASSERT_TRUE(colour.Create(160, 120, 24));
    for (int x = 0; x < 160; ++x) colour.SetPixelColor(x, x % 120, RGB(200, x, 40));
    // Compression 4 writes the bilevel page as Group 4 and 7 writes the colour page as JPEG, as
    // TIFF numbers them. The lines drawn just before make sure the pages hold some content.
    WritePage("pages/g4.tif", bilevel, 4);
    WritePage("pages/jpeg.tif", colour, 7);
    fs::copy_file(fs::path(QV_TESTDATA_DIR) / "tiff" / "G4.TIF", m_folder.Native("pages/foreign.tif"));
    m_paths = {Page("g4.tif"), Page("jpeg.tif"), Page("foreign.tif")};
  }

  void UseServer(const std::string& url, const std::string& name = "Office Mail") {
    RegisterMailProgram(name, QV_MAPI_PROVIDER, {{"Transport", "smtp"}, {"Server", url}, {"From", "desk@example.org"}},
                        false);
  }
  void WritePage(const std::string& relative, CQVBitmapHandle& bitmap, DWORD compression) {
    CQVTiffFile file;
    file.SetFileForOperation(m_folder.Wide(relative));
    ASSERT_TRUE(file.EncodeTif(0, bitmap, nullptr, nullptr, compression)) << relative;
  }
  CString Page(const std::string& name) { return m_folder.Wide("pages/" + name); }

  // The page of an image: its file, in a batch whose root is the file's folder.
  static BOOL PageOf(void* context, int image, CIBSImage& page) {
    const auto* paths = static_cast<std::vector<CString>*>(context);
    if (image < 1 || image > int(paths->size()) || (*paths)[image - 1].IsEmpty()) return FALSE;
    const CString& path = (*paths)[image - 1];
    page.SetPath(path);
    page.SetBatchRoot(path.Left(path.ReverseFind(u'/')));
    return TRUE;
  }

  // A job over all pages as the dialog's options would set it up.
  CEmailJob& Job(int combine, CEmailJobUI* ui = nullptr) {
    m_job = std::make_unique<CEmailJob>(ui ? *ui : m_ui);
    m_job->m_pPathContext = &m_paths;
    m_job->m_pfnGetImage = PageOf;
    m_job->SetProvider(CString::FromUtf8(QV_MAPI_PROVIDER));
    // The options as the e-mail dialog leaves them, the formulas filled in.
    EmailSetting options;
    options.strMailClient = u"office mail";
    options.strMailTitle = u"Akte Müller";
    options.strMailTo = u"Doe, John <john@example.org>";
    options.strMailCc = u"Desk <desk@example.org>";
    options.strMailBcc = u"archive@example.org";
    options.strMailBody = u"Grüße\r\n";
    options.strAttachName = u"Akte Müller";
    options.nCombineTIFF = combine;
    m_job->SetOptions(options);
    m_job->SetRange(1, int(m_paths.size()));
    m_job->SetLog(1, m_folder.Wide("log/20260101.log"));
    return *m_job;
  }

  // What the folder of temporary files holds: pages left behind.
  std::set<std::string> Leftovers() { return m_folder.Names("tmp"); }
  std::string Log() { return m_folder.Read("log/20260101.log"); }

  // The order of these members matters. The folder must exist before the environment values built
  // from its paths, and TMPDIR must be set before any job asks for the temporary folder.
  TestFolder m_folder;
  ScopedEnvironment m_registry { "QV_REGISTRY_DIR", m_folder.Native("config").c_str() };
  ScopedEnvironment m_temp { "TMPDIR", m_folder.Native("tmp").c_str() };
  SmtpSink m_sink;
  RecordingUI m_ui;
  std::vector<CString> m_paths;
  std::unique_ptr<CEmailJob> m_job;
};

// A combined run of three pages gives one mail, with one step for each page. Bcc goes into the
// envelope's recipients but not into a header. The attachment name gets ".tif" added.
TEST_F(EmailJob, CombinedPagesArriveAsOneTiffWithOwnPagesCopiedAsStored) {
  int result = 99;
  ASSERT_TRUE(Job(1).Run(result));
  EXPECT_EQ(result, 0);
  // The streamed front() is evaluated only when the check fails, that is, when boxes is not empty.
  EXPECT_TRUE(m_ui.boxes.empty()) << m_ui.boxes.front();
  EXPECT_EQ(m_ui.steps, 3);

  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "Akte Müller");
  EXPECT_EQ(mails[0].to, (std::vector<ReceivedAddress> {{"Doe, John", "john@example.org"}}));
  EXPECT_EQ(mails[0].cc, (std::vector<ReceivedAddress> {{"Desk", "desk@example.org"}}));
  EXPECT_FALSE(mails[0].bccHeader);
  EXPECT_EQ(mails[0].recipients,
            (std::vector<std::string> {"john@example.org", "desk@example.org", "archive@example.org"}));
  EXPECT_EQ(mails[0].body, "Grüße\r\n");
  ASSERT_EQ(mails[0].attachments.count("Akte Müller.tif"), 1u);
  m_folder.Write("received.tif", mails[0].attachments.at("Akte Müller.tif"));

  EXPECT_EQ(TiffInfoPages(m_folder.Native("received.tif")), 3);

  // Our own JPEG and Group 4 data went over unchanged; the other writer's page was coded anew.
  CQVTiffFile received, jpeg, g4;
  received.SetFileForOperation(m_folder.Wide("received.tif"));
  jpeg.SetFileForOperation(Page("jpeg.tif"));
  g4.SetFileForOperation(Page("g4.tif"));
  BYTE *a = nullptr, *b = nullptr;
  DWORD sizeA = 0, sizeB = 0;
  int w = 0, h = 0, x = 0, y = 0;
  // Page 1 of the received file is the JPEG page and page 0 the Group 4 page. Their coded data
  // must match the source pages byte for byte; each buffer is released with std::free before its
  // pointer is used again.
  ASSERT_TRUE(received.ReadJpegClump(1, a, sizeA, x, y));
  ASSERT_TRUE(jpeg.ReadJpegClump(0, b, sizeB, x, y));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), sizeA), std::string(reinterpret_cast<char*>(b), sizeB));
  std::free(a);
  std::free(b);
  ASSERT_TRUE(received.ReadFaxG4Clump(0, a, sizeA, w, h, x, y));
  ASSERT_TRUE(g4.ReadFaxG4Clump(0, b, sizeB, w, h, x, y));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), sizeA), std::string(reinterpret_cast<char*>(b), sizeB));
  std::free(a);
  std::free(b);
  CQVBitmapHandle foreign, copied;
  CQVTiffFile original;
  original.SetFileForOperation(Page("foreign.tif"));
  // The page from the other writer is coded anew, so only its width and height are compared, not
  // its bytes.
  ASSERT_TRUE(original.DecodeTif(0, foreign));
  ASSERT_TRUE(received.DecodeTif(2, copied));
  EXPECT_EQ(copied.GetWidth(), foreign.GetWidth());
  EXPECT_EQ(copied.GetHeight(), foreign.GetHeight());

  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(DefaultClient(), u"Other");
  const std::string log = Log();
  EXPECT_EQ(log.rfind("COMBINED TIFF BEGIN:\r\n", 0), 0u) << log;
  const size_t at = log.find("/pages/g4.tif\t");
  ASSERT_NE(at, std::string::npos) << log;
  // Takes the whole log line that holds the g4 path, from the CR LF before it to the one after it.
  const size_t start = log.rfind("\r\n", at) + 2, end = log.find("\r\n", at);
  EXPECT_TRUE(IsLogLine(log.substr(start, end - start), m_folder.Native("pages/g4.tif"))) << log;
  EXPECT_NE(log.find("foreign.tif\t"), std::string::npos);
  // The last 19 characters are the 17 of "COMBINED TIFF END" and the CR LF.
  EXPECT_EQ(log.substr(log.size() - 19), "COMBINED TIFF END\r\n");
}

TEST_F(EmailJob, WithItsWindowsTheSendingRunsOnAWorkerBehindTheProgressWindow) {
  CEmailJobWindows windows;
  int result = 99;
  ASSERT_TRUE(Job(1, &windows).Run(result));
  EXPECT_EQ(result, 0);
  ASSERT_EQ(m_sink.Mails().size(), 1u);
  EXPECT_TRUE(Leftovers().empty());
}

// Image 2 has no file, and the describe callback gives its name and the reason for refusal. The
// box must come before the sending and name page 2 by file name only. Two steps and two pages go
// out.
TEST_F(EmailJob, AnImageWithoutAFileAddsNoPageAndNoStep) {
  CQVRCM::RegisterRCM(nullptr, u"ViewerMailTest.drs", TRUE);
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE));
  m_paths[1].Empty();
  int result = 99;
  Job(1).m_pfnDescribeImage = [](void*, int, CString& name) {
    name = u"/disc/DATA/00012002.TIF";
    return CIBSImage::refusalOutsideBatch;
  };
  ASSERT_TRUE(m_job->Run(result));
  EXPECT_EQ(m_ui.steps, 2);
  EXPECT_EQ(m_ui.boxes, (std::vector<std::string> {"These pages cannot be sent and are left out of the e-mail:\n"
                                                   "page 2 (00012002.TIF), a link or a file outside its batch."}))
      << "told before the sending, by the page's number and its file's name without the folder";
  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  m_folder.Write("received.tif", mails[0].attachments.at("Akte Müller.tif"));
  EXPECT_EQ(TiffInfoPages(m_folder.Native("received.tif")), 2);
}

// Whatever a path names, only pages go out: a file that does not decode as an image is left out of
// both kinds of sending, and a range of nothing else sends nothing.
TEST_F(EmailJob, AFileThatDoesNotDecodeIsNeverAttached) {
  const std::string secret = "root:x:0:0:root:/root:/bin/bash\n";
  m_folder.Write("pages/passwd", secret);
  m_folder.Write("pages/empty.tif", "");
  m_paths = {Page("passwd"), Page("g4.tif"), Page("empty.tif")};
  int result = 99;
  ASSERT_TRUE(Job(0).Run(result));
  ASSERT_TRUE(Job(1).Run(result));
  EXPECT_EQ(m_ui.boxes.size(), 2u) << "each run names the pages it left out";
  const auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].attachments.size(), 1u);
  EXPECT_EQ(mails[0].attachments.at("Akte Müller-002.tif"), m_folder.Read("pages/g4.tif"));
  ASSERT_EQ(mails[1].attachments.size(), 1u);
  m_folder.Write("received.tif", mails[1].attachments.at("Akte Müller.tif"));
  EXPECT_EQ(TiffInfoPages(m_folder.Native("received.tif")), 1);
  for (const auto& mail : mails) EXPECT_EQ(mail.raw.find("root:x:0:0"), std::string::npos);

  // When no path in the range decodes, both modes must fail with kFileOperation and add no mail.
  m_paths = {Page("passwd")};
  for (const int combine : {0, 1}) {
    EXPECT_FALSE(Job(combine).Run(result)) << combine;
    EXPECT_EQ(result, CEmailJob::kFileOperation) << combine;
  }
  EXPECT_EQ(m_sink.Mails().size(), 2u);
}

// Every path is empty, so both modes must fail before any sending, and the default program must
// still be set back.
TEST_F(EmailJob, ARangeWithoutAnyFileSendsNothingAndSaysSo) {
  for (CString& path : m_paths) path.Empty();
  for (const int combine : {0, 1}) {
    int result = 0;
    EXPECT_FALSE(Job(combine).Run(result)) << combine;
    EXPECT_EQ(result, CEmailJob::kFileOperation) << combine;
  }
  EXPECT_TRUE(m_sink.Mails().empty());
  EXPECT_EQ(DefaultClient(), u"Other");
}

// With two pages, one mail per image names each file by its image number in three digits. The log
// holds one line for each and no COMBINED markers.
TEST_F(EmailJob, OneMailPerImageCarriesTheFileItselfUnderANumberedName) {
  m_paths.pop_back();
  int result = 99;
  ASSERT_TRUE(Job(0).Run(result));
  auto mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].attachments.at("Akte Müller-001.tif"), m_folder.Read("pages/g4.tif"));
  EXPECT_EQ(mails[1].attachments.at("Akte Müller-002.tif"), m_folder.Read("pages/jpeg.tif"));
  const std::string log = Log();
  EXPECT_EQ(log.find("COMBINED"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);

  // A combined run of one image is a mail of that image, named by its number.
  m_paths = {Page("jpeg.tif"), Page("g4.tif")};
  // As SetRange(1, size) covers all pages, SetRange(2, 1) takes the one image starting at 2. A
  // combined run of it is expected to send g4.tif under "-002".
  Job(1).SetRange(2, 1);
  ASSERT_TRUE(m_job->Run(result));
  mails = m_sink.Mails();
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(mails[2].attachments.at("Akte Müller-002.tif"), m_folder.Read("pages/g4.tif"));
}

// Each case sets up its server and a single To recipient, with Cc and Bcc cleared. Every failure
// must give its code, send nothing to the main sink, leave no page file, set the default back and
// write no log.
TEST_F(EmailJob, AFailedSendingIsReportedLeavesNoPageBehindAndSetsTheProgramBack) {
  struct Case {
    const char* what;
    int combine;
    std::string server;
    const char16_t* to;
    int result;
  };
  // A second sink that drops what it takes in. It lives for the whole loop and serves the one case
  // that uses it.
  SmtpSink dropping(SmtpSink::Mode::Drop);
  // A port nobody listens on, so logon must fail.
  const std::string refused = "smtp://127.0.0.1:" + std::to_string(SmtpSink::UnusedPort());
  const Case cases[] = {
      {"no server, combined", 1, refused, u"a@example.org", CEmailJob::kLogonFailed},
      {"no server, one by one", 0, refused, u"a@example.org", CEmailJob::kLogonFailed},
      {"recipient refused, combined", 1, m_sink.Url(), u"nobody@example.org", CEmailJob::kSendFailed},
      {"recipient refused, one by one", 0, m_sink.Url(), u"nobody@example.org", CEmailJob::kSendFailed},
      {"server drops the message", 1, dropping.Url(), u"a@example.org", CEmailJob::kSendFailed},
      {"no recipient at all", 1, m_sink.Url(), u" ; ", CEmailJob::kSendFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseServer(c.server);
    Job(c.combine).SetTo(c.to);
    m_job->SetCc(u"");
    m_job->SetBcc(u"");
    int result = 0;
    EXPECT_FALSE(m_job->Run(result));
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(m_sink.Mails().empty());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(DefaultClient(), u"Other");
    EXPECT_EQ(Log(), "");
  }
}

// Maps each result code to the text key its caller shows. Success has none, which is compared as
// an empty string. Logoff failure shares the send-failure text, and a cancelled log shares the
// file-operation text.
TEST(EmailJobResult, EachCodeHasTheMessageItsCallerShows) {
  const std::pair<int, const char16_t*> cases[] = {
      {0, nullptr},
      {CEmailJob::kGeneralError, u"MSG_EMAIL_ERR_GENERALEMAILERR"},
      {CEmailJob::kBadRecipient, u"MSG_EMAIL_ERR_RECIPIENT"},
      {CEmailJob::kFileOperation, u"MSG_EMAIL_ERR_FILEOPERATION"},
      {CEmailJob::kLogonFailed, u"MSG_EMAIL_ERR_LOGONFAILED"},
      {CEmailJob::kSendFailed, u"MSG_EMAIL_ERR_SENDFAILED"},
      {CEmailJob::kLogoffFailed, u"MSG_EMAIL_ERR_SENDFAILED"},
      {CEmailJob::kLogCancelled, u"MSG_EMAIL_ERR_FILEOPERATION"},
  };
  for (const auto& [code, key] : cases)
    EXPECT_EQ(CString(CEmailJob::GetErrorKey(code) ? CEmailJob::GetErrorKey(code) : u""), CString(key ? key : u""))
        << code;
}

// An unregistered program gives kGeneralError, one box with the key and the name, no mail, and the
// default unchanged. A count of 0 afterwards also gives kGeneralError, but without any box.
TEST_F(EmailJob, AProgramThatIsNotRegisteredSendsNothing) {
  Job(1).SetMailClient(u"Nonesuch");
  int result = 0;
  EXPECT_FALSE(m_job->Run(result));
  EXPECT_EQ(result, CEmailJob::kGeneralError);
  EXPECT_EQ(m_ui.boxes, (std::vector<std::string> {"MSG_DLG_EML_EMAILCLIENT_UNAVAILABLE Nonesuch"}));
  EXPECT_TRUE(m_sink.Mails().empty());
  EXPECT_EQ(DefaultClient(), u"Other");

  Job(1).SetRange(1, 0);
  m_ui.boxes.clear();
  EXPECT_FALSE(m_job->Run(result));
  EXPECT_EQ(result, CEmailJob::kGeneralError);
  EXPECT_TRUE(m_ui.boxes.empty());
}

// The log's folder does not exist, so the job asks. "No" gives kLogCancelled and no mail; "yes"
// sends without the log and succeeds.
TEST_F(EmailJob, ALogThatCannotBeOpenedAsksWhetherToSendWithoutIt) {
  for (const bool yes : {false, true}) {
    m_ui.yes = yes;
    m_ui.boxes.clear();
    Job(1).SetLog(1, m_folder.Wide("missing/20260101.log"));
    int result = 0;
    EXPECT_EQ(bool(m_job->Run(result)), yes);
    EXPECT_EQ(result, yes ? 0 : CEmailJob::kLogCancelled);
    const std::string question = std::string("MSG_EMAIL_ERR_LOGFILEPATH ") + (yes ? "yes" : "no");
    EXPECT_EQ(m_ui.boxes, (std::vector<std::string> {question}));
    EXPECT_EQ(m_sink.Mails().size(), yes ? 1u : 0u);
    EXPECT_EQ(DefaultClient(), u"Other");
  }
}

// For this program the combined file stays in its mail folder after the run. That folder is the
// only thing left in "tmp", and its mark stays locked until the process ends.
TEST_F(EmailJob, TheWebMailProgramKeepsTheCombinedFile) {
  UseServer(m_sink.Url(), "Hotmail");
  Job(1).SetMailClient(u"HOTMAIL");
  int result = 0;
  ASSERT_TRUE(m_job->Run(result));
  const auto left = Leftovers();
  ASSERT_EQ(left.size(), 1u);
  // Beside it the folder's mark, locked while this viewer runs, so that no other start removes it.
  EXPECT_EQ(m_folder.Names("tmp/" + *left.begin()), (std::set<std::string> {".in-use", "Akte Müller.tif"}));
}

// A disk that fills up at any write of the job (the registry's file as the mail program is
// switched, the combined pages, the log): the job never reads as sent unless the mail went out
// and never as failed when it did, leaves no page file, sets the program back and keeps the log
// to whole lines.
TEST_F(EmailJob, ADiskThatFillsUpAtAnyWriteNeverTurnsTheOutcomeAround) {
  // A log longer than the combined file, so that the disk also fills up inside its new lines.
  std::string earlier;
  while (earlier.size() < 80 * 1024) earlier += "(2025/12/31 - 10:00):\t/pages/earlier.tif\t1234\t2025/12/31 - 09:59\t\r\n";
  // The limits step by 2048 bytes up to the length of the earlier log, about forty of them. Then
  // they step by 16 bytes through the 400 bytes beyond it, where the new log lines are written.
  std::vector<rlim_t> limits;
  for (rlim_t limit = 0; limit < earlier.size(); limit += 2048) limits.push_back(limit);
  for (rlim_t limit = earlier.size(); limit < earlier.size() + 400; limit += 16) limits.push_back(limit);
  int sent = 0, failed = 0;
  for (const rlim_t limit : limits) {
    SCOPED_TRACE(limit);
    // The log is written anew before each run, so each limit starts from the same file.
    m_folder.Write("log/20260101.log", earlier);
    const size_t before = m_sink.Mails().size();
    int result = 99;
    BOOL ok = FALSE;
    {
      // The limit holds only inside this scope, around Run. The checks below run without it.
      FileSizeLimit full(limit);
      ok = Job(1).Run(result);
    }
    // Whether a mail arrived is told by the sink's count before and after. The job's answer and
    // its code must agree with it either way.
    const bool arrived = m_sink.Mails().size() == before + 1;
    EXPECT_EQ(bool(ok), arrived);
    EXPECT_EQ(result == CEmailJob::kSuccess, arrived);
    (arrived ? sent : failed)++;
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(DefaultClient(), u"Other");
    const std::string log = Log();
    EXPECT_EQ(log.substr(0, earlier.size()), earlier);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n") << "no line cut short";
  }
  // Both outcomes must occur several times, so the limits really do reach into the job's writes
  // and also let the mail go out.
  EXPECT_GT(failed, 3);
  EXPECT_GT(sent, 10);
}

}  // namespace
