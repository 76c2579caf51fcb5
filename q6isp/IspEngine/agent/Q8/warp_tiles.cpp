// The tile loop of the warp agent: per tile the coefficient buffer, the scaler set-up, the input,
// output and coefficient DMAs, the start on the engine and the wait for the done interrupt. With
// compressed output the running offsets carry from one tile to the next.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "vrn/buffer/CBuffer.h"

namespace {
constexpr char kLogSource[] = "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8";
namespace wire = q6isp::wire;
namespace regs = q6isp::wire::bes_proc;

/// Sections whose DMAs a tile starts from clean.
constexpr uint32_t kTileSections[] = {36, 37, 38};
constexpr auto kWarpDestination = static_cast<eDataDestination>(0x23C);
constexpr uint32_t kBlock = 64;
constexpr uint32_t kCompressedOffsetMask = 0x0FFF'FFFF;
/// The coefficient DMA's pixel format code.
constexpr uint32_t kCoefficientFormat = 9;

struct InputFormat {
  eDMAPixelFormat dma;
  uint32_t bytes;
  bool onePlane;
};
constexpr InputFormat kInputFormats[] = {
    {kDMAYCC4208_2Plane, 1, false},
    {kDMAYCC4228_1Plane, 1, true},
    {kDMAYCC42010_2Plane, 2, false},
    {kDMAYCC42210_1Plane, 2, true},
};

struct OutputFormat {
  uint8_t code;
  eBESProcOutputFormat scaler;
  eDMAPixelFormat dma;
  uint32_t bytes;
  bool onePlane;
  uint32_t pack;
};
constexpr OutputFormat kOutputFormats[] = {
    {1, kBESProcOut1Plane8, kDMAYCC4228_1Plane, 1, true, 1},
    {18, kBESProcOut2Plane16, kDMAYCC42010_2Plane, 2, false, 1},
    {19, kBESProcOut2Plane16, kDMAYCC42010_2Plane, 2, false, 0},
    {25, kBESProcOut1Plane16, kDMAYCC42210_1Plane, 2, true, 1},
    {26, kBESProcOut1Plane16, kDMAYCC42210_1Plane, 2, true, 0},
};
constexpr OutputFormat kOtherOutput{0, kBESProcOut2Plane8, kDMAYCC4208_2Plane, 1, false, 1};

uint32_t BandCode(uint32_t band) {
  switch (band) {
    case 16:
      return 1;
    case 64:
      return 3;
    case 128:
      return 4;
    default:
      return 2;
  }
}

uint32_t WidthClass(uint32_t width) {
  if (width > 2304) return 0;
  if (width > 1536) return 1;
  if (width > 1152) return 2;
  return 3;
}

/// An offset in pixels as 1/16 pixel, floor(offset x 16 + 0.5).
int32_t Sixteenths(float offset) {
  return base::SaturateCast<int32_t>(std::floor(double(offset) * 16 + 0.5));
}
}  // namespace

struct CIspEngineAgentBesQ8::TileFormats {
  InputFormat in;
  OutputFormat out;
};

/// A picture buffer's two planes: device addresses, strides and data lengths.
struct CIspEngineAgentBesQ8::Planes {
  uint64_t base[2] = {};
  uint32_t stride[2] = {};
  uint32_t length[2] = {};
  uint32_t count = 0;
  bool valid = false;

  static Planes Of(CBuffer* buffer, bool onePlane) {
    Planes planes;
    planes.count = onePlane ? 1 : 2;
    planes.valid = true;
    for (uint32_t p = 0; p < planes.count; ++p) {
      const vrn::Plane plane = buffer->PlaneGet(p);
      const auto bus = hal::Translate(plane.address);
      if (!bus || bus->value() + plane.size > (uint64_t{1} << 32)) planes.valid = false;
      planes.base[p] = bus ? bus->value() : 0;
      planes.stride[p] = plane.stride;
      planes.length[p] = plane.payload;
      planes.size[p] = plane.size;
    }
    return planes;
  }
  uint32_t size[2] = {};
};

