// JPEG through libjpeg-turbo: colour, grey and CMYK/YCCK pictures to B, G, R, A.
// When the texture will be much smaller, the decoder scales by M/8 while
// staying at or above the size asked for, which saves most of the work.
// libjpeg's error exit would end the process; ours longjmps back into frames
// that own nothing with a destructor.
#include <d3dx8/errors.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "readers.h"

namespace vx::d3dx {
namespace {

constexpr int kMaxScans = 1000;
// Below this a second decoder costs more to start than it saves. (Fuzzing
// builds split small pictures too.)
#ifndef VX_JPEG_MIN_SPLIT_ROWS
#define VX_JPEG_MIN_SPLIT_ROWS 256
#endif
constexpr UINT kMinSplitRows =
    VX_JPEG_MIN_SPLIT_ROWS;  // progressive files with endless scans only burn time
// Huffman coding spends at least one bit on every 8x8 block's DC value (512
// pixels a byte at best, progressive or not); arithmetic coding can squeeze a
// flat picture much further. A header claiming more pixels than this is lying.
constexpr std::uint64_t kMaxPixelsPerByteHuffman = 1024;
constexpr std::uint64_t kMaxPixelsPerByteArithmetic = 65536;

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
// Warnings are silent, except that data ending early makes the file corrupt.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) cinfo->err->error_exit(cinfo);
}
void OnOutput(j_common_ptr) {}
void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) cinfo->err->error_exit(cinfo);
}

struct JpegResult {
  UINT fileWidth;
  UINT fileHeight;
  UINT width;
  UINT height;
  int components;  // of the output: 1 grey, 4 CMYK or B, G, R, A
  bool invertedCmyk;
};

bool StartDecode(jpeg_decompress_struct* cinfo, JpegErrors* errors, const std::uint8_t* data,
                 std::size_t size, const DecodeHints* hints, jpeg_progress_mgr* progress,
                 JpegResult* r) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->progress = progress;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!ImageSizeAcceptable(cinfo->image_width, cinfo->image_height, *hints)) return false;
  std::uint64_t perByte =
      cinfo->arith_code ? kMaxPixelsPerByteArithmetic : kMaxPixelsPerByteHuffman;
  if (std::uint64_t{cinfo->image_width} * cinfo->image_height / perByte > size) return false;
  // Bounds the decoder's whole-picture buffers (progressive files) by the picture limit.
  cinfo->mem->max_memory_to_use = static_cast<long>(hints->maxPixels * 8 + (32 << 20));
  r->fileWidth = cinfo->image_width;
  r->fileHeight = cinfo->image_height;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_BGRA;
      break;
  }
  r->invertedCmyk = cinfo->saw_Adobe_marker;
  cinfo->scale_denom = 8;
  bool scaled = hints->minWidth > 0 && hints->minHeight > 0;
  for (unsigned m = scaled ? 1 : 8; m <= 8; ++m) {
    cinfo->scale_num = m;
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_width >= hints->minWidth && cinfo->output_height >= hints->minHeight) break;
  }
  jpeg_start_decompress(cinfo);
  r->width = cinfo->output_width;
  r->height = cinfo->output_height;
  r->components = cinfo->output_components;
  return r->components == 1 || r->components == 4;
}

