// The side-band inputs' stream selection and routing, and the outputs' DMA.
#include "q6isp/drivers/FE/Q8/CSideBandDrvQ8.h"

#include <array>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint64_t kBank0 = q6isp::wire::config_block::kBase;

// Input and output blocks alternate with a common step of 0xA4: output 0 is at 0x1C140, input 0 at
// 0x1C19C, output 1 at 0x1C1E4.
constexpr uint64_t InputBlock(uint32_t n) { return 0x1C19C + 0xA4 * n; }
constexpr uint64_t InputDestinationWord(uint32_t n) { return 0x48C + 4 * n; }
constexpr uint64_t OutputBlock(uint32_t n) { return 0x1C140 + 0xA4 * n; }
// The last channel breaks the 0xE0 spacing of the others, so the offsets are listed. The output's
// index selects the entry and must be 0-4.
constexpr std::array<uint64_t, 5> kOutputDma = {0x90744, 0x90824, 0x90904, 0x909E4, 0x90A5C};

/// The interrupt sources of input n and output n.
constexpr eQeltInterruptSource InputSource(uint32_t n) {
  // Inputs take the even source numbers from 8 and outputs the odd ones from 9, so input 2 is
  // source 12 and output 2 is source 13.
  return static_cast<eQeltInterruptSource>(8 + 2 * n);
}
constexpr eQeltInterruptSource OutputSource(uint32_t n) {
  return static_cast<eQeltInterruptSource>(9 + 2 * n);
}

constexpr base::Bit kBlockEnable{0};
/// A stream slot's word, 1 + slot.
namespace slot {
constexpr base::Bit kEnable{0};
constexpr base::Bit kStreamFlag{2};
constexpr base::Field kDestination{.shift = 3, .width = 3};
constexpr base::Field kStreamId{.shift = 6, .width = 8};
}  // namespace slot
constexpr base::Bit kGo{0};
// One bit per output, bits 4 to 8, so a single input can feed several outputs.
constexpr base::Field kDestinations{.shift = 4, .width = 5};
constexpr eSBDataDestination kNoDestination = 0xFFFF'FFFF;

namespace out {
constexpr base::Bit kResetFlag{9};
constexpr uint32_t kChainLow = 1 * 4, kChainHigh = 2 * 4;
constexpr uint32_t kBandwidth = 10 * 4;
constexpr uint32_t kStreamSize = 11 * 4;
constexpr base::Field kSize16{.shift = 0, .width = 24};
constexpr uint32_t kDmaEnable = 0, kDmaAddress = 4 * 4, kDmaSize = 5 * 4;
constexpr base::Field kAddress{.shift = 6, .width = 26};
constexpr base::Field kSize8{.shift = 0, .width = 26};
}  // namespace out

hal::Window Bank0(uint64_t offset) { return hal::Window(hal::Address(kBank0 + offset)); }

}  // namespace

CSideBandInDrvQ8::CSideBandInDrvQ8(const char* name, CObject* parent, uint32_t input)
    : CSideBandInDrv(name, parent, input),
      block(Bank0(InputBlock(input))),
      destinationWord(Bank0(InputDestinationWord(input))) {}

uint32_t CSideBandInDrvQ8::Reset() {
  block.update32(0, kBlockEnable, true);
  return 0;
}

void CSideBandInDrvQ8::StreamIDSelect(bool enable, uint32_t index, uint32_t streamId,
                                      eSBDataDestination destination) {
  CLogger::Log("%s: %d %d %x %d\n", "StreamIDSelect", enable, index, streamId, destination);
  // Word 0 is the block's control, so slot 0 is at byte offset 4.
  const uint64_t word = 4 * (1 + uint64_t{index});
  uint32_t value = block.read32(word);
  // A slot without a destination stays disabled even if `enable` is true; the 7 that the mask
  // below then leaves in the destination field goes with a disabled slot. On a zero word, enabling
  // stream 0x12 for destination 2 with no mode flag gives 0x491.
  value = slot::kEnable.with(value, enable && destination != kNoDestination);
  value = slot::kStreamFlag.with(value, modeFlag != 0);
  value = slot::kDestination.with(value, destination & 7);
  value = slot::kStreamId.with(value, streamId);
  block.write32(word, value);
}

