// The normalised cross-correlation pass: its packets, DMA set-up and run.
#include "q6isp/IspEngine/Q8/CIspOperationNccQ8.h"

#include <cstring>

#include "q6isp/IspEngine/Q8/operation_dma.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationNccQ8";

constexpr eDataSource kSource = 21;
constexpr uint32_t kSection = 49;
constexpr uint32_t kPackets = 5;

constexpr uint32_t kBlock = 0x8'8000;
constexpr uint32_t kImageWords = 51;  ///< 204 bytes.
constexpr uint32_t kFirstControl = 0x9'05A4, kFirstTable = 0x9'05B0;
constexpr uint32_t kSecondControl = 0x9'05E4, kSecondTable = 0x9'05F0;
constexpr uint32_t kControlBytes = 12;
constexpr uint32_t kLengthMask = 0x3FFF'FFFF;  ///< Lengths are 30-bit counts.

constexpr CIspOperationQ8::sDmaRow kDmaRows[] = {
    {0, 250, {}}, {1, 251, {}}, {2, 252, {}}, {3, 253, {}}};
constexpr uint32_t kOneLineDma = 252;

/// The block image from the configuration words, by byte offset from the block.
void FillImage(uint32_t* image, const uint32_t* w) {
  const auto at = [&](uint32_t offset) -> uint32_t& { return image[offset / 4]; };
  at(0x00) = w[0] & 0x7FFF'DFFFu;  // Bits 0-12 and 14-30.
  at(0x04) = w[1] & 0x3u;
  at(0x14) = w[2];
  at(0x24) = 1;
  at(0x28) = w[4] & 0x3u;
  const uint32_t mode = w[5];
  const bool fixed = (mode & 1u) != 0;
  at(0x30) = fixed ? 1u : (mode & 0x10Fu);
  if (!fixed) {
    at(0x34) = (w[6] & 0x3FFu) << 16 | ((w[6] >> 16) & 0x3FFu);
    for (uint32_t i = 0; i < 20; ++i) at(0x38 + 4 * i) = w[7 + i];
  }
  at(0x8C) = (w[27] & 0x1Fu) | (w[27] & 0x7'0000u) | ((w[27] >> 19) & 1u) << 20;
  at(0x90) = (w[28] & 0xFFFFu) | (w[28] & 0x100'0000u);
  at(0x94) = w[29] & 0xFu;
  at(0x98) = (w[30] & 0x3u) | (w[30] & 0x1'0000u);
  at(0x9C) = (w[31] & 0x1FFFu) | (w[31] & 0xFFFF'0000u);
  for (uint32_t i = 0; i < 10; ++i) at(0xA0 + 4 * i) = w[32 + i];
}

}  // namespace

CIspOperationNccQ8::CIspOperationNccQ8(const char* name, CObject* parent, const Config* config,
                                       void* pioMemory, uint32_t pioBytes)
    : CIspOperationQ8(name, parent) {
  AttachPio(pioMemory, pioBytes, kPacketAreaBytes);
  AllocateKindRecord(kDmaRows, std::size(kDmaRows));
  genericPacketCount = kPackets;
  dataSource = kSource;
  SetSection(kSection);
  operationType = kNcc;
  if (config != nullptr) (void)setConfig(*config);
}

CIspOperationNccQ8::~CIspOperationNccQ8() = default;

int CIspOperationNccQ8::setConfig(const Config& config) {
  ClearConfig();
  dataSource = kSource;
  SetSection(kSection);
  operationType = kNcc;
  const uint32_t n1 = config.first.length & kLengthMask;
  const uint32_t n2 = config.second.length & kLengthMask;
  if (n1 > Config::kTableWords || n2 > Config::kTableWords) {
    VRN_ERROR("%s: table lengths %u and %u exceed %u words", NameGet(), n1, n2,
              Config::kTableWords);
    genericPacketCount = 0;
    return -1;
  }
  uint32_t* image = PacketData(kPackets);
  std::memset(image, 0, kImageWords * 4);
  FillImage(image, config.words);
  auto* first = reinterpret_cast<Config::sTable*>(image + kImageWords);
  auto* second = first + 1;
  std::memcpy(first, &config.first, sizeof(*first));
  std::memcpy(second, &config.second, sizeof(*second));
  BuildGenericPacket(0, image, kBlock, kImageWords * 4, true);
  BuildGenericPacket(1, first, kFirstControl, kControlBytes, true);
  BuildGenericPacket(2, first->words, kFirstTable, n1 * 4, false);
  BuildGenericPacket(3, second, kSecondControl, kControlBytes, true);
  BuildGenericPacket(4, second->words, kSecondTable, n2 * 4, false);
  genericPacketCount = kPackets;
  return 0;
}

void CIspOperationNccQ8::resetConfig(Config& config) { std::memset(&config, 0, sizeof(config)); }

int CIspOperationNccQ8::ISRNccProcDone(void*, unsigned int status, eQeltInterruptSource,
                                       unsigned int, unsigned int semaphore) {
  if ((status & kDoneBits) != 0) SignalDone(semaphore);
  return 1;
}

void CIspOperationNccQ8::PrepareDMANew(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                       unsigned int count, bool) {
  (void)configDMA(manager, slots, count);
}

int CIspOperationNccQ8::configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                  unsigned int count) {
  return ConfigureDMAs(manager, slots, count,
                       [](CISPLogicalDMAQ8& dma, const _sBufferInfo& buffer, uint32_t id) {
                         return operation_dma::ProgramMapped(dma, buffer, id == kOneLineDma, false);
                       });
}

int CIspOperationNccQ8::Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer** buffers,
                                unsigned short count) {
  if (resource.client == nullptr || resource.requestShadow == nullptr || genericPacketCount == 0) {
    VRN_ERROR("%s: run refused", NameGet());
    return -1;
  }
  resource.ClearSlots();
  for (unsigned short i = 0; i < count; ++i) {
    if (buffers[i] == nullptr) continue;
    if (buffers[i]->slotIndex >= kSlots) {
      VRN_ERROR("%s: slot %u is not a slot of the pass", NameGet(), buffers[i]->slotIndex);
      return -1;
    }
    resource.FillSlot(buffers[i]->slotIndex, *buffers[i]);
  }
  if (configDMA(resource.dmaManager, resource.SlotPointers(kSlots), kSlots) != 0) return -1;
  return resource.Start(*this, nullptr, 0, 0);
}
