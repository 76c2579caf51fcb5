// The distortion-correction operations of the driver: the tables of gdc_tables.cpp, packed for the
// warp co-processor, and the displacement mesh that the CPU path corrects node by node.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/gdc_tables.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "vrn/os/os.h"

namespace {
// Packs lens-distortion data into word buffers for the warp co-processor and computes a corrected
// mesh on the CPU. The table arithmetic lives in the gdc functions; GetM3GDCParamters runs them to
// fill the header, table and metadata, and must come before SetGDCCpuBuffer, which packs those
// results for one pass. SetGDCM3Buffer packs a shorter layout straight from its arguments.
// SetGDCMeshBuffer fills the driver's mesh_ arrays, lets ApplyDistortionModel correct them in
// place and then copies them out. The buffer writers check the capacity first and report a length
// of 0 when they refuse.
constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8";
namespace regs = q6isp::wire::bes_proc;

// Both layouts have 5 leading words and 128 table words, then four corners: 5 + 128 + 4 * 3 = 145
// with three words a corner, 5 + 128 + 4 * 2 = 141 with two.
constexpr uint32_t kCpuBufferWords = 145, kM3BufferWords = 141;
// The table follows two words of grid, two of centre and one of step bytes.
constexpr uint32_t kTableWord = 5;
constexpr uint32_t kMeshSpacing = 32;

// Fills the first two words. Each count is stored twice as one byte, so a grid can have at most
// 255 cells a side, or 8,160 pixels.
void PutGrid(std::byte* bytes, uint16_t command, uint32_t columns, uint32_t rows) {
  std::memcpy(bytes, &command, sizeof command);
  bytes[2] = bytes[4] = std::byte(columns);
  bytes[3] = bytes[5] = std::byte(rows);
  bytes[6] = bytes[7] = std::byte{0};
}

int32_t RoundedSixteenths(double value) {
  return base::SaturateCast<int32_t>(std::round(value * 16));
}

// The co-processor reads memory, not the CPU's data cache, so this must follow the last store to a
// buffer.
void Clean(const void* buffer, uint32_t words) {
  WriteBackDataCacheRange(hal::AddressOf(buffer), size_t{words} * sizeof(int32_t));
}
}  // namespace

void CISPBESProcDrvQ8::GetGDCTable(sGdcCfg* cfg, sGdcMetaInfo* meta, float* input, float* output) {
  gdc::RadiusTable(*cfg, *meta, input, output);
}

void CISPBESProcDrvQ8::CalculateM3GDCParamters(sGdcCfg* cfg, sGdcMetaInfo* meta, GDCHeader* header,
                                               GDCTable* table) {
  gdc::CoprocessorTable(*cfg, *meta, *header, *table);
}

void CISPBESProcDrvQ8::CalculateScalerInfo(sGdcMetaInfo* meta) { gdc::ScalerInfo(*meta); }

void CISPBESProcDrvQ8::CalculateBesOutValidRect(sGdcCfg* cfg, sGdcMetaInfo* meta) {
  gdc::ValidRect(*cfg, *meta);
}

void CISPBESProcDrvQ8::GetMaxGDCStrength(sGdcCfg*, sGdcMetaInfo* meta, float* strength) {
  *strength = gdc::MaxStrength(*meta);
}

void CISPBESProcDrvQ8::GetM3GDCParamters(sGdcCfg* cfg, sGdcMetaInfo* meta, GDCHeader* header,
                                         GDCTable* table, uint32_t passes) {
  CalculateM3GDCParamters(cfg, meta, header, table);
  // Stored before the next two calls so that the metadata they receive carries the current pass
  // count.
  meta->passes = passes;
  CalculateScalerInfo(meta);
  CalculateBesOutValidRect(cfg, meta);
  // With one pass the header's pass-1 fields are left untouched, and SetGDCCpuBuffer does not read
  // them.
  if (passes != 2) return;
  // The x at which the right part's input begins. A crop 4,000 wide at x 8, with a right input of
  // 2,000 and an overlap of 64, gives 1,944, so a centre at 2,004 becomes 60.
  const double leftEdge = double(meta->secondCropWidth) - meta->rightInputWidth -
                          meta->inputOverlap + meta->secondCropX;
  header->pass1CenterX = gdc::To12p4(meta->centerX - leftEdge);
  // The image is split only left to right, so the vertical centre is the same in both passes.
  header->pass1CenterY = header->centerY;
  // The copy runs on from radiusStep into the fields behind it, so their order in GDCHeader must
  // not change.
  std::memcpy(header->pass1Bytes, &header->radiusStep, sizeof header->pass1Bytes);
}