void CSideBandInDrvQ8::Destination(eSBDataDestination destination) {
  uint32_t value = destinationWord.read32(0);
  if (destination == kNoDestination) {
    value = kDestinations.with(value, 0);
  } else {
    // Destinations add up over calls: 1 and then 3 leave bits 5 and 7 set. Passing kNoDestination
    // is the way to clear them, so do that before choosing a new set. Other values must be 0-4 to
    // land in the field.
    value |= uint32_t{1} << (4 + destination);
  }
  // Each change also clears the go bit, so Go has to be called after the last Destination.
  destinationWord.write32(0, kGo.with(value, false));
}

void CSideBandInDrvQ8::Go() { destinationWord.update32(0, kGo, true); }

void CSideBandInDrvQ8::Enable(bool enable) {
  // The block is enabled in both cases; `enable` decides whether its interrupt source is unmasked.
  block.update32(0, kBlockEnable, true);
  CConfigDrvQ8* config = CConfigDrvQ8::Instance();
  if (enable) {
    config->Unmask(InputSource(static_cast<uint32_t>(input)));
  } else {
    config->Mask(InputSource(static_cast<uint32_t>(input)));
  }
}

CSideBandOutDrvQ8::CSideBandOutDrvQ8(const char* name, CObject* parent,
                                     eSBDataDestination destination)
    : CSideBandOutDrv(name, parent, destination),
      block(Bank0(OutputBlock(destination))),
      dma(Bank0(kOutputDma[destination])) {}

uint32_t CSideBandOutDrvQ8::Reset() {
  block.update32(0, out::kResetFlag, false);
  return 0;
}

void CSideBandOutDrvQ8::StreamSize(uint32_t bytes) {
  // The size is stored in units of 16 bytes and a remainder is dropped, so 4096 and 4100 both give
  // 256.
  block.update32(out::kStreamSize, out::kSize16, bytes >> 4);
}

void CSideBandOutDrvQ8::QChainSet(uint32_t bit) {
  // A 64-bit mask with one bit set, split over two words: bit 35 writes 0 to the low word and 8 to
  // the high one. Both are overwritten, so each call replaces the previous choice.
  const uint64_t mask = uint64_t{1} << (bit & 63);
  (void)block.read32(out::kChainLow);
  block.write32(out::kChainLow, static_cast<uint32_t>(mask));
  (void)block.read32(out::kChainHigh);
  block.write32(out::kChainHigh, static_cast<uint32_t>(mask >> 32));
}

void CSideBandOutDrvQ8::UpdateBandwidth(uint32_t a, uint32_t b) {
  // Takes the values as they are, without scaling. Each keeps 7 bits, so 130 becomes 2.
  block.write32(out::kBandwidth, (a & 127) | (b & 127) << 8);
}

void CSideBandOutDrvQ8::OutputDMAConfig(uint64_t address, uint32_t bytes) {
  // The address field starts at bit 6, so the address goes in as a multiple of 64 bytes and its
  // low six bits are dropped. The size below counts units of 8 bytes.
  dma.update32(out::kDmaAddress, out::kAddress, address >> 6);
  dma.update32(out::kDmaSize, out::kSize8, bytes >> 3);
}

// Separate from Enable, which handles the interrupt source. Set the address and size first, so
// that the channel does not start on old ones.
void CSideBandOutDrvQ8::OutputDMAEnable(bool enable) {
  dma.update32(out::kDmaEnable, kBlockEnable, enable);
}

void CSideBandOutDrvQ8::Enable(bool enable) {
  CConfigDrvQ8* config = CConfigDrvQ8::Instance();
  if (enable) {
    config->Unmask(OutputSource(destination));
  } else {
    config->Mask(OutputSource(destination));
  }
}