void CIspEngineAgentBesQ8::PicWarpTileProcess(CBuffer* input, CBuffer* output,
                                              _sCBesWarpPicTileInfo* tiles,
                                              sCIspGeneralProcessOutputCompressedSize* sizes,
                                              unsigned char lastTile) {
  std::memcpy(&table_, tiles, sizeof table_);
  const std::byte* matrices = reinterpret_cast<const std::byte*>(tiles) + sizeof table_;
  TileFormats formats{.in = kInputFormats[table_.inputFormat & 3], .out = kOtherOutput};
  for (const OutputFormat& row : kOutputFormats) {
    if (row.code == table_.outputFormat) formats.out = row;
  }
  const Planes in = Planes::Of(input, formats.in.onePlane);
  const Planes out = Planes::Of(output, formats.out.onePlane);
  const bool single = compress_.inputCompressed != 0 || table_.singleScaler != 0;
  compressedOffset_[0] = compressedOffset_[1] = 0;
  if (table_.tileCount > _sCBesWarpPicTileInfo::kMaxTiles) {
    VRN_ERROR("%s: %u tiles, at most %u\n", NameGet(), table_.tileCount,
              _sCBesWarpPicTileInfo::kMaxTiles);
  } else if (!in.valid || !out.valid) {
    VRN_ERROR("%s: a picture lies where the block cannot reach it\n", NameGet());
  } else {
    uint32_t first = 0;
    for (unsigned t = 0; t < table_.tileCount; ++t) {
      const wire::sCBesWarpTile& tile = table_.tiles[t];
      if (CheckTile(tile, first, formats, in, out)) {
        std::memcpy(tileMatrices_, matrices + size_t{first} * wire::kWarpMatrixBytes,
                    size_t{tile.matrixCount} * wire::kWarpMatrixBytes);
        RunTile(tile, formats, in, out, single, lastTile, t > 0 && table_.tileCount >= 2);
      }
      first += tile.matrixCount;
    }
  }
  if (sizes != nullptr) {
    const bool compressed = compress_.outputCompressed != 0;
    sizes->luma = compressed ? compressedOffset_[0] : 0;
    sizes->chroma = compressed ? compressedOffset_[1] : 0;
  }
}

// F8: a tile's matrices must lie in the table's buffer and fit the coefficient buffer, its rows
// byte must hold its lines, and its rectangles must lie inside the pictures.
bool CIspEngineAgentBesQ8::CheckTile(const wire::sCBesWarpTile& tile, uint32_t firstMatrix,
                                     const TileFormats& formats, const Planes& in,
                                     const Planes& out) const {
  const char* refused = nullptr;
  if (tile.matrixCount > kMaxMatrices) {
    refused = "more than 70 matrices";
  } else if (uint64_t{firstMatrix} + tile.matrixCount > availableMatrices_) {
    refused = "matrices outside the configuration";
  } else if (uint32_t{tile.bandHeight} * tile.matrixCount / 32 > 0xFF) {
    refused = "more rows than the buffer's rows byte holds";
  } else {
    auto inside = [](uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t bytes,
                     const Planes& planes) {
      return width > 0 && height > 0 && (uint64_t{x} + width) * bytes <= planes.stride[0] &&
             (uint64_t{y} + height) * planes.stride[0] <= planes.size[0];
    };
    // A compressed picture has the layout of its compression record instead.
    const bool inputInside =
        compress_.inputCompressed != 0 ||
        inside(tile.inputX, tile.inputY, tile.inputWidth, tile.inputHeight, formats.in.bytes, in);
    const bool outputInside =
        compress_.outputCompressed != 0 || inside(tile.outputX, tile.outputY, tile.outputWidth,
                                                  tile.outputHeight, formats.out.bytes, out);
    if (!inputInside || !outputInside) {
      refused = "a rectangle outside its picture";
    }
  }
  if (refused == nullptr) return true;
  VRN_ERROR("%s: tile refused: %s\n", NameGet(), refused);
  return false;
}

