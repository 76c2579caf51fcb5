// The resize and key-point pass: its packets, DMA set-up, run and result record.
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"

#include <algorithm>
#include <cstring>

#include "base/bits.h"
#include "hal/memory.h"
#include "hal/registers.h"
#include "q6isp/IspEngine/Q8/operation_dma.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/wire/register_banks.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationResKeyQ8";

constexpr eDataSource kSource = 18;
constexpr uint32_t kSection = 46;
constexpr uint32_t kPipeSelEntry = 7, kPipeSelValue = 31;

// The block at 0x80000 and its packets.
constexpr uint32_t kBlock = 0x8'0000;
constexpr uint32_t kImageWords = 85;  ///< 340 bytes: 0x80000-0x80153.
constexpr uint32_t kControlOffset = 0x8'002C;
constexpr uint32_t kTableOffset = 0x8'0030;
constexpr uint32_t kTableWords = 65;
constexpr uint32_t kPackets = 3;
constexpr base::Bit kImageOnly{9};  ///< Of mode word A.

// Register words of the image, by offset from the block.
constexpr uint32_t kSize = 0x00, kStart = 0x04, kModeA = 0x20, kModeB = 0x24, kSize2 = 0x28;
constexpr uint32_t kKeyThresholds = 0x34, kKeyLimits = 0x38, kKernel = 0x3C;
constexpr uint32_t kGrid0 = 0x108, kGrid1 = 0x10C, kGrid2 = 0x110, kGrid3 = 0x114;
constexpr uint32_t kResizeSteps = 0x11C, kResizeSize = 0x120, kResizePhases = 0x124;
constexpr uint32_t kEnable = 0x12C, kSize3 = 0x130;

// Results, by offset from the bank.
constexpr uint32_t kResultCount = 0x8'0118, kResultSum = 0x8'0104, kResultGrid = 0x8'00A0;

/// Mode word A and B: (source bit, width, destination bit).
struct BitMove {
  uint8_t from;
  uint8_t width;
  uint8_t to;
};
constexpr BitMove kModeAMoves[] = {{0, 1, 0},   {1, 1, 3},   {2, 2, 4},   {4, 1, 6},
                                   {5, 4, 8},   {9, 1, 14},  {10, 1, 16}, {11, 2, 17},
                                   {13, 2, 19}, {15, 1, 24}, {16, 1, 25}, {17, 3, 28}};
constexpr BitMove kModeBMoves[] = {{0, 2, 0},   {2, 1, 4},   {3, 3, 8},   {6, 2, 11}, {8, 2, 13},
                                   {10, 1, 16}, {11, 1, 17}, {12, 1, 20}, {13, 6, 21}};

template <size_t N>
uint32_t MoveBits(uint32_t word, const BitMove (&moves)[N]) {
  uint32_t out = 0;
  for (const BitMove& move : moves) {
    const uint32_t field = (word >> move.from) & static_cast<uint32_t>(base::LowBits(move.width));
    out |= field << move.to;
  }
  return out;
}

uint32_t Pack(uint32_t low, unsigned lowBits, uint32_t high, unsigned highBits) {
  return (low & static_cast<uint32_t>(base::LowBits(lowBits))) |
         (high & static_cast<uint32_t>(base::LowBits(highBits))) << 16;
}

/// The kind's DMAs in slot order.
constexpr CIspOperationQ8::sDmaRow kDmaRows[] = {{0, 238, {}}, {1, 240, {}}, {2, 239, {}},
                                                 {3, 241, {}}, {4, 242, {}}, {5, 243, {}}};
constexpr uint32_t kOneLineDma = 239;

}  // namespace

CIspOperationResKeyQ8::CIspOperationResKeyQ8(const char* name, CObject* parent,
                                             const Config* config, void* pioMemory,
                                             uint32_t pioBytes)
    : CIspOperationQ8(name, parent) {
  CommonInit(config, pioMemory, pioBytes);
}

CIspOperationResKeyQ8::~CIspOperationResKeyQ8() = default;

void CIspOperationResKeyQ8::CommonInit(const Config* config, void* pioMemory, uint32_t pioBytes) {
  if (kindRecord == nullptr) {
    AttachPio(pioMemory, pioBytes, kPacketAreaBytes);
    AllocateKindRecord(kDmaRows, std::size(kDmaRows));
    genericPacketCount = kPackets;
    dataSource = kSource;
    SetSection(kSection);
    operationType = kResKey;
  }
  if (config != nullptr) setConfig(*config);
}

uint32_t CIspOperationResKeyQ8::GetPIOMemroySize(unsigned int* packetBytes,
                                                 unsigned int* reservedBytes) {
  if (packetBytes != nullptr) *packetBytes = kPacketAreaBytes;
  if (reservedBytes != nullptr) *reservedBytes = kReservedAreaBytes;
  return kPacketAreaBytes + kReservedAreaBytes;
}

