// Printer device contexts: the WINSPOOL driver of the drawing layer. Each page is drawn into an
// image of the printable area at the printer's resolution and handed to Qt's printer when it
// ends; a page in black and white only goes as a 1-bit image, one in grey as 8-bit grey.
//
// A job for a printer is written to a private spool file (PDF) first and handed to the print
// server only when the document ends, so that an aborted job never reaches the printer in part
// and a job the server refuses is reported by EndDoc. A job for a file is written beside it and
// replaces it only when whole (CAtomicFile): an aborted or failed job keeps the file that was
// there. Qt's PDF engine does not report failed writes (a full disk), so a document counts as
// whole only when its file ends with the trailer's end mark and line end.
//
// A StartDoc or EndDoc that fails for its file sets the last error to the file system's cause
// (ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ...), so that the caller can tell a
// full disk from a printer that is set up wrong; any other failure leaves ERROR_SUCCESS.
//
// Part of the printing module: the layer registers the WINSPOOL driver and loads the module when
// the driver is first asked for a printer.

#include "platform/ui/internal/PrinterList.h"
#include "platform/ui/internal/PrintModule.h"

#include "platform/core/CAtomicFile.h"
#include "platform/gdi/CDCSurface.h"
#include "platform/ui/internal/ControlWidget.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace qvui {

namespace {

class PrinterSurface : public CDCSurface {
public:
  PrinterSurface(const QString& name, const DEVMODEW& settings)
      : m_name(name), m_settings(settings), m_pdfOnly(IsPdfPrinter(name)) {
    if (!m_pdfOnly) m_printer.setPrinterName(name);
    m_dpi = PrepareJob(m_printer, settings, m_page, m_paper);
  }

  QImage* BeginAccess() override {
    if (m_image.isNull()) {
      m_image = QImage(m_page.size(), QImage::Format_RGB32);
      m_image.fill(Qt::white);
    }
    return &m_image;
  }
  QSize GetSize() const override { return m_page.size(); }

  int GetDeviceCaps(int index) const override {
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES: return m_page.width();
    case VERTRES: return m_page.height();
    case HORZSIZE: return static_cast<int>(m_page.width() * 254L / (m_dpi * 10L));
    case VERTSIZE: return static_cast<int>(m_page.height() * 254L / (m_dpi * 10L));
    case LOGPIXELSX:
    case LOGPIXELSY: return m_dpi;
    case PHYSICALWIDTH: return m_paper.width();
    case PHYSICALHEIGHT: return m_paper.height();
    case PHYSICALOFFSETX: return m_page.left() - m_paper.left();
    case PHYSICALOFFSETY: return m_page.top() - m_paper.top();
    case BITSPIXEL: return 24;
    case ASPECTX:
    case ASPECTY: return m_dpi;
    case ASPECTXY: return static_cast<int>(m_dpi * 1.414);
    default: return CDCSurface::GetDeviceCaps(index);
    }
  }

  int StartDoc(const DOCINFOW* info) override {
    SetLastError(ERROR_SUCCESS);
    if (m_inDoc) return SP_ERROR;
    m_title = info && info->lpszDocName ? ToQt(info->lpszDocName) : QString();
    QString output = info && info->lpszOutput ? ToQt(info->lpszOutput) : QString();
    if (output.isEmpty() && m_pdfOnly) {
      // A job without a file of its own goes to a new file in the documents folder.
      output = NewPdfPrinterFile(m_title);
      if (output.isEmpty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return SP_ERROR;
      }
      m_reserved = output;
    }
    if (!output.isEmpty()) {
      m_file = std::make_unique<CAtomicFile>();
      CFileException error;
      if (!m_file->Open(FromQt(output), CFile::modeReadWrite, &error)) {
        Discard();
        SetLastError(ErrorFromErrno(static_cast<int>(error.m_lOsError)));
        return SP_ERROR;
      }
      output = QFile::decodeName(QByteArray::fromStdString(m_file->TemporaryPath()));
    } else {
      // The job goes to the printer: spooled privately until it is whole.
      m_spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/qvprint-XXXXXX.pdf"));
      if (!m_spool->open()) {
        m_spool.reset();
        SetLastError(ERROR_ACCESS_DENIED);
        return SP_ERROR;
      }
      m_spool->close();
      output = m_spool->fileName();
      m_printer.setCopyCount(1);  // the server makes the copies
    }
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(output);
    m_output = output;
    m_printer.setDocName(m_title);
    // Pages are placed on the whole paper where the printer's printable area lies.
    m_printer.setFullPage(true);
    if (!m_painter.begin(&m_printer)) {
      Discard();
      return SP_ERROR;
    }
    m_inDoc = true;
    m_pages = 0;
    static int jobs = 0;
    return ++jobs;
  }

