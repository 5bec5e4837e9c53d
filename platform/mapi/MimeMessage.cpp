/*
 * Builds a complete MIME mail in memory from a MailContent and supplies the address and header
 * helpers the transports share. BuildMessage reads every attachment first, so a missing or
 * unreadable file fails before any text is made. It then writes the headers and a base64 UTF-8
 * text part, and, when there are files, a multipart/mixed body with one base64 part per file.
 * Header texts pass through OneLine and are then written as they stand or as folded encoded words.
 * Bcc never reaches the headers; EnvelopeRecipients gives it to the transport.
 */
#include "platform/mapi/MimeMessage.h"

#include "platform/core/paths.h"
#include "platform/mapi/MailAddressCheck.h"
#include "platform/mapi/mapi.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qvmapi {
namespace {

// The standard base64 alphabet: the digit at index i stands for the 6-bit value i.
constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsPrintableAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// The characters a name may hold without quotes; FormatAddress adds the blank itself.
bool IsAtext(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Controls (line breaks included) become blanks: a header holds one line of text.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Whether the text can stand in a header as written, at most `most` bytes long: printable ASCII
// that does not look like an encoded word. Anything else goes in encoded words, which fold, so
// that no header line grows past what mail allows.
bool FitsAsWritten(std::string_view text, size_t most) {
  return IsPrintableAscii(text) && text.size() <= most && text.find("=?") == std::string_view::npos;
}

// Encoded words of at most 39 bytes of text each (64 characters a word, so that a header's name
// fits before the first), cut between characters.
std::string EncodedWords(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    size_t cut = std::min<size_t>(39, utf8.size());
    while (cut < utf8.size() && cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    // Only a run made wholly of continuation bytes backs up to zero; cutting at 39 anyway keeps
    // the loop advancing.
    if (cut == 0) cut = std::min<size_t>(39, utf8.size());
    if (!out.empty()) out += "\r\n ";
    // 10 bytes of prefix, 52 base64 digits for 39 bytes, and the 2-byte end make the 64
    // characters.
    out += "=?UTF-8?B?" + Base64(utf8.substr(0, cut), false) + "?=";
    utf8.remove_prefix(cut);
  }
  return out;
}

// Escapes quotes and backslashes inside a quoted string, e.g. a"b becomes "a\"b".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string BaseName(std::string_view path) {
  // Both separators count, so a Windows-style path also gives its last part.
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ShownName(const MailAttachment& attachment) {
  // The name is trimmed and flattened to one line; when nothing is left it becomes "attachment".
  std::string name = OneLine(Trim(BaseName(attachment.fileName.empty() ? attachment.path : attachment.fileName)));
  return name.empty() ? "attachment" : name;
}

std::string ContentType(std::string_view name) {
  // The type follows the lower-cased text after the last dot; a name without a dot or with an
  // unknown extension gives application/octet-stream.
  const size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "pdf") return "application/pdf";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

// The file name parameter on lines of its own: quoted when short plain ASCII, else percent-encoded
// UTF-8 in numbered pieces of at most 60 characters (RFC 2231).
std::string FileNameParameter(const std::string& name) {
  if (IsPrintableAscii(name) && name.size() <= 60) return " filename=" + Quoted(name);
  // The first piece starts with the charset and an empty language; each piece, this prefix
  // included, stays within 60 characters.
  std::vector<std::string> pieces { "UTF-8''" };
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Holds the byte as a one-character string unless it must be percent-encoded; "%XX" fills
    // three characters plus the terminator, exactly the array.
    char encoded[4] = {c, 0};
    if (!std::isalnum(byte) && std::string_view("!#$&+-.^_`|~").find(c) == std::string_view::npos)
      std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
    // A %XX triple is never split: 25 non-ASCII bytes give a piece of 7 + 17 × 3 = 58 characters
    // and one of 24.
    if (pieces.back().size() + std::strlen(encoded) > 60) pieces.emplace_back();
    pieces.back() += encoded;
  }
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i)
    out += (i ? ";\r\n" : "") + std::string(" filename*") + std::to_string(i) + "*=" + pieces[i];
  return out;
}