// Reads the scanlines up to `end`; grey and CMYK pass through `scratch` to be expanded.
bool DecodeRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, const JpegResult* r,
                std::uint8_t* pixels, std::uint8_t* scratch, UINT end) {
  if (setjmp(errors->jump)) return false;
  bool direct = cinfo->out_color_space == JCS_EXT_BGRA;
  while (cinfo->output_scanline < end) {
    std::uint8_t* dst = pixels + std::size_t{cinfo->output_scanline} * r->width * 4;
    JSAMPROW row = direct ? dst : scratch;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    if (direct) continue;
    if (r->components == 1) {
      for (UINT x = 0; x < r->width; ++x, dst += 4)
        dst[0] = dst[1] = dst[2] = scratch[x], dst[3] = 0xFF;
      continue;
    }
    for (UINT x = 0; x < r->width; ++x, dst += 4) {
      const std::uint8_t* s = scratch + x * 4;
      unsigned c = s[0], m = s[1], y = s[2], k = s[3];
      if (!r->invertedCmyk) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      dst[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
      dst[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      dst[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
      dst[3] = 0xFF;
    }
  }
  return true;
}

bool Skip(jpeg_decompress_struct* cinfo, JpegErrors* errors, UINT rows) {
  if (setjmp(errors->jump)) return false;
  return jpeg_skip_scanlines(cinfo, rows) == rows;
}

void InitErrors(jpeg_decompress_struct& cinfo, JpegErrors& errors);

// The rows from `first` to `end`, by a decoder of its own that runs through
// the rows above without producing them. True only when every row came out.
bool DecodeLowerRows(const std::uint8_t* data, std::size_t size, const DecodeHints& hints,
                     const JpegResult& expected, std::uint8_t* pixels, UINT first, UINT end) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  InitErrors(cinfo, errors);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  JpegResult r{};
  bool ok = false;
  try {
    std::vector<std::uint8_t> scratch(std::size_t{expected.width} * 4);
    ok = StartDecode(&cinfo, &errors, data, size, &hints, &progress, &r) &&
         r.width == expected.width && r.height == expected.height &&
         r.components == expected.components && Skip(&cinfo, &errors, first) &&
         DecodeRows(&cinfo, &errors, &r, pixels, scratch.data(), end);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

// Where the parts of a split decode start, the last ending at `height`. A
// part's decoder first runs through the rows above it, which costs about
// half of making them (entropy decoding alone), so the parts shrink down the
// picture and all end at about the same time. Starts fall on 16-row
// boundaries where the parts are large enough.
constexpr unsigned kDecodeParts = 2;
void SplitRows(UINT height, UINT (&starts)[kDecodeParts + 1]) {
  constexpr double kSkipCost = 0.45;  // of a row made; libjpeg-turbo on baseline files
  double fraction[kDecodeParts + 1] = {0.0};
  for (unsigned k = 1; k <= kDecodeParts; ++k)
    fraction[k] = fraction[k - 1] * (1.0 - kSkipCost) + 1.0;
  starts[0] = 0;
  for (unsigned k = 1; k < kDecodeParts; ++k) {
    UINT at = static_cast<UINT>(fraction[k] / fraction[kDecodeParts] * height);
    if ((at & ~15u) > starts[k - 1]) at &= ~15u;
    starts[k] = std::clamp(at, starts[k - 1], height);
  }
  starts[kDecodeParts] = height;
}

bool ReadHeaderOnly(jpeg_decompress_struct* cinfo, JpegErrors* errors, const std::uint8_t* data,
                    std::size_t size, UINT* width, UINT* height) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  *width = cinfo->image_width;
  *height = cinfo->image_height;
  return true;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

void InitErrors(jpeg_decompress_struct& cinfo, JpegErrors& errors) {
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnErrorExit;
  errors.pub.emit_message = OnMessage;
  errors.pub.output_message = OnOutput;
}

}  // namespace

HRESULT ReadJpegSize(const std::uint8_t* data, std::size_t size, UINT* width, UINT* height) {
  if (!IsJpeg(data, size)) return D3DXERR_INVALIDDATA;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  InitErrors(cinfo, errors);
  bool ok = ReadHeaderOnly(&cinfo, &errors, data, size, width, height);
  jpeg_destroy_decompress(&cinfo);
  return ok ? S_OK : D3DXERR_INVALIDDATA;
}

HRESULT ReadJpeg(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return D3DXERR_INVALIDDATA;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnErrorExit;
  errors.pub.emit_message = OnMessage;
  errors.pub.output_message = OnOutput;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  JpegResult r{};
  HRESULT hr = D3DXERR_INVALIDDATA;
  if (StartDecode(&cinfo, &errors, data, size, &hints, &progress, &r)) {
    std::vector<std::uint8_t> scratch;
    std::uint8_t* pixels = nullptr;
    bool allocated;
    if (hints.pixelsInto) {
      // Every byte is written below: no clearing first.
      *hints.pixelsInto = d3d8::PixelMemory::Allocate(std::size_t{r.width} * r.height * 4, false);
      allocated = !hints.pixelsInto->empty();
      pixels = hints.pixelsInto->data();
      out.width = r.width;
      out.height = r.height;
    } else {
      allocated = AllocatePixels(out, r.width, r.height);
      pixels = out.bgra.data();
    }
    try {
      if (allocated) scratch.resize(std::size_t{r.width} * 4);
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
    bool decoded = false;
    if (allocated && hints.pixelsInto && hints.splitDecode && !cinfo.progressive_mode &&
        r.height >= kMinSplitRows) {
      // The lower parts on threads of their own; should one fail in any way,
      // this decoder makes its rows itself, so the outcome is the one
      // decoder's.
      UINT starts[kDecodeParts + 1];
      SplitRows(r.height, starts);
      bool partDone[kDecodeParts] = {};
      std::thread parts[kDecodeParts];
      for (unsigned k = 1; k < kDecodeParts; ++k) {
        if (starts[k] == starts[k + 1]) continue;
        try {
          parts[k] = std::thread([&, k] {
            partDone[k] = DecodeLowerRows(data, size, hints, r, pixels, starts[k], starts[k + 1]);
          });
        } catch (const std::exception&) {
        }
      }
      decoded = DecodeRows(&cinfo, &errors, &r, pixels, scratch.data(), starts[1]);
      for (unsigned k = 1; k < kDecodeParts; ++k) {
        if (parts[k].joinable()) parts[k].join();
        if (!decoded || partDone[k] || starts[k] == starts[k + 1]) continue;
        if (cinfo.output_scanline < starts[k])
          decoded = Skip(&cinfo, &errors, starts[k] - cinfo.output_scanline);
        if (decoded)
          decoded = DecodeRows(&cinfo, &errors, &r, pixels, scratch.data(), starts[k + 1]);
      }
    } else if (allocated) {
      decoded = DecodeRows(&cinfo, &errors, &r, pixels, scratch.data(), r.height);
    }
    if (!allocated) {
      hr = E_OUTOFMEMORY;
    } else if (decoded) {
      out.fileWidth = r.fileWidth;
      out.fileHeight = r.fileHeight;
      out.fileMipLevels = 1;
      out.fileFormat = r.components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
      out.hasAlpha = false;
      out.fileType = D3DXIFF_JPG;
      hr = S_OK;
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return hr;
}

}  // namespace vx::d3dx
