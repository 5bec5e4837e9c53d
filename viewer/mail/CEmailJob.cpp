// The run of an e-mail job: the mail program switched, recipients and texts into the message,
// the log opened, then on the worker the pages combined or taken one by one and sent, each mail
// in its own logon; afterwards the previous mail program set back.
#include "viewer/mail/CEmailJob.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/CQVTiffFile.h"
#include "platform/core/CException.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"
#include "platform/imaging/File.h"
#include "viewer/mail/CEmailLog.h"
#include "viewer/mail/CSimpleMapiSession.h"
#include "viewer/mail/MailClients.h"
#include "viewer/mail/MailFolder.h"
#include "viewer/model/CIBSImage.h"
#include "viewer/model/CMainSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <exception>
#include <string>

namespace {

// The attachment's file name: no folder can be named through it.
CString SafeFileName(CString name) {
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] == u'/' || name[i] == u'\\' || name[i] < 0x20) name.SetAt(i, u'-');
  return name.Trim().IsEmpty() || name == u"." || name == u".." ? CString(u"attachment") : name;
}

enum class Copied { written, tooLong, failed };

// The bytes of the plain file open at `in`, from its start, as the new file `name` of the open
// folder, readable by its owner only; a file that turns out longer than `most` bytes is not
// copied (tooLong).
Copied CopyInto(int in, int folder, const std::string& name, unsigned long long most) {
  beneath::Replacement copy(folder, name, 0600);
  if (copy.Get() < 0) return Copied::failed;
  char buffer[1 << 16];
  unsigned long long total = 0;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(in, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Copied::failed;
    if (n == 0) break;
    total += static_cast<unsigned long long>(n);
    if (total > most) return Copied::tooLong;
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::write(copy.Get(), buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return Copied::failed;
      done += written;
    }
    at += n;
  }
  return copy.Commit() ? Copied::written : Copied::failed;
}

// Only an image goes out: a file that does not decode as one (any file a path could name) is never
// attached, and a page too large to decode is not decoded to find out. refusalNone for a page.
CIBSImage::Refusal CheckPage(const CString& path) {
  int width = 0, height = 0, bitsPerPixel = 0;
  if (!CQVBDEImageFormat::LoadImageInfo(path, width, height, bitsPerPixel)) return CIBSImage::refusalUnreadable;
  if (static_cast<long long>(width) * height > CIBSImage::kMostPixels) return CIBSImage::refusalTooLarge;
  CQVBitmapHandle page;
  return CQVBDEImageFormat::LoadImage(path, page, 1) && page.SetPerspective(0) && page.GetWidth() > 0 &&
                 page.GetHeight() > 0
             ? CIBSImage::refusalNone
             : CIBSImage::refusalUnreadable;
}

// Writes the decoded page anew as the one-page TIFF file `name` of the open folder, readable by its
// owner only, without loss: Group 4 for black and white, LZW for grey and colour.
bool WritePage(CQVBitmapHandle& page, int folder, const std::string& name) {
  beneath::Replacement file(folder, name, 0600);
  if (file.Get() < 0) return false;
  constexpr DWORD kGroup4 = 4, kLzw = 5;
  CQVTiffFile tiff;
  tiff.SetFileForOperation(file.Get());
  const BOOL written = tiff.EncodeTif(0, page, nullptr, nullptr, page.GetBitsPerPixel() == 1 ? kGroup4 : kLzw);
  tiff.SetFileForOperation(-1);
  return written && file.Commit();
}