// Pass 1 of two carries the header's pass-1 centre and bytes: the window it reads starts at the
// right part's input, and the centre is given relative to it.
void CISPBESProcDrvQ8::SetGDCCpuBuffer(GDCHeader* header, GDCTable* table, sGdcMetaInfo* meta,
                                       int* buffer, uint32_t capacity, uint32_t* length,
                                       eGdcPassId pass) {
  if (capacity < kCpuBufferWords) {
    VRN_ERROR("GDC buffer of %u words holds no %u\n", capacity, kCpuBufferWords);
    *length = 0;
    return;
  }
  sGdcPassWindow window{};
  bool second = false;
  if (meta->passes == 1) {
    // A single pass maps the whole second crop to the whole output and ignores the pass argument.
    window = {.x = float(meta->secondCropX),
              .y = float(meta->secondCropY),
              .width = float(meta->secondCropWidth),
              .height = meta->secondCropHeight,
              .outWidth = meta->outWidth,
              .outHeight = meta->outHeight};
  } else if (meta->passes == 2) {
    // The pass is checked first because it indexes the window array.
    if (pass == kGdcPass0 || pass == kGdcPass1) {
      window = meta->pass[pass];
      second = pass == kGdcPass1;
    } else {
      VRN_ERROR("Invalid passId: %d", pass);
    }
  } else {
    VRN_ERROR("Invalid numPass: %d, not initialized", meta->passes);
  }
  // Partial cells count as whole ones: an output of 1920 x 1080 gives 60 columns and 34 rows.
  const uint32_t columns = base::DivideRoundingUp<uint32_t>(window.outWidth, 32);
  const uint32_t rows = base::DivideRoundingUp<uint32_t>(window.outHeight, 32);
  auto* bytes = reinterpret_cast<std::byte*>(buffer);
  PutGrid(bytes, regs::kGdcTable, columns, rows);
  buffer[2] = second ? header->pass1CenterX : header->centerX;
  buffer[3] = second ? header->pass1CenterY : header->centerY;
  uint8_t four[4];
  std::memcpy(four, second ? header->pass1Bytes : &header->radiusStep, sizeof four);
  // Zero in the first, second or fourth byte means unset and is replaced by 8, 8 or 12. The third
  // is passed on even when 0.
  bytes[16] = std::byte(four[0] != 0 ? four[0] : 8);
  bytes[17] = std::byte(four[1] != 0 ? four[1] : 8);
  bytes[18] = std::byte(four[2]);
  bytes[19] = std::byte(four[3] != 0 ? four[3] : 12);
  std::memcpy(buffer + kTableWord, table->entry, sizeof table->entry);
  // Input pixels per output pixel; an empty output gives 0 instead of a division by zero.
  const double scaleX = window.outWidth == 0 ? 0 : window.width / window.outWidth;
  const double scaleY = window.outHeight == 0 ? 0 : double(window.height) / window.outHeight;
  // The corners belong to the grid, not the image, so they can lie past the window. With 1,080
  // output rows the grid ends at 1,088; at scale 2 and window y 0 that is input row 2,176, stored
  // as 34,816.
  const double right = columns * 32.0, bottom = rows * 32.0;
  int* corner = buffer + kTableWord + 128;
  for (const auto [x, y] : {std::pair{0.0, 0.0}, {right, 0.0}, {0.0, bottom}, {right, bottom}}) {
    *corner++ = base::SaturateCast<int32_t>((scaleX * x + window.x) * 16);
    *corner++ = base::SaturateCast<int32_t>((scaleY * y + window.y) * 16);
    *corner++ = 0;
  }
  *length = kCpuBufferWords;
  Clean(buffer, kCpuBufferWords);
}

void CISPBESProcDrvQ8::SetGDCM3Buffer(int* buffer, uint32_t capacity, uint32_t* length, int centerX,
                                      int centerY, uint8_t shift, int16_t* table, sBTRect rect,
                                      uint32_t a, uint32_t b) {
  if (capacity < kM3BufferWords) {
    VRN_ERROR("GDC buffer of %u words holds no %u\n", capacity, kM3BufferWords);
    *length = 0;
    return;
  }
  const uint32_t width = rect.width, height = rect.height;
  const uint32_t columns = base::DivideRoundingUp<uint32_t>(width, 32);
  const uint32_t rows = base::DivideRoundingUp<uint32_t>(height, 32);
  auto* bytes = reinterpret_cast<std::byte*>(buffer);
  PutGrid(bytes, regs::kGdcOld, columns, rows);
  buffer[2] = centerX;
  buffer[3] = centerY;
  // These bytes are fixed in this layout; only the shift comes from the caller.
  constexpr uint16_t kSteps = 2056;  // Radius and value steps 8 and 8.
  std::memcpy(bytes + 16, &kSteps, sizeof kSteps);
  bytes[18] = std::byte(shift);
  bytes[19] = std::byte{12};
  // The caller's table must hold gdc::kEntries values, as no length is passed with it.
  std::memcpy(buffer + kTableWord, table, gdc::kEntries * sizeof(int16_t));
  const double x0 = int32_t(rect.x), y0 = int32_t(rect.y);
  // Here a and b are the input extents that map to the rectangle's width and height, stretched to
  // the full grid: width 1,000 gives 32 columns, so a = 2,000 reaches 2,048 past x0.
  const double x1 = x0 + (width == 0 ? 0 : double(a) * columns * 32 / width);
  const double y1 = y0 + (height == 0 ? 0 : double(b) * rows * 32 / height);
  int* corner = buffer + kTableWord + 128;
  for (const auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
    *corner++ = base::SaturateCast<int32_t>(x * 16);
    *corner++ = base::SaturateCast<int32_t>(y * 16);
  }
  *length = kM3BufferWords;
  Clean(buffer, kM3BufferWords);
}