void CIspOperationResKeyQ8::setConfig(const Config& in) {
  Config config;
  std::memcpy(&config, &in, sizeof(config));
  ClearConfig();
  dataSource = kSource;
  SetSection(kSection);
  SharedControlSet(kPipeSelEntry, kPipeSelValue);
  operationType = kResKey;

  uint32_t* image = PacketData(kPackets);
  uint32_t* control = image + kImageWords;
  uint32_t* table = control + 1;
  std::memset(image, 0, (kImageWords + 1 + kTableWords) * sizeof(uint32_t));
  const auto at = [&](uint32_t offset) -> uint32_t& { return image[offset / 4]; };
  at(kSize) = Pack(config.width, 13, config.height, 13);
  at(kStart) = 1;
  at(kModeA) = MoveBits(config.modeA, kModeAMoves);
  at(kModeB) = MoveBits(config.modeB, kModeBMoves);
  at(kSize2) = Pack(config.width, 13, config.height, 14);
  at(kKeyThresholds) = Pack(config.keyThreshold0, 11, config.keyThreshold1, 12);
  at(kKeyLimits) = Pack(config.keyLimit0, 9, config.keyLimit1, 10);
  for (uint32_t i = 0; i < std::size(config.kernel); ++i) at(kKernel + 4 * i) = config.kernel[i];
  at(kGrid0) = (config.gridWord0 & 0x3FFu) | (config.gridWord1 & 0x3FFu) << 10;
  at(kGrid1) = (config.gridWord1 >> 10) & 0xFu;
  at(kGrid2) = config.gridWord2 & 0xF'FFFFu;
  at(kGrid3) = config.gridWord3 & 0x7FFu;
  at(kResizeSteps) = Pack(config.resizeStepX, 11, config.resizeStepY, 12);
  at(kResizeSize) = Pack(config.resizeWidth, 12, config.resizeHeight, 13);
  at(kResizePhases) = (config.resizePhase0 & 0x7Fu) | (config.resizePhase1 & 0x7Fu) << 8;
  at(kEnable) = 1;
  at(kSize3) = Pack(config.width, 13, config.height, 13);
  *control = 0;
  for (uint32_t i = 0; i < kTableWords; ++i) table[i] = config.table[i];

  BuildGenericPacket(0, image, kBlock, kImageWords * 4, true);
  BuildGenericPacket(1, control, kControlOffset, 4, true);
  BuildGenericPacket(2, table, kTableOffset, kTableWords * 4, true);
  genericPacketCount = kImageOnly.in(config.modeA) ? 1 : kPackets;
  kindFlags = 1;
}

void CIspOperationResKeyQ8::resetConfig(Config& config) {
  std::memset(&config, 0, sizeof(config));
  config.control &= ~0x3u;
  config.modeA |= 1;
  config.enable = 1;
}

int CIspOperationResKeyQ8::ISRKeyProcDone(void*, unsigned int status, eQeltInterruptSource,
                                          unsigned int, unsigned int semaphore) {
  if ((status & kDoneBits) != 0) SignalDone(semaphore);
  return 1;
}

void CIspOperationResKeyQ8::PrepareDMANew(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                          unsigned int count, bool) {
  (void)configDMA(manager, slots, count);
}

int CIspOperationResKeyQ8::configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                     unsigned int count) {
  return ConfigureDMAs(manager, slots, count,
                       [](CISPLogicalDMAQ8& dma, const _sBufferInfo& buffer, uint32_t id) {
                         return operation_dma::ProgramMapped(dma, buffer, id == kOneLineDma, true);
                       });
}

int CIspOperationResKeyQ8::Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer** buffers,
                                   unsigned short count) {
  if (resource.client == nullptr || resource.requestShadow == nullptr) {
    VRN_ERROR("%s: no request shadow, run refused", NameGet());
    return -1;
  }
  resource.ClearSlots();
  void* extra = nullptr;
  for (unsigned short i = 0; i < count; ++i) {
    if (buffers[i] == nullptr) continue;
    const uint32_t slot = buffers[i]->slotIndex;
    if (slot >= kSlots) {
      VRN_ERROR("%s: slot %u is not a slot of the pass", NameGet(), slot);
      return -1;
    }
    resource.FillSlot(slot, *buffers[i]);
    if (slot == kResultSlot) extra = buffers[i];
  }
  if (!ResultBanksReady(extra)) return -1;
  if (configDMA(resource.dmaManager, resource.SlotPointers(kSlots), kSlots) != 0) return -1;
  return resource.Start(*this, extra, 0, 0);
}

void CIspOperationResKeyQ8::ReadAllResultFromHW(uint32_t bank, void* context) {
  if (context == nullptr) {
    VRN_ERROR("Readback context is null");
    return;
  }
  // The record goes into the buffer that the context names, as far as that buffer's geometry
  // reaches when it has one.
  q6isp::wire::sCIspBuffer buffer;
  std::memcpy(&buffer, context, sizeof(buffer));
  const uint64_t room = uint64_t{buffer.stride != 0 ? buffer.stride : buffer.width} * buffer.height;
  const bool shaped = buffer.stride != 0 || buffer.width != 0 || buffer.height != 0;
  const size_t bytes =
      shaped ? static_cast<size_t>(std::min<uint64_t>(sizeof(sResult), room)) : sizeof(sResult);
  const auto destination = ResultDestination(bank, context, bytes);
  if (!destination.has_value()) return;
  const hal::Window registers{hal::Address(q6isp::wire::BankBase(bank))};
  sResult result;
  result.count = registers.read32(kResultCount);
  result.sum = registers.read32(kResultSum);
  for (uint32_t i = 0; i < 5; ++i) {
    for (uint32_t j = 0; j < 5; ++j)
      result.grid[5 * i + j] = registers.read32(kResultGrid + 4 * (5 * j + i));
  }
  std::memcpy(destination->data(), &result, bytes);
}

void InfoKeyConfig(const q6isp::wire::sCIspGeneralProcessGCPrimConf_MalvorResKey&, unsigned int) {}
