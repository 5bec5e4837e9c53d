#pragma once
#pragma GCC visibility push(default)
// A libtiff handle (not for callers) for reading a file's bytes, in memory or in an open file, or
// for writing into a growing buffer. libtiff's messages go to the stream, not to the console: an
// error marks the stream as failed, a warning is only noted (the fax codecs warn of damaged lines
// they step over). One-dimensional fax lines longer than the page are counted apart: some writers
// pad every row to the width of a fax machine's line, which libtiff cuts to the page without loss.

#include "platform/core/wintypes.h"

#include <tiffio.h>

#include <vector>

namespace imaging {

// The bytes of a file to read: the caller's bytes in memory (which must outlive the source), or a
// plain file open at a descriptor, read at positions (pread) as far as a reader asks, never
// mapped and never whole. A file's size is taken once, when the source is made: a reader reaches
// no further, and a file shortened meanwhile reads short, which the decoders take as damage.
class ByteSource {
public:
  ByteSource(const BYTE* data, SIZE_T size) : m_data(data), m_size(data ? size : 0) {}
  // The plain file open at `fd`, which the caller keeps open while the source is used; a
  // descriptor of anything else gives no bytes.
  explicit ByteSource(int fd);

  unsigned long long Size() const { return m_size; }
  // The bytes themselves for a source in memory; null for a file.
  const BYTE* Memory() const { return m_data; }
  // Copies up to `length` bytes from `offset`; answers how many were there.
  SIZE_T ReadAt(unsigned long long offset, void* out, SIZE_T length) const;
  // The bytes from `offset` to `offset + length`, all of them or false: in place for a source in
  // memory, else read into `buffer`.
  bool View(unsigned long long offset, SIZE_T length, std::vector<BYTE>& buffer, const BYTE*& bytes) const;

private:
  const BYTE* m_data{nullptr};
  int m_fd{-1};
  unsigned long long m_size{0};
};

class TiffStream {
public:
  // For reading; the source (and its bytes) must outlive the stream.
  explicit TiffStream(const ByteSource& source) : m_source(source) {}
  TiffStream(const BYTE* data, SIZE_T size) : m_source(data, size) {}
  // For writing into Bytes().
  TiffStream() : m_writing(true) {}
  ~TiffStream() { Close(); }
  TiffStream(const TiffStream&) = delete;
  TiffStream& operator=(const TiffStream&) = delete;

  TIFF* Open();
  // Closes the handle, which completes a written file.
  void Close();
  bool Failed() const { return m_failed; }
  bool Warned() const { return m_warned; }
  unsigned LongLines() const { return m_longLines; }
  // Whether a fax line ended at an EOL code before its first pixel (noted apart from other
  // warnings: some fax programs start a page so).
  bool EmptyLine() const { return m_emptyLine; }
  void ForgetErrors() {
    m_failed = m_warned = m_emptyLine = false;
    m_longLines = 0;
  }
  const std::vector<BYTE>& Bytes() const { return m_written; }

private:
  static tmsize_t Read(thandle_t self, void* buffer, tmsize_t size);
  static tmsize_t Write(thandle_t self, void* buffer, tmsize_t size);
  static toff_t Seek(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t) { return 0; }
  static toff_t Size(thandle_t self);
  static int Map(thandle_t self, void** base, toff_t* size);
  static void Unmap(thandle_t, void*, toff_t) {}
  static int OnError(TIFF*, void* self, const char*, const char*, va_list);
  static int OnWarning(TIFF*, void* self, const char*, const char*, va_list);

  ByteSource m_source{nullptr, 0};
  bool m_writing{false};
  std::vector<BYTE> m_written;
  toff_t m_position{0};
  TIFF* m_tiff{nullptr};
  bool m_failed{false};
  bool m_warned{false};
  bool m_emptyLine{false};
  unsigned m_longLines{0};
};

}  // namespace imaging
#pragma GCC visibility pop