// Copies the page, opened once as the viewer opens pages, into the private folder as
// "<number>.tif", and checks the copy: `why` is refusalNone, with the copy's path, for a page that
// may go out. A page file goes out as it is when it is no longer than what its page can need (see
// imaging::MostUsefulBytes); a longer one (a good page with gigabytes after it) goes out as its page
// decoded and written anew, so that no more of it is copied than is shown. FALSE when the copy
// could not be written (a full disk), which fails the job.
BOOL CopyPage(const CIBSImage& page, int number, int folder, const std::string& folderPath, CString& copy,
              CIBSImage::Refusal& why) {
  const beneath::Descriptor file = page.Open(&why);
  if (!file) return TRUE;
  const std::string name = std::to_string(number) + ".tif";
  imaging::FileInfo info;
  struct stat facts {};
  const unsigned long long most = imaging::GetOpenFileInfo(file.Get(), info) ? imaging::MostUsefulBytes(info) : 0;
  Copied copied = Copied::tooLong;
  if (most > 0 && ::fstat(file.Get(), &facts) == 0 && static_cast<unsigned long long>(facts.st_size) <= most)
    copied = CopyInto(file.Get(), folder, name, most);
  if (copied == Copied::failed) return FALSE;
  copy = PathFromNative(folderPath + "/" + name);
  if (copied == Copied::written) {
    why = CheckPage(copy);
    return TRUE;
  }
  CQVBitmapHandle decoded;
  if (!CIBSImage::LoadOpenedImage(file.Get(), decoded, &why) || !decoded.SetPerspective(0) || decoded.GetWidth() < 1 ||
      decoded.GetHeight() < 1) {
    if (why == CIBSImage::refusalNone) why = CIBSImage::refusalUnreadable;
    copy.Empty();
    return TRUE;
  }
  if (!WritePage(decoded, folder, name)) return FALSE;
  why = CheckPage(copy);
  return TRUE;
}

}  // namespace

void CEmailJob::SetOptions(const EmailSetting& options) {
  SetMailClient(options.strMailClient);
  SetSubject(options.strMailTitle);
  SetTo(options.strMailTo);
  SetCc(options.strMailCc);
  SetBcc(options.strMailBcc);
  SetAttachName(options.strAttachName);
  SetBody(options.strMailBody);
  SetCombineTiff(options.nCombineTIFF);
}

BOOL CEmailJob::CheckMailClient(const CString& name) {
  CString current;
  if (ReadDefaultMailClient(current)) {
    m_strPreviousMailClient = current;
    m_bPreviousKnown = TRUE;
    if (!name.IsEmpty() && current.Compare(name) == 0) return TRUE;
  }
  CString registered;
  if (name.IsEmpty() || !FindMailClient(name, registered)) {
    m_ui.ErrorMsg(u"MSG_DLG_EML_EMAILCLIENT_UNAVAILABLE", name);
    return FALSE;
  }
  if (!WriteDefaultMailClient(registered)) {
    m_ui.ErrorMsg(u"MSG_DLG_EML_EMAILCLIENT_SETERROR", name);
    return FALSE;
  }
  return TRUE;
}

BOOL CEmailJob::SetDefaultMailClient() {
  if (!m_bPreviousKnown) return TRUE;
  const BOOL written = WriteDefaultMailClient(m_strPreviousMailClient);
  CString readBack;
  if (!written && (!ReadDefaultMailClient(readBack) || readBack.Compare(m_strPreviousMailClient) != 0)) {
    m_ui.ErrorMsg(u"MSG_DLG_EML_EMAILCLIENT_SETERROR", m_strPreviousMailClient);
    return FALSE;
  }
  return TRUE;
}

BOOL CEmailJob::IsHotmail() const { return m_strMailClient.CompareNoCase(u"Hotmail") == 0; }