// Every line end, lone CR and lone LF included, as CR LF.
std::string CanonicalLines(std::string_view text) {
  std::string out;
  // The reserve allows for some LF becoming CR LF.
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      // A CR LF pair is consumed as one line end, so it is not doubled.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string AddressList(const std::vector<MailAddress>& list) {
  std::string out;
  for (const MailAddress& address : list) {
    // Each address after the first goes on a folded continuation line, so a long list never makes
    // one long header line.
    if (!out.empty()) out += ",\r\n ";
    out += FormatAddress(address);
  }
  return out;
}

std::string DateHeader() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc {};
  // UTC with a fixed +0000 zone; the day and month names come from the tables, so the header does
  // not change with the locale.
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string RandomHex(int digits) {
  // One generator per thread, seeded once from std::random_device; each hex digit takes the low
  // four bits of one draw.
  static thread_local std::mt19937_64 generator { std::random_device {}() };
  std::string out;
  while (static_cast<int>(out.size()) < digits) out += "0123456789abcdef"[generator() & 15];
  return out;
}

std::string HostName() {
  char name[256] = {};
  // A length one short of the zeroed array keeps a terminator if the name is cut; an error or
  // empty name gives localhost.
  if (gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
  return name;
}

ULONG ReadAttachment(const std::string& path, std::string& bytes) {
  const std::string native = ResolveNativePath(path);
  struct stat st {};
  // A path that does not exist is NOT_FOUND; any other stat failure, a file that is not regular (a
  // folder or device), or a failed read is OPEN_FAILURE.
  if (::stat(native.c_str(), &st) != 0)
    return errno == ENOENT ? MAPI_E_ATTACHMENT_NOT_FOUND : MAPI_E_ATTACHMENT_OPEN_FAILURE;
  if (!S_ISREG(st.st_mode)) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  std::ifstream in(native, std::ios::binary);
  if (!in) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad() ? MAPI_E_ATTACHMENT_OPEN_FAILURE : SUCCESS_SUCCESS;
}

}  // namespace

std::string Base64(std::string_view bytes, bool breakLines) {
  std::string out;
  // 4 digits per started 3-byte group, plus a CR LF per 57 input bytes (one 76-digit line) and one
  // for the last line.
  out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / 57 * 2 + 2);
  int onLine = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Digits[(group >> 18) & 63];
    out += kBase64Digits[(group >> 12) & 63];
    // A short last group pads with '=': 1 byte gives two digits and "==", 2 bytes three digits and
    // "=".
    out += n > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    out += n > 2 ? kBase64Digits[group & 63] : '=';
    // Lines break after 19 groups; 100 bytes give 136 digits: one 76-digit line, then a last line
    // of 60 digits that gets its own CR LF below.
    if (breakLines && (onLine += 4) == 76) {
      out += "\r\n";
      onLine = 0;
    }
  }
  if (breakLines && onLine) out += "\r\n";
  return out;
}

bool ParseAddress(std::string_view text, MailAddress& out) {
  text = Trim(text);
  MailAddress parsed;
  // The first '<' outside the quotes of a name opens the address, whose '>' must end the text:
  // of a text with two addresses in brackets, or more after the one, neither is taken, so that
  // the address a mail goes to is never one that the rest of the text hides.
  size_t open = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < text.size() && open == std::string_view::npos; ++i) {
    // Inside quotes a backslash skips the next character, so an escaped quote does not end the
    // name.
    if (quoted && text[i] == '\\') ++i;
    else if (text[i] == '"') quoted = !quoted;
    else if (!quoted && (text[i] == '<' || text[i] == '>')) open = i;
  }
  if (open != std::string_view::npos) {
    // A '>' found first fails here. The address runs from '<' to the last character, so "<a@b>
    // <c@d>" yields "a@b> <c@d", which IsMailAddress refuses.
    if (text[open] != '<' || text.back() != '>') return false;
    parsed.address = std::string(Trim(text.substr(open + 1, text.size() - open - 2)));
    std::string_view name = Trim(text.substr(0, open));
    // A quoted name loses its quotes and backslash escapes; an unquoted one is kept as written.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
      for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) ++i;
        parsed.name += name[i];
      }
    } else {
      parsed.name = std::string(name);
    }
  } else {
    // Without brackets the whole trimmed text is the address.
    parsed.address = std::string(text);
  }
  // Whatever the form, the address must pass IsMailAddress; `out` changes only on success.
  if (!IsMailAddress(parsed.address)) return false;
  out = std::move(parsed);
  return true;
}

