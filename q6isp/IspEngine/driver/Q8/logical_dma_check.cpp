// Whether a DMA, as its registers in a hardware bank describe it, reaches only wired memory: its
// main range, and for a compressed DMA its header and body, for a compander DMA the compander's
// length. The check reads the bank, not a logical DMA.
#include <algorithm>
#include <cstdint>

#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/driver/Q8/CIspEngineSanityCheckQ8.h"
#include "q6isp/IspEngine/driver/Q8/logical_dma_registers.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/IspEngine/wire/register_map.h"

namespace {

using namespace logical_dma;
namespace wire = q6isp::wire;

/// The register words of one block of a bank.
class BankBlock {
 public:
  BankBlock(hal::Window banks, eRegisterBank bank, uint32_t offset)
      : block_(banks.at(wire::kBankStride * (bank & 1) + offset)) {}
  uint32_t operator[](uint32_t word) const { return block_.read32(4 * word); }

 private:
  hal::Window block_;
};

uint32_t CheckShiftOf(uint32_t dma) {
  for (const wire::LengthShift& row : wire::kCheckShifts) {
    if (row.dma == dma) return row.shift;
  }
  return 0;
}

uint32_t KindOf(const wire::sDmaDesc& record) {
  const bool reads = wire::ReadsMemory(record);
  switch (record.size) {
    case 36:
      return reads ? CISPLogicalDMAQ8::kRead2D : CISPLogicalDMAQ8::kNoLayout;
    case 44:
      return reads ? CISPLogicalDMAQ8::kRead2DWide : CISPLogicalDMAQ8::kNoLayout;
    case 52:
      return reads ? CISPLogicalDMAQ8::kNoLayout : CISPLogicalDMAQ8::kWrite2D;
    case 68:
      return reads ? CISPLogicalDMAQ8::kNoLayout : CISPLogicalDMAQ8::kWrite2DWide;
    case 28:
      return reads ? CISPLogicalDMAQ8::kReadLinear : CISPLogicalDMAQ8::kWriteLinear;
    default:
      return CISPLogicalDMAQ8::kNoLayout;
  }
}

bool Wired(uint32_t address, int32_t length) {
  return CIspEngineSanityCheck::CheckAgainstCMMU(hal::Address(address), length, nullptr, nullptr);
}

/// Where a 2-D DMA's geometry lies in its block, by kind.
struct Geometry {
  uint32_t format;
  uint32_t address;
  uint32_t stride;
  uint32_t height;
  uint32_t windowStart;  ///< Word; 0 for none.
};

/// The words 13-16 of a wide write DMA hold x0, x1, y0, y1.
constexpr uint32_t kWideWindowOrder[] = {0, 2, 1, 3};

/// The frame-compander DMAs whose compander block also carries the compressed lengths.
constexpr uint32_t kLengthCarriers[] = {154, 159, 166, 171};

/// The rows a 2-D DMA moves: its window's when any window field is set, else its height.
int32_t RowsOf(const BankBlock& dma, const Geometry& at, bool wide) {
  const int32_t height =
      static_cast<int32_t>(wide ? dma[at.height] & kMask20 : kHighHalf14.in(dma[at.height]));
  if (at.windowStart == 0) return height;
  uint32_t window[4];  // x0, y0, x1, y1
  if (wide) {
    for (uint32_t w = 0; w < 4; ++w)
      window[kWideWindowOrder[w]] = dma[at.windowStart + w] & kMask20;
  } else {
    const uint32_t start = dma[at.windowStart], end = dma[at.windowStart + 1];
    window[0] = start & kMask13;
    window[1] = start >> 16 & kMask13;
    window[2] = static_cast<uint32_t>(kLowHalf14.in(end));
    window[3] = static_cast<uint32_t>(kHighHalf14.in(end));
  }
  if (std::ranges::none_of(window, [](uint32_t field) { return field != 0; })) return height;
  return static_cast<int32_t>(window[3]) - static_cast<int32_t>(window[1]);
}

/// Rows x stride in the bytes of the pixel format. The hardware's arithmetic is 32-bit and
/// signed: it wraps.
int32_t FormatBytes(int64_t rowsTimesStride, uint32_t format) {
  const auto length = static_cast<int32_t>(rowsTimesStride);
  const uint32_t code = static_cast<uint32_t>(kFormatCode.in(format));
  const bool packed = kPack.in(format);
  if (code == 19)
    return packed ? static_cast<int32_t>(int64_t{length} * 2)
                  : static_cast<int32_t>(int64_t{length} * 10) / 8;
  if (code == 20) return length / 2;
  if (code == 21 && !packed) return static_cast<int32_t>(int64_t{length} * 10) / 16;
  return length;
}

}  // namespace

