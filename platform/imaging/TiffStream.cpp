/*
 * ByteSource reads a file's bytes, either from the caller's memory or with pread from a
 * descriptor, never past a size taken once when it is made. TiffStream gives libtiff the callbacks
 * for one handle: reads go through its ByteSource, or back out of its own written buffer, and
 * writes grow that buffer, all at one shared position that Seek sets. Open must be called before
 * libtiff touches the stream, and Close hands the handle back. Errors and warnings go to flags
 * that callers read afterwards and clear with ForgetErrors.
 */
#include "platform/imaging/TiffStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace imaging {

ByteSource::ByteSource(int fd) {
  struct stat facts {};
  // A refused descriptor leaves m_fd at -1 and the size at 0, so every later read answers 0 bytes.
  if (fd < 0 || ::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size <= 0) return;
  m_fd = fd;
  m_size = static_cast<unsigned long long>(facts.st_size);
}

SIZE_T ByteSource::ReadAt(unsigned long long offset, void* out, SIZE_T length) const {
  if (offset >= m_size) return 0;
  // Reads stop at the size taken at construction: with a size of 100, offset 90 and length 20 copy
  // 10 bytes.
  length = static_cast<SIZE_T>(std::min<unsigned long long>(length, m_size - offset));
  if (m_data) {
    std::memcpy(out, m_data + offset, length);
    return length;
  }
  SIZE_T done = 0;
  while (done < length) {
    const ssize_t n = ::pread(m_fd, static_cast<BYTE*>(out) + done, length - done, static_cast<off_t>(offset + done));
    // An interrupted call is retried; a return of 0, as for a file shortened since its size was
    // taken, ends the loop with a short count.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<SIZE_T>(n);
  }
  return done;
}

bool ByteSource::View(unsigned long long offset, SIZE_T length, std::vector<BYTE>& buffer, const BYTE*& bytes) const {
  bytes = nullptr;
  // Comparing with m_size - offset keeps offset + length from overflowing; a zero length at the
  // very end succeeds.
  if (offset > m_size || length > m_size - offset) return false;
  if (m_data) {
    bytes = m_data + offset;
    return true;
  }
  // For a file, the view points into `buffer` and stays valid only until the buffer is next
  // resized.
  buffer.resize(length);
  if (ReadAt(offset, buffer.data(), length) != length) return false;
  bytes = buffer.data();
  return true;
}

namespace {
// No single allocation of libtiff's may exceed this (hostile files announce huge strips).
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;
}  // namespace

TIFF* TiffStream::Open() {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffStream::OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffStream::OnWarning, this);
  // The options are freed whether or not the open succeeded, and m_tiff is null when it failed.
  m_tiff = TIFFClientOpenExt("memory", m_writing ? "w" : "r", this, &TiffStream::Read, &TiffStream::Write,
                             &TiffStream::Seek, &TiffStream::CloseProc, &TiffStream::Size, &TiffStream::Map,
                             &TiffStream::Unmap, options);
  TIFFOpenOptionsFree(options);
  return m_tiff;
}

void TiffStream::Close() {
  if (m_tiff) TIFFClose(m_tiff);
  m_tiff = nullptr;
}

tmsize_t TiffStream::Read(thandle_t self, void* buffer, tmsize_t size) {
  auto* s = static_cast<TiffStream*>(self);
  if (size <= 0) return 0;
  SIZE_T count = 0;
  if (s->m_writing) {
    // A stream being written is also read back through its own buffer; a position past the written
    // end reads nothing.
    if (s->m_position >= s->m_written.size()) return 0;
    count = std::min<SIZE_T>(static_cast<SIZE_T>(size), s->m_written.size() - s->m_position);
    std::memcpy(buffer, s->m_written.data() + s->m_position, count);
  } else {
    count = s->m_source.ReadAt(s->m_position, buffer, static_cast<SIZE_T>(size));
  }
  s->m_position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t TiffStream::Write(thandle_t self, void* buffer, tmsize_t size) {
  auto* s = static_cast<TiffStream*>(self);
  if (!s->m_writing || size < 0) return -1;
  const SIZE_T end = s->m_position + static_cast<SIZE_T>(size);
  // A seek past the end followed by a write leaves a gap that resize fills with zeros.
  if (end > s->m_written.size()) s->m_written.resize(end);
  std::memcpy(s->m_written.data() + s->m_position, buffer, static_cast<SIZE_T>(size));
  s->m_position = end;
  return size;
}

toff_t TiffStream::Seek(thandle_t self, toff_t offset, int whence) {
  auto* s = static_cast<TiffStream*>(self);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = s->m_position;
  if (whence == SEEK_END) base = Size(self);
  // The position is not checked against the size: reads past the end answer 0 bytes.
  s->m_position = base + offset;
  return s->m_position;
}

toff_t TiffStream::Size(thandle_t self) {
  auto* s = static_cast<TiffStream*>(self);
  return s->m_writing ? s->m_written.size() : s->m_source.Size();
}

int TiffStream::Map(thandle_t self, void** base, toff_t* size) {
  auto* s = static_cast<TiffStream*>(self);
  // A file is read as far as libtiff asks, never mapped: a mapped file that somebody shortens
  // ends the process at the first touch past its new end.
  if (s->m_writing || !s->m_source.Memory()) return 0;
  *base = const_cast<BYTE*>(s->m_source.Memory());
  *size = s->m_source.Size();
  return 1;
}

int TiffStream::OnError(TIFF*, void* self, const char*, const char*, va_list) {
  // The message itself is dropped; only the failed flag remains.
  static_cast<TiffStream*>(self)->m_failed = true;
  return 1;
}

int TiffStream::OnWarning(TIFF*, void* self, const char* module, const char* format, va_list arguments) {
  auto* stream = static_cast<TiffStream*>(self);
  char text[256];
  // Messages longer than the buffer are cut to 255 characters before they are parsed.
  std::vsnprintf(text, sizeof text, format, arguments);
  // "Line length mismatch at line N of strip S (got G, expected E)", from a decoder of rows coded
  // each on its own (two-dimensional rows follow the page's width and cannot be padded).
  const bool oneDimensional = module && (std::strcmp(module, "Fax3Decode1D") == 0 || std::strcmp(module, "Fax3DecodeRLE") == 0);
  const char* counts = oneDimensional && std::strstr(text, "Line length mismatch") ? std::strstr(text, "(got ") : nullptr;
  unsigned got = 0, expected = 0;
  const char* early = module && std::strncmp(module, "Fax3Decode", 10) == 0 && std::strstr(text, "Premature EOL") ? std::strstr(text, "(got ") : nullptr;
  // Of "(got 1800, expected 1728)" only a larger count is a long line; a premature EOL with got 0
  // marks an empty line, and every other warning sets m_warned.
  if (counts && std::sscanf(counts, "(got %u, expected %u)", &got, &expected) == 2 && got > expected) {
    ++stream->m_longLines;
  } else if (early && std::sscanf(early, "(got %u, expected %u)", &got, &expected) == 2 && got == 0) {
    stream->m_emptyLine = true;
  } else {
    stream->m_warned = true;
  }
  return 1;
}

}  // namespace imaging
