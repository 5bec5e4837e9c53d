/*
 * Wraps libjpeg for three jobs: decoding a JPEG held in memory into an 8- or 24-bit Bitmap,
 * reading a header from a ByteSource for size and resolution, and encoding a Bitmap into a byte
 * vector. Each entry point installs the error manager, creates its libjpeg object and then sets
 * its jump point. A library error then longjmps back, the object is destroyed and the call returns
 * false. Decoding and header reading share PrepareOutput, so they agree on colour space and size.
 */
#include "platform/imaging/JpegSetup.h"
#include "platform/imaging/TiffStream.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/pixels.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace imaging {

namespace {

// Fatal libjpeg errors land here and must not return; the jump makes the caller's setjmp return 1.
[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

}  // namespace

void InstallJpegErrors(j_common_ptr info, JpegErrors& errors) {
  info->err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpBack;
  // Warnings are dropped rather than printed.
  errors.manager.output_message = Silent;
}

bool ChooseJpegOutput(jpeg_decompress_struct& info, int scale) {
  if (info.num_components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  } else if (info.num_components == 3) {
    // Three components come out in blue, green, red order; other counts, such as CMYK's four, are
    // refused.
    info.out_color_space = JCS_EXT_BGR;
  } else {
    return false;
  }
  info.scale_num = 1;
  // libjpeg scales output to 1/2, 1/4 or 1/8 while decoding; any other scale, such as 3, gives
  // full size.
  info.scale_denom = (scale == 2 || scale == 4 || scale == 8) ? static_cast<unsigned>(scale) : 1;
  return true;
}

bool DataCanFill(const jpeg_decompress_struct& info, SIZE_T size) {
  unsigned long long blocks = 0;
  for (int i = 0; i < info.num_components; ++i) {
    blocks += static_cast<unsigned long long>(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
  }
  // Requires at least 2 bits per 8×8 block, or 1 when progressive: a 1000×1000 grey image has
  // 15625 blocks and needs 3906 bytes, or 1953.
  return blocks * (info.progressive_mode ? 1 : 2) / 8 <= size;
}

void ReadJpegRows(jpeg_decompress_struct& info, Bitmap& bitmap, int top, int rows) {
  // output_scanline advances by the rows each call returns, so short reads resume where they
  // stopped.
  while (static_cast<int>(info.output_scanline) < rows) {
    JSAMPROW targets[8];
    const int count = std::min(8, rows - static_cast<int>(info.output_scanline));
    for (int i = 0; i < count; ++i) targets[i] = ViewRow(bitmap, top + static_cast<int>(info.output_scanline) + i);
    jpeg_read_scanlines(&info, targets, static_cast<JDIMENSION>(count));
  }
}

namespace {

int DensityToDpi(int unit, int density) {
  switch (unit) {
    case 1: return density;
    // Dots per centimetre become rounded dots per inch: 118 gives (29972 + 50) / 100 = 300.
    case 2: return (density * 254 + 50) / 100;
    default: return 0;
  }
}

// Reads the header and sets up the output; false for pictures the store cannot hold (CMYK).
bool PrepareOutput(jpeg_decompress_struct& info, int scale) {
  jpeg_read_header(&info, TRUE);
  if (!ChooseJpegOutput(info, scale)) return false;
  jpeg_calc_output_dimensions(&info);
  return true;
}

}  // namespace

bool IsJpeg(const BYTE* data, SIZE_T size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

bool DecodeJpeg(const BYTE* data, SIZE_T size, int scale, Bitmap& bitmap) {
  Reset(bitmap);
  jpeg_decompress_struct info;
  JpegErrors errors;
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info), errors);
  jpeg_create_decompress(&info);
  // Set after jpeg_create_decompress, so the error path always has an object to destroy.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    Reset(bitmap);
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // The size check comes before Create, so a short file never gets an allocation sized by its
  // header.
  if (!PrepareOutput(info, scale) || !DataCanFill(info, size) ||
      !Create(bitmap, static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.num_components == 1 ? 8 : 24)) {
    jpeg_destroy_decompress(&info);
    Reset(bitmap);
    return false;
  }
  bitmap.xResolution = DensityToDpi(info.density_unit, info.X_density);
  bitmap.yResolution = DensityToDpi(info.density_unit, info.Y_density);
  jpeg_start_decompress(&info);
  ReadJpegRows(info, bitmap, 0, static_cast<int>(info.output_height));
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

namespace {

// A libjpeg source over a file or memory that reads a block at a time and steps over what the
// header reader skips (the markers it does not keep) without reading it, so that a header of any
// length is read in little memory. It reads no more than kMostReadBytes (a header of that much
// that is not skipped is junk between markers, or a flood of tiny ones). Past the end it gives an
// end-of-image marker, as libjpeg's memory source does.
constexpr unsigned long long kMostReadBytes = 16u << 20;

struct SourceReader {
  // First member, so ReaderOf can turn info->src back into the reader.
  jpeg_source_mgr manager{};
  const ByteSource* source{nullptr};
  unsigned long long at{0};
  // Counts only bytes read, not those skipped, against kMostReadBytes.
  unsigned long long read{0};
  JOCTET block[4096]{};
};

SourceReader& ReaderOf(j_decompress_ptr info) { return *reinterpret_cast<SourceReader*>(info->src); }

void StartSource(j_decompress_ptr) {}
void EndSource(j_decompress_ptr) {}

boolean FillBlock(j_decompress_ptr info) {
  SourceReader& reader = ReaderOf(info);
  SIZE_T got = reader.read < kMostReadBytes ? reader.source->ReadAt(reader.at, reader.block, sizeof reader.block) : 0;
  reader.at += got;
  reader.read += got;
  // At the end or past the limit a fake end-of-image marker is supplied, so libjpeg stops instead
  // of waiting for data.
  if (got == 0) {
    reader.block[0] = 0xFF;
    reader.block[1] = JPEG_EOI;
    got = 2;
  }
  reader.manager.next_input_byte = reader.block;
  reader.manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipBytes(j_decompress_ptr info, long count) {
  SourceReader& reader = ReaderOf(info);
  if (count <= 0) return;
  const auto skipped = static_cast<unsigned long>(count);
  if (skipped <= reader.manager.bytes_in_buffer) {
    reader.manager.next_input_byte += skipped;
    reader.manager.bytes_in_buffer -= skipped;
    return;
  }
  // Beyond the buffer, at moves past the rest without reading: with 100 bytes buffered, skipping
  // 5000 moves at by 4900, and the next fill reads from there.
  reader.at += skipped - reader.manager.bytes_in_buffer;
  reader.manager.bytes_in_buffer = 0;
}

}  // namespace

bool JpegInfo(const ByteSource& source, FileInfo& info) {
  jpeg_decompress_struct decoder;
  JpegErrors errors;
  SourceReader reader;
  reader.source = &source;
  reader.manager.init_source = StartSource;
  reader.manager.fill_input_buffer = FillBlock;
  reader.manager.skip_input_data = SkipBytes;
  reader.manager.resync_to_restart = jpeg_resync_to_restart;
  reader.manager.term_source = EndSource;
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&decoder), errors);
  jpeg_create_decompress(&decoder);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  // Set after jpeg_create_decompress, which clears the struct apart from its error manager.
  decoder.src = &reader.manager;
  const bool ok = PrepareOutput(decoder, 1);
  if (ok) {
    info.format = kFormatJpeg;
    info.width = static_cast<int>(decoder.output_width);
    info.height = static_cast<int>(decoder.output_height);
    info.bitsPerPixel = decoder.num_components == 1 ? 8 : 24;
    info.xResolution = DensityToDpi(decoder.density_unit, decoder.X_density);
    info.yResolution = DensityToDpi(decoder.density_unit, decoder.Y_density);
    info.pageCount = 1;
  }
  // Destroyed whatever the result, while reader, which decoder.src points at, is still alive.
  jpeg_destroy_decompress(&decoder);
  return ok;
}

bool EncodeJpeg(const Bitmap& bitmap, int quality, std::vector<BYTE>& file) {
  if (!bitmap.IsAllocated() || (bitmap.bitsPerPixel != 8 && bitmap.bitsPerPixel != 24 && bitmap.bitsPerPixel != 32)) return false;
  jpeg_compress_struct info;
  JpegErrors errors;
  // libjpeg allocates the output with malloc and grows it; it is ours to free on every path.
  struct Output {
    unsigned char* data;
    unsigned long size;
  } output{nullptr, 0};
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info), errors);
  jpeg_create_compress(&info);
  // An error also frees whatever output libjpeg had allocated.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(output.data);
    return false;
  }
  jpeg_mem_dest(&info, &output.data, &output.size);
  info.image_width = static_cast<JDIMENSION>(bitmap.width);
  info.image_height = static_cast<JDIMENSION>(bitmap.height);
  const bool rgb = IsRgbOrder(bitmap.order);
  switch (bitmap.bitsPerPixel) {
    case 8: info.input_components = 1, info.in_color_space = JCS_GRAYSCALE; break;
    case 24: info.input_components = 3, info.in_color_space = rgb ? JCS_EXT_RGB : JCS_EXT_BGR; break;
    // 32-bit pixels go in as four components, with the fourth byte ignored.
    default: info.input_components = 4, info.in_color_space = rgb ? JCS_EXT_RGBX : JCS_EXT_BGRX;
  }
  // Must follow in_color_space, which jpeg_set_defaults reads.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  // Density is written in dots per inch only when both resolutions fit its 16-bit fields.
  if (bitmap.xResolution > 0 && bitmap.yResolution > 0 && bitmap.xResolution <= 65535 && bitmap.yResolution <= 65535) {
    info.density_unit = 1;
    info.X_density = static_cast<UINT16>(bitmap.xResolution);
    info.Y_density = static_cast<UINT16>(bitmap.yResolution);
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = ViewRow(bitmap, static_cast<int>(info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The finished file is copied out before the buffer is freed.
  file.assign(output.data, output.data + output.size);
  std::free(output.data);
  return true;
}

}  // namespace imaging