void CISPBESProcDrvQ8::SetGDCMeshBuffer(int* buffer, uint32_t capacity, uint32_t* count,
                                        sGdcCfg* cfg, sBTRect rect) {
  const int64_t width = rect.width, height = rect.height;
  // The extra nodes make the mesh reach past the last pixel: width 1,920 gives 61 nodes, the last
  // at 1,920. Signed arithmetic keeps an empty side from wrapping; it gives 2.
  const uint64_t columns = (width - 1) / kMeshSpacing + 2, rows = (height - 1) / kMeshSpacing + 2;
  const uint64_t nodes = columns * rows;
  // Nodes must fit the mesh_ arrays, and each needs two words of the buffer: 1920 x 1080 takes 61
  // * 35 = 2,135 nodes and 4,270 words.
  if (mesh_ == nullptr || nodes > kMeshNodes || 2 * nodes > capacity) {
    VRN_ERROR("GDC mesh of %llu nodes does not fit %u nodes or %u words\n",
              static_cast<unsigned long long>(nodes), kMeshNodes, capacity);
    *count = 0;
    return;
  }
  const double x0 = int32_t(rect.x), y0 = int32_t(rect.y);
  uint32_t n = 0;
  for (uint64_t j = 0; j < rows; ++j) {
    for (uint64_t i = 0; i < columns; ++i, ++n) {
      mesh_->x[n] = static_cast<float>(x0 + double(kMeshSpacing * i));
      mesh_->y[n] = static_cast<float>(y0 + double(kMeshSpacing * j));
    }
  }
  const double pitch = double(cfg->pixelPitch) * 0.001;
  // Dividing by the pitch turns the offset into pixels: pixelPitch 1.5 gives 0.0015, so an offset
  // of 0.03 moves the centre by 20. A zero pitch means no offset.
  const double centerX = (width - 1) / 2.0 + (pitch == 0 ? 0 : cfg->centerOffsetX / pitch);
  const double centerY = (height - 1) / 2.0 + (pitch == 0 ? 0 : cfg->centerOffsetY / pitch);
  ApplyDistortionModel(cfg, n, static_cast<float>(centerX), static_cast<float>(centerY));
  for (uint32_t k = 0; k < n; ++k) {
    // Each node is written as an x, y pair relative to the rectangle's origin, in row order.
    buffer[2 * k] = RoundedSixteenths(mesh_->correctedX[k] - x0);
    buffer[2 * k + 1] = RoundedSixteenths(mesh_->correctedY[k] - y0);
  }
  *count = 2 * n;
}

// A node on the centre has no direction to move in and stays where it is.
void CISPBESProcDrvQ8::ApplyDistortionModel(sGdcCfg* cfg, uint32_t nodes, float centerX,
                                            float centerY) {
  if (mesh_ == nullptr) return;
  const double pitch = double(cfg->pixelPitch) * 0.001;
  // The second bound keeps a larger node count inside the mesh_ arrays.
  for (uint32_t k = 0; k < nodes && k < kMeshNodes; ++k) {
    const double dx = mesh_->x[k] - centerX, dy = mesh_->y[k] - centerY;
    const double r = pitch * std::hypot(dx, dy);
    const double d = gdc::Corrected(*cfg, r, cfg->strength, false);
    // The ratio has no unit, so it applies directly to pixel distances: r = 2 and d = 1.8 give
    // 0.9, and a node 100 pixels from the centre moves to 90.
    const double scale = r == 0 ? 0 : d / r;
    mesh_->radius[k] = static_cast<float>(r);
    mesh_->correctedRadius[k] = static_cast<float>(d);
    mesh_->correctedX[k] = static_cast<float>(centerX + dx * scale);
    mesh_->correctedY[k] = static_cast<float>(centerY + dy * scale);
  }
}