  int StartPage() override {
    if (!m_inDoc || m_inPage) return SP_ERROR;
    if (m_pages > 0 && !m_printer.newPage()) return SP_ERROR;
    m_inPage = true;
    m_image = QImage();
    return 1;
  }

  int EndPage() override {
    if (!m_inDoc || !m_inPage) return SP_ERROR;
    m_inPage = false;
    ++m_pages;
    if (!m_image.isNull()) {
      const QImage page = Compact(m_image);
      // Pages without colour (text, lines, scanned paper) go without loss: JPEG blurs their edges.
      m_painter.setRenderHint(QPainter::LosslessImageRendering, page.isGrayscale());
      m_painter.drawImage(QRect(m_page.topLeft() - m_paper.topLeft(), m_page.size()), page);
    }
    m_image = QImage();
    return 1;
  }

  int EndDoc() override {
    SetLastError(ERROR_SUCCESS);
    if (!m_inDoc) return SP_ERROR;
    if (m_inPage) EndPage();
    m_inDoc = false;
    if (!m_painter.end() || !IsWhole(m_output)) {
      const DWORD cause = WhyUnwritten(m_output);
      Discard();
      SetLastError(cause);
      return SP_ERROR;
    }
    if (m_spool) return Submit();
    CFileException error;
    if (!m_file->Commit(&error)) {
      Discard();
      SetLastError(ErrorFromErrno(static_cast<int>(error.m_lOsError)));
      return SP_ERROR;
    }
    m_file.reset();
    m_reserved.clear();
    return 1;
  }

  int AbortDoc() override {
    if (!m_inDoc) return SP_ERROR;
    m_inDoc = m_inPage = false;
    m_painter.end();
    Discard();
    return 1;
  }

  ~PrinterSurface() override {
    if (m_inDoc) AbortDoc();
  }

private:
  // Drops what an unfinished job made: its spool, its temporary file, and the name it took in the
  // documents folder.
  void Discard() {
    m_spool.reset();
    m_file.reset();
    if (!m_reserved.isEmpty()) QFile::remove(m_reserved);
    m_reserved.clear();
  }

  // Whether the PDF file ends as Qt's engine ends it: the trailer's end mark and a line end.
  static bool IsWhole(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() >= 6 && file.seek(file.size() - 6) && file.readAll() == "%%EOF\n";
  }

  // Why the engine's file is not whole. The engine does not say, so the file system is asked: a
  // block more is written at the file's end and taken back again. A disk that is full (or a file
  // that may grow no more) refuses it as it refused the engine.
  static DWORD WhyUnwritten(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    struct stat before {};
    DWORD cause = ERROR_WRITE_FAULT;
    if (::fstat(fd, &before) == 0) {
      static const char block[64 * 1024] {};
      for (size_t done = 0; done < sizeof block;) {
        const ssize_t n = ::write(fd, block + done, sizeof block - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          cause = n < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL;
          break;
        }
        done += static_cast<size_t>(n);
      }
      // The file is dropped after this; taking the block back only keeps the disk as it was.
      const bool restored = ::ftruncate(fd, before.st_size) == 0;
      (void)restored;
    }
    ::close(fd);
    return cause;
  }