void CIspEngineAgentBesQ8::RunTile(const wire::sCBesWarpTile& tile, const TileFormats& formats,
                                   const Planes& in, const Planes& out, bool single,
                                   uint8_t lastTile, bool continuation) {
  CISPBESProcDrvQ8& driver = *driver_;
  uint32_t length = 0;
  driver.SetWarperM3DmaBuffer(tileMatrices_, tile.matrixCount, tile.bandHeight, tile.inputWidth,
                              tile.inputHeight, tile.outputWidth, tile.outputHeight, 0, 0,
                              regs::kWarpStrips, coefficients_, kCoefficientWords, &length);
  const uint32_t band = BandCode(tile.bandHeight);
  const uint32_t widthClass = WidthClass(tile.inputWidth);
  const uint32_t mode = length != 0 ? regs::kModeCoefficientBuffer : 0;
  const uint32_t bypass = length != 0 ? 0 : 1;
  driver.SetOutputPictureSizeFormat(tile.inputWidth, tile.inputHeight, tile.outputWidth,
                                    tile.outputHeight, 0, formats.out.scaler, 1, 1, 0, true,
                                    lastTile, formats.in.dma, false);
  if (single) {
    driver.SetSrcSize(tile.inputWidth, tile.inputHeight, 0);
    driver.SetupWarpConfig(
        band, 1, 1, 7, widthClass, static_cast<uint32_t>(Sixteenths(chromaOffset_[0])),
        static_cast<uint32_t>(Sixteenths(chromaOffset_[1])), 0, 0, 0, mode, bypass);
    driver.ConfigInputSource(0, 3);
  } else {
    driver.SetOutputPictureSizeFormat(tile.inputWidth, tile.inputHeight, tile.outputWidth,
                                      tile.outputHeight, 0, formats.out.scaler, 1, 1, 1, true,
                                      lastTile, formats.in.dma, false);
    driver.SetSrcSize(tile.inputWidth, tile.inputHeight, 0);
    driver.SetSrcSize(tile.inputWidth, tile.inputHeight, 1);
    for (uint32_t scaler = 0; scaler < CISPBESProcDrvQ8::kScalers; ++scaler) {
      driver.SetupWarpConfig(band, 1, 1, 7, widthClass, 0, 0, scaler, 1, 0, mode, bypass);
    }
    driver.ConfigInputSource(0, 4);
  }
  driver.EnableScaler(true, 0);
  if (manager_ != nullptr) {
    for (uint32_t section : kTileSections) manager_->DisableAllDMABySection(section);
    ProgramInput(tile, formats, in);
    ProgramOutput(tile, formats, out, continuation);
    if (length != 0) {
      CISPLogicalDMAQ8& dma = *manager_->GetDma(regs::kCoefficientDma, false);
      dma.width = dma.height = 0;
      dma.length = length;
      dma.pixelFormat = kCoefficientFormat;
      dma.packType = 1;
      dma.inputFlag = 0;
      dma.stride = 0;
      const auto bus = hal::BusAddressOf(coefficients_);
      dma.address = bus ? bus->value() : 0;
      dma.offsetX = dma.offsetY = 0;
      dma.ctlMid = 0;
      dma.ctlHigh = 1;
      dma.SetEnable(true);
    }
  }
  StartTile(single);
  if (compress_.outputCompressed != 0) {
    compressedOffset_[0] = driver.GetBesProcCompDmaDstLumaTileOffset() & kCompressedOffsetMask;
    compressedOffset_[1] = driver.GetBesProcCompDmaDstChromaTileOffset() & kCompressedOffsetMask;
  }
}

namespace {

/// What a compressed picture DMA of a tile is given.
struct CompressedPlane {
  uint32_t width, height, startX, startY;
  uint64_t base;  ///< The plane's.
  uint32_t length;
  uint8_t tileMode;
  uint8_t continuation;
  uint64_t runningOffset;
};

void ProgramCompressed(CISPLogicalDMAQ8& dma, const wire::sCIspCompressPlane& record,
                       const CompressedPlane& plane, eDMAPixelFormat format, uint32_t pack) {
  dma.width = static_cast<uint16_t>(plane.width);
  dma.height = static_cast<uint16_t>(plane.height);
  dma.offsetX = plane.startX;
  dma.offsetY = plane.startY;
  dma.pixelFormat = format;
  dma.packType = pack;
  dma.inputFlag = 0;
  dma.ctlMid = 0;
  dma.ctlHigh = 0;
  dma.address = plane.base + record.planeOffset;
  dma.stride = static_cast<uint16_t>(record.stride);
  dma.length = plane.length;
  dma.DMACompTileModeConfig(plane.tileMode);
  dma.DMACompHdrModeConfig(record.headerMode, 0, record.headerOption, plane.continuation);
  dma.DMACompBfrConfig(record.stride, record.bufferWord12, plane.base + record.baseOffset,
                       record.bufferWord20, plane.runningOffset);
  dma.SetEnable(true);
}

/// A plain picture DMA at `address`, split at 64 bytes: a chroma plane keeps the remainder in
/// 2-byte units, five bits.
void ProgramPlain(CISPLogicalDMAQ8& dma, uint32_t width, uint32_t height, uint32_t stride,
                  eDMAPixelFormat format, uint32_t pack, uint64_t address, bool chroma) {
  dma.width = static_cast<uint16_t>(width);
  dma.height = static_cast<uint16_t>(height);
  dma.stride = static_cast<uint16_t>(stride);
  dma.pixelFormat = format;
  dma.packType = pack;
  dma.offsetY = 0;
  const uint32_t remainder = static_cast<uint32_t>(address % kBlock);
  dma.address = address - remainder;
  dma.offsetX = chroma ? (remainder / 2) & 0x1F : remainder;
  dma.SetEnable(true);
}

/// The address of (x, y) in plane `p` of a two-plane picture; the chroma plane has half the rows.
uint64_t PlaneAddress(uint64_t base, uint32_t stride, uint32_t bytes, uint32_t x, uint32_t y,
                      uint32_t p) {
  const uint64_t row = uint64_t{stride} * y;
  return base + uint64_t{bytes} * x + (p == 0 ? row : row / 2);
}

}  // namespace