bool CISPLogicalDMAQ8::CheckCmpnRegById(_eISPHWQ8DMAId id, uint32_t& length, eRegisterBank bank,
                                        hal::Window banks) {
  const auto row = std::ranges::find(wire::kCompanderRows, id, &wire::CompanderRow::dma);
  if (row == wire::kCompanderRows.end() || wire::IsFrameCompanderRow(*row)) return false;
  const BankBlock compander(banks, bank, row->control);
  if (kCmpnMode.in(compander[0]) == 0) return false;
  length = compander[1];
  return true;
}

bool CISPLogicalDMAQ8::CheckCompRegById(_eISPHWQ8DMAId id, uint32_t& address, uint32_t& length,
                                        uint32_t& headerAddress, uint32_t& headerLength,
                                        eRegisterBank bank, hal::Window banks) {
  if (std::ranges::find(wire::kCompressionDmaIds, id) == wire::kCompressionDmaIds.end())
    return false;
  const wire::sDmaDesc* record = wire::DmaRecord(id + 1);
  const wire::sDmaDesc* own = wire::DmaRecord(id);
  if (record == nullptr || own == nullptr) return false;
  const BankBlock block(banks, bank, record->offset);
  const bool reads = wire::ReadsMemory(*own);
  // Read block: body start, body end, header end, control; write block: control, pitch, body
  // start, body end, header end.
  const uint32_t control = reads ? block[3] : block[0];
  if (!kCompEnable.in(control)) return false;
  const uint32_t bodyStart = reads ? block[0] : block[2];
  const uint32_t bodyEnd = reads ? block[1] : block[3];
  const uint32_t headerEnd = reads ? block[2] : block[4];
  headerAddress = address;
  headerLength = headerEnd - address;
  address = bodyStart;
  length = bodyEnd - bodyStart;
  if (std::ranges::find(kLengthCarriers, id) != std::end(kLengthCarriers)) {
    const auto row = std::ranges::find(wire::kCompanderRows, id, &wire::CompanderRow::dma);
    const BankBlock carrier(banks, bank, row->control);
    length = carrier[2];
    headerLength = carrier[3];
  }
  return true;
}

bool CISPLogicalDMAQ8::CheckDMAAddrAndLengthById(_eISPHWQ8DMAId id, int checkWrites,
                                                 eRegisterBank bank, hal::Window banks) {
  const wire::sDmaDesc* record = wire::DmaRecord(id);
  if (record == nullptr) return true;
  if (!wire::ReadsMemory(*record) && !checkWrites) return true;
  const uint32_t kind = KindOf(*record);
  if (!wire::IsChecked(*record) || kind == kNoLayout) return true;
  const BankBlock dma(banks, bank, record->offset);
  if (!kEnable.in(dma[0])) return true;

  if (kind == kReadLinear || kind == kWriteLinear) {
    const uint32_t address = dma[4];
    uint32_t length = (dma[5] & kLengthMask) << CheckShiftOf(id);
    (void)CheckCmpnRegById(id, length, bank, banks);
    return Wired(address, static_cast<int32_t>(length));
  }

  static constexpr Geometry kGeometry[] = {{3, 4, 5, 7, 0},  {}, {3, 4, 5, 9, 0},  {},
                                           {4, 5, 6, 8, 11}, {}, {4, 5, 6, 10, 13}};
  const Geometry& at = kGeometry[kind];
  const bool wide = kind == kRead2DWide || kind == kWrite2DWide;
  uint32_t address = dma[at.address];
  const int32_t length = FormatBytes(
      int64_t{RowsOf(dma, at, wide)} * static_cast<int32_t>(dma[at.stride]), dma[at.format]);
  uint32_t mainLength = static_cast<uint32_t>(length);
  uint32_t headerAddress = 0, headerLength = 0;
  (void)CheckCompRegById(id, address, mainLength, headerAddress, headerLength, bank, banks);
  if (headerAddress != 0 && !Wired(headerAddress, static_cast<int32_t>(headerLength))) return false;
  return Wired(address, static_cast<int32_t>(mainLength));
}