std::vector<std::string> EnvelopeRecipients(const MailContent& content) {
  std::vector<std::string> out;
  // To, then Cc, then Bcc, duplicates kept, bare addresses only.
  for (const auto* list : {&content.to, &content.cc, &content.bcc})
    for (const MailAddress& address : *list) out.push_back(address.address);
  return out;
}

std::string EncodeHeaderText(std::string_view utf8) {
  const std::string line = OneLine(utf8);
  // 900 bytes plus "Subject: " stay under mail's 998-character line limit; longer or non-ASCII
  // text becomes encoded words.
  return FitsAsWritten(line, 900) ? line : EncodedWords(line);
}

std::string FormatAddress(const MailAddress& address) {
  const std::string name = OneLine(Trim(address.name));
  // No name, or a name equal to the address, gives the bare address.
  if (name.empty() || name == address.address) return address.address;
  std::string phrase;
  // A name leaves room on its line for the address beside it.
  if (!FitsAsWritten(name, 300)) {
    phrase = EncodedWords(name);
  } else {
    bool plain = true;
    // Names of atext and blanks stand bare; other printable ASCII is quoted, so Smith, Ann becomes
    // "Smith, Ann" <a@b>.
    for (const char c : name) plain = plain && (IsAtext(c) || c == ' ');
    phrase = plain ? name : Quoted(name);
  }
  return phrase + " <" + address.address + ">";
}

std::string PlainAddress(const MailAddress& address) {
  const std::string name = OneLine(Trim(address.name));
  if (name.empty() || name == address.address) return address.address;
  // The desktop's programs put the name into command lines and quoted arguments of their own.
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80 &&
        std::string_view(" .-_").find(c) == std::string_view::npos)
      return address.address;
  return name + " <" + address.address + ">";
}

ULONG BuildMessage(const MailContent& content, std::string& out) {
  // Every attachment is read before any header, so the first failing file's code is answered and
  // nothing is built.
  std::vector<std::string> files(content.attachments.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (const ULONG result = ReadAttachment(content.attachments[i].path, files[i]); result != SUCCESS_SUCCESS)
      return result;

  std::string message = "From: " + FormatAddress(content.from) + "\r\n";
  // With Cc but no To, no To header is written; with neither, the undisclosed-recipients group
  // stands in for To.
  if (!content.to.empty())
    message += "To: " + AddressList(content.to) + "\r\n";
  else if (content.cc.empty())
    message += "To: undisclosed-recipients:;\r\n";
  if (!content.cc.empty()) message += "Cc: " + AddressList(content.cc) + "\r\n";
  message += "Subject: " + EncodeHeaderText(content.subject) + "\r\n";
  message += "Date: " + DateHeader() + "\r\n";
  message += "Message-ID: <" + RandomHex(24) + "@" + HostName() + ">\r\n";
  message += "MIME-Version: 1.0\r\n";

  // The body is always base64 of CR LF text, so its lines are ASCII and at most 76 characters
  // whatever it holds.
  const std::string text = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           Base64(CanonicalLines(content.body), true);
  if (files.empty()) {
    out = message + text;
    return SUCCESS_SUCCESS;
  }
  // Every part is base64, whose digits never hold "=_": the boundary cannot occur inside a part.
  const std::string boundary = "=_" + RandomHex(32);
  message += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  // A preamble before the first boundary, which MIME readers skip.
  message += "This is a message in several parts.\r\n";
  message += "--" + boundary + "\r\n" + text;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string name = ShownName(content.attachments[i]);
    message += "--" + boundary + "\r\n";
    message += "Content-Type: " + ContentType(name) + "\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "Content-Disposition: attachment;\r\n" + FileNameParameter(name) + "\r\n\r\n";
    message += Base64(files[i], true);
    // Each file's raw bytes are released once encoded, so not every raw copy is held beside its
    // base64.
    files[i].clear();
  }
  // The boundary followed by "--" closes the multipart body.
  message += "--" + boundary + "--\r\n";
  out = std::move(message);
  return SUCCESS_SUCCESS;
}

}  // namespace qvmapi