BOOL CEmailJob::Run(int& result) {
  result = kSuccess;
  if (m_nImageCount <= 0 || m_nFirstImage < 1 || !m_pfnGetImage || !CheckMailClient(m_strMailClient)) {
    result = kGeneralError;
    return FALSE;
  }
  m_message = {};
  AddRecipientList(m_message, m_strTo, 0);
  AddRecipientList(m_message, m_strCc, 1);
  AddRecipientList(m_message, m_strBcc, 2);
  m_message.strBody = m_strBody;
  m_message.strSubject = m_strSubject;

  // Index values fill the recipient formulas: what they make of them must be addresses before
  // anything goes out.
  int code = AreRecipientsUsable(m_message) ? kSuccess : kBadRecipient;
  CEmailLog log;
  if (code == kSuccess && m_nSaveLog && !log.Open(m_strLogPath) && !m_ui.YesNoMsg(u"MSG_EMAIL_ERR_LOGFILEPATH"))
    code = kLogCancelled;

  const BOOL combined = m_nCombineTiff && m_nImageCount > 1;
  // The pages go out as copies in a folder of the user's own, made from the one opening of each
  // page that was checked: the mail provider reads its attachments by name, and a name in a
  // published folder may be swapped for a link at any moment. The folder goes with the job, but
  // for that one web mail program that reads the files after the send has returned.
  CMailFolder copies;
  if (code == kSuccess && !copies.Make()) code = kGeneralError;
  if (IsHotmail() && !combined) copies.Keep();

  Images images;
  m_leftOut.RemoveAll();
  for (int i = 0; code == kSuccess && i < m_nImageCount && m_nFirstImage <= INT_MAX - i; ++i) {
    const int number = m_nFirstImage + i;
    CIBSImage page;
    CString copy;
    CIBSImage::Refusal why = CIBSImage::refusalNone;
    if (!m_pfnGetImage(m_pPathContext, number, page) || page.GetPath().IsEmpty()) {
      m_leftOut.Add(number, m_pfnDescribeImage, m_pPathContext);
    } else if (!CopyPage(page, number, copies.Get(), copies.Path(), copy, why)) {
      code = kFileOperation;
    } else if (why != CIBSImage::refusalNone) {
      m_leftOut.Add(number, page.GetPath(), why);
    } else {
      images.push_back({ number, page.GetPath(), copy });
    }
  }
  // Said before the sending, while the user can still drop the mail in the compose window.
  if (code == kSuccess && !m_leftOut.IsEmpty()) m_ui.InfoText(m_leftOut.Message(u"MSG_EMAIL_PAGESLEFTOUT"));
  // Not one image of the range has a page: nothing could be sent, which is no success.
  if (code == kSuccess && images.empty()) code = kFileOperation;

  if (code == kSuccess) {
    // A page file that cannot be written (a full disk) may throw; the job then fails.
    try {
      m_ui.RunWithProgress(static_cast<int>(images.size()), [&](const CEmailJobUI::Step& step) {
        code = combined ? SendCombined(images, log, step) : SendEach(images, log, step);
      });
    } catch (CException* e) {
      e->Delete();
      code = kFileOperation;
    } catch (const std::exception&) {
      code = kGeneralError;
    }
  }
  log.Close();
  // A failure to set the previous program back is shown on its own: mail that went out stays sent.
  SetDefaultMailClient();
  result = code;
  return code == kSuccess;
}

int CEmailJob::SendOne(CSimpleMapiSession& session) {
  if (!session.Logon(m_strProfile, m_strPassword, m_pParent, FALSE)) return kLogonFailed;
  if (!session.SendMail(m_message, TRUE, TRUE, m_pParent)) {
    session.Logoff();
    return kSendFailed;
  }
  return session.Logoff() ? kSuccess : kLogoffFailed;
}

int CEmailJob::SendEach(const Images& images, CEmailLog& log, const CEmailJobUI::Step& step) {
  CSimpleMapiSession session(m_strProvider);
  for (const Image& image : images) {
    m_message.attachments.clear();
    CString shown;
    shown.Format(u"%s-%03d%s", SafeFileName(m_strAttachName).GetString(), image.number, u".tif");
    AddAttachment(m_message, image.copy, shown);
    if (const int code = SendOne(session); code != kSuccess) return code;
    log.WriteSource(image.source);
    step();
  }
  return kSuccess;
}

int CEmailJob::SendCombined(const Images& images, CEmailLog& log, const CEmailJobUI::Step& step) {
  // A folder of the user's own: nobody else can put a file or a link where the pages go. Gone also
  // when writing the pages throws. That one web mail program reads the file after the send has
  // returned.
  CMailFolder folder;
  if (!folder.Make()) return kGeneralError;
  if (IsHotmail()) folder.Keep();
  const CString name = SafeFileName(m_strAttachName) + u".tif";
  const CString target = PathFromNative(folder.Path()) + u"/" + name;

  int code = BuildCombined(images, target, step);
  if (code == kSuccess) {
    m_message.attachments.clear();
    AddAttachment(m_message, target, name);
    CSimpleMapiSession session(m_strProvider);
    code = SendOne(session);
  }
  if (code == kSuccess && log.IsOpen()) {
    log.WriteText(u"COMBINED TIFF BEGIN:\r\n");
    for (const Image& image : images) log.WriteSource(image.source);
    log.WriteText(u"COMBINED TIFF END\r\n");
  }
  return code;
}