  // The page in the fewest bits that keep it: black and white pages stay sharp that way.
  static QImage Compact(const QImage& page) {
    bool grey = true, mono = true;
    for (int y = 0; y < page.height() && grey; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
      for (int x = 0; x < page.width(); ++x) {
        QRgb p = line[x];
        int r = qRed(p), g = qGreen(p), b = qBlue(p);
        if (r != g || g != b) {
          grey = false;
          break;
        }
        if (r != 0 && r != 255) mono = false;
      }
    }
    // Qt's PDF output keeps a 1-bit picture 1 bit only when its colours are black, then white;
    // any other table makes it a colour picture of the whole sheet.
    if (mono && grey) {
      QImage bits = page.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, Qt::ThresholdDither);
      // The conversion leaves the bits past a line's last pixel as the memory was; they go into
      // the file, so the same page would print to different bytes each time.
      if (const int spare = (8 - bits.width() % 8) % 8) {
        const uchar keep = static_cast<uchar>(0xFF << spare);
        const int last = (bits.width() - 1) / 8;
        for (int y = 0; y < bits.height(); ++y) bits.scanLine(y)[last] &= keep;
      }
      return bits;
    }
    if (grey) return page.convertToFormat(QImage::Format_Grayscale8);
    return page;
  }

  // Hands the spooled job to the print server with the settings it must apply; 1 when the server
  // took it.
  int Submit() {
    std::vector<std::pair<QByteArray, QByteArray>> options;
    options.emplace_back("media", m_printer.pageLayout().pageSize().key().toUtf8());
    const int copies = std::max<int>(m_settings.dmCopies, 1);
    if (copies > 1) {
      options.emplace_back("copies", QByteArray::number(copies));
      options.emplace_back("Collate", m_settings.dmCollate == DMCOLLATE_TRUE ? "True" : "False");
    }
    options.emplace_back("sides", m_settings.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                                  : m_settings.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                                            : "one-sided");
    if (m_settings.dmOrientation == DMORIENT_LANDSCAPE) options.emplace_back("landscape", "");
    std::vector<cups_option_t> list;
    for (auto& [key, value] : options) list.push_back({key.data(), value.data()});
    // A printer name may carry an instance after "/"; the server knows the queue without it.
    const QByteArray queue = m_name.section(QLatin1Char('/'), 0, 0).toUtf8();
    const int job = cupsPrintFile(queue.constData(), QFile::encodeName(m_spool->fileName()).constData(),
                                  m_title.toUtf8().constData(), static_cast<int>(list.size()), list.data());
    m_spool.reset();
    return job > 0 ? 1 : SP_ERROR;
  }

  QString m_name;
  DEVMODEW m_settings;
  std::unique_ptr<QTemporaryFile> m_spool;
  std::unique_ptr<CAtomicFile> m_file;
  QString m_reserved;  // a file named for this job in the documents folder, empty until the job is whole
  QString m_title;
  QPrinter m_printer {QPrinter::HighResolution};
  QPainter m_painter;
  QImage m_image;
  QRect m_page;
  QRect m_paper;
  QString m_output;
  int m_dpi {300};
  int m_pages {};
  bool m_pdfOnly {};
  bool m_inDoc {};
  bool m_inPage {};
};

}  // namespace

std::shared_ptr<CDCSurface> OpenPrinterSurface(LPCWSTR device, LPCWSTR, const DEVMODEW* settings) {
  QString name = device && *device ? ToQt(device) : DefaultPrinterName();
  if (name.isEmpty() || (!IsPdfPrinter(name) && !FindPrinter(name))) return nullptr;
  return std::make_shared<PrinterSurface>(name, SettingsOf(name, settings));
}

}  // namespace qvui