void CIspEngineAgentBesQ8::ProgramInput(const wire::sCBesWarpTile& tile, const TileFormats& formats,
                                        const Planes& in) {
  const uint32_t pack = formats.out.pack;
  if (compress_.inputCompressed != 0) {
    const wire::sCIspCompressPlane* records[2] = {&compress_.input.luma, &compress_.input.chroma};
    const uint32_t ids[2] = {regs::kCompressedLumaInDma, regs::kCompressedChromaInDma};
    for (uint32_t p = 0; p < 2; ++p) {
      const CompressedPlane plane{.width = tile.inputWidth,
                                  .height = tile.inputHeight,
                                  .startX = tile.inputX,
                                  .startY = p == 0 ? tile.inputY : tile.inputY / 2u,
                                  .base = in.base[p],
                                  .length = in.length[p],
                                  .tileMode = 1,
                                  .continuation = 0,
                                  .runningOffset = 0};
      ProgramCompressed(*manager_->GetDma(ids[p], true), *records[p], plane, formats.in.dma, pack);
    }
    return;
  }
  if (formats.in.onePlane) {
    // A one-plane input is not split.
    CISPLogicalDMAQ8& dma = *manager_->GetDma(regs::kLumaInDma, false);
    ProgramPlain(dma, tile.inputWidth, tile.inputHeight, in.stride[0], formats.in.dma, pack, 0,
                 false);
    dma.address = in.base[0] + 2ull * tile.inputX + uint64_t{in.stride[0]} * tile.inputY;
    return;
  }
  for (uint32_t p = 0; p < 2; ++p) {
    ProgramPlain(
        *manager_->GetDma(p == 0 ? regs::kLumaInDma : regs::kChromaInDma, false), tile.inputWidth,
        tile.inputHeight, in.stride[p], formats.in.dma, pack,
        PlaneAddress(in.base[p], in.stride[p], formats.in.bytes, tile.inputX, tile.inputY, p),
        p == 1);
  }
}

void CIspEngineAgentBesQ8::ProgramOutput(const wire::sCBesWarpTile& tile,
                                         const TileFormats& formats, const Planes& out,
                                         bool continuation) {
  const uint32_t pack = formats.out.pack;
  const bool compressed = compress_.outputCompressed != 0;
  driver_->SetBesProcTileConfig(0, !formats.out.onePlane, !formats.in.onePlane, compressed);
  if (compressed) {
    const wire::sCIspCompressPlane* records[2] = {&compress_.output.luma, &compress_.output.chroma};
    const uint32_t ids[2] = {regs::kCompressedLumaOutDma, regs::kCompressedChromaOutDma};
    for (uint32_t p = 0; p < 2; ++p) {
      const CompressedPlane plane{.width = tile.outputWidth,
                                  .height = tile.outputHeight,
                                  .startX = p == 0 ? tile.outputX : tile.outputX / 2u,
                                  .startY = p == 0 ? tile.outputY : tile.outputY / 2u,
                                  .base = out.base[p],
                                  .length = out.length[p],
                                  .tileMode = 2,
                                  .continuation = static_cast<uint8_t>(continuation ? 1 : 0),
                                  .runningOffset = compressedOffset_[p]};
      ProgramCompressed(*manager_->GetDma(ids[p], true), *records[p], plane, formats.out.dma, pack);
    }
    return;
  }
  const uint32_t planes = formats.out.onePlane ? 1 : 2;
  for (uint32_t p = 0; p < planes; ++p) {
    ProgramPlain(
        *manager_->GetDma(p == 0 ? regs::kLumaOutDma : regs::kChromaOutDma, false),
        tile.outputWidth, tile.outputHeight, out.stride[p], formats.out.dma, pack,
        PlaneAddress(out.base[p], out.stride[p], formats.out.bytes, tile.outputX, tile.outputY, p),
        p == 1);
  }
}

void CIspEngineAgentBesQ8::StartTile(bool single) {
  const eDataSource source = single ? regs::kOneScalerSource : regs::kTwoScalerSource;
  const uint32_t lane = single ? 0 : 2;
  (void)client_->DataDestinationConfig(source, kWarpDestination, requestIndex_);
  (void)client_->SourceGo(source, requestIndex_, managerIndex_, static_cast<uint32_t>(semaphore_),
                          0, lane, false);
  (void)KS_wait(semaphore_);
}
