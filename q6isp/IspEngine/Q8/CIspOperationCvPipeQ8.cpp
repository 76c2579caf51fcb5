// The computer-vision statistics pipe: its packets, DMA set-up, run and result record.
#include "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/operation_dma.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/common/misc/SysUtil.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationCvPipeQ8";

constexpr uint32_t kPackets = 2;
constexpr uint32_t kTimeoutTicks = 100;  ///< 100 ms.
constexpr uint32_t kLane = 2;

/// What the record's first bit (the second pipe) selects.
struct Pipe {
  eDataSource source;
  uint32_t section;
  uint32_t pipeSelEntry;
  uint32_t pipeSelValue;
  uint32_t offset;  ///< Added to every register of the first pipe.
  uint32_t dmas[3];
};
constexpr Pipe kPipes[2] = {{14, 50, 11, 33, 0, {254, 255, 256}},
                            {15, 51, 12, 46, 0x38490 - 0x2C000, {257, 258, 259}}};

constexpr uint32_t kFirstPacket = 0x2'C000, kSecondPacket = 0x2'C040;
constexpr uint32_t kSecondWords = 64;  ///< 256 bytes: 0x2C040-0x2C13F.
constexpr uint32_t kResultBase = 0x2'C0F4;

uint32_t Pack(uint32_t low, uint32_t lowMask, uint32_t high, uint32_t highMask) {
  return (low & lowMask) | (high & highMask) << 16;
}

/// The second packet's words, by offset from 0x2C040.
void FillStatistics(uint32_t* words, const CIspOperationCvPipeQ8::Config& c) {
  const auto at = [&](uint32_t offset) -> uint32_t& { return words[(offset - kSecondPacket) / 4]; };
  at(0x2'C040) = 0;
  at(0x2'C044) = Pack(c.cropX, 0xFFF, c.cropY, 0x1FFF);
  at(0x2'C048) = Pack(c.window[0], 0xFFFF, c.window[2], 0xFFFF);
  at(0x2'C04C) = Pack(c.window[1], 0xFFFF, c.window[3], 0xFFFF);
  at(0x2'C050) = Pack(c.window[4], 0xFFFF, c.window[6], 0xFFFF);
  at(0x2'C054) = Pack(c.window[5], 0xFFFF, c.window[7], 0xFFFF);
  at(0x2'C05C) = (c.invert & 1u) ^ 1u;
  for (uint32_t i = 0; i < 3; ++i) at(0x2'C068 + 4 * i) = c.thresholds[i] & 0x1'FFFFu;
  for (uint32_t i = 0; i < 9; ++i) at(0x2'C074 + 4 * i) = c.coefficients[i];
  for (uint32_t i = 0; i < 6; ++i) at(0x2'C098 + 4 * i) = c.levels[i] & 0x1'FFFFu;
  for (uint32_t i = 0; i < 3; ++i) at(0x2'C0B0 + 4 * i) = c.scales[i];
  at(0x2'C0D8) = c.extraInput & 1u;
  at(0x2'C0DC) = c.cropX & 0xFFFu;
  at(0x2'C0E0) = Pack(c.outputWindow[0], 0xFFF, c.outputWindow[1], 0x1FFF);
  at(0x2'C0E4) = Pack(c.outputWindow[2], 0xFFF, c.outputWindow[3], 0x1FFF);
  at(0x2'C0E8) = Pack(c.gains[0], 0xFFFF, c.gains[3], 0xFFFF);
  at(0x2'C0EC) = Pack(c.gains[1], 0xFFFF, c.gains[4], 0xFFFF);
  at(0x2'C0F0) = Pack(c.gains[2], 0xFFFF, c.gains[5], 0xFFFF);
}

}  // namespace

CIspOperationCvPipeQ8::CIspOperationCvPipeQ8(const char* name, CObject* parent,
                                             const Config* config, void* pioMemory,
                                             uint32_t pioBytes)
    : CIspOperationQ8(name, parent) {
  AttachPio(pioMemory, pioBytes, kPacketAreaBytes);
  const sDmaRow rows[] = {
      {0, kPipes[0].dmas[0], {}}, {1, kPipes[0].dmas[1], {}}, {2, kPipes[0].dmas[2], {}}};
  AllocateKindRecord(rows, std::size(rows));
  genericPacketCount = kPackets;
  dataSource = kPipes[0].source;
  SetSection(kPipes[0].section);
  operationType = kCvPipe;
  if (config != nullptr) setConfig(*config);
}

CIspOperationCvPipeQ8::~CIspOperationCvPipeQ8() = default;

void CIspOperationCvPipeQ8::GetPIOMemroySize(unsigned int* packetBytes,
                                             unsigned int* reservedBytes) {
  if (packetBytes != nullptr) *packetBytes = kPacketAreaBytes;
  if (reservedBytes != nullptr) *reservedBytes = kReservedAreaBytes;
}

void CIspOperationCvPipeQ8::setConfig(const Config& in) {
  Config config;
  std::memcpy(&config, &in, sizeof(config));
  const uint32_t second = config.control & 1u;
  const Pipe& pipe = kPipes[second];
  ClearConfig();
  dataSource = pipe.source;
  SetSection(pipe.section);
  SharedControlSet(pipe.pipeSelEntry, pipe.pipeSelValue);
  operationType = kCvPipe;
  kindFlags =
      static_cast<uint16_t>(second | (config.extraInput & 1u) << 1 | (config.invert & 1u) << 2);
  auto* rows = const_cast<sDmaRow*>(DmaRows());
  for (uint32_t i = 0; i < 3; ++i) rows[i].dma = pipe.dmas[i];

  uint32_t* data = PacketData(kPackets);
  std::memset(data, 0, (2 + kSecondWords) * 4);
  data[0] = (config.mode & 0x7u) << 4;
  data[1] = Pack(config.inputWidth, 0x3FFF, config.inputHeight, 0x1FFF);
  FillStatistics(data + 2, config);
  BuildGenericPacket(0, data, kFirstPacket + pipe.offset, 8, true);
  BuildGenericPacket(1, data + 2, kSecondPacket + pipe.offset, kSecondWords * 4, true);
  genericPacketCount = kPackets;
}

void CIspOperationCvPipeQ8::resetConfig(Config& config) { std::memset(&config, 0, sizeof(config)); }

int CIspOperationCvPipeQ8::ISRCvPipeDone(void* context, unsigned int status, eQeltInterruptSource,
                                         unsigned int, unsigned int semaphore) {
  if ((status & kDoneBits) != 0) {
    static_cast<RunTimeResource*>(context)->interruptTime = IspTimeCodeGet();
    SignalDone(semaphore);
  }
  return 1;
}

int CIspOperationCvPipeQ8::RunTimeResource::Acquire() {
  return CIspOperationRuntimeResourceQ8::Acquire(ISRCvPipeDone);
}

int CIspOperationCvPipeQ8::RunTimeResource::Release() {
  return CIspOperationRuntimeResourceQ8::Release();
}

// The pipe's DMAs take their buffers as they stand: no format map and no start pixel.
int CIspOperationCvPipeQ8::configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                     unsigned int count) {
  return ConfigureDMAs(manager, slots, count,
                       [](CISPLogicalDMAQ8& dma, const _sBufferInfo& buffer, uint32_t) {
                         const auto bus = hal::Translate(hal::Address(buffer.address));
                         if (!bus.has_value() || bus->value() >= (uint64_t{1} << 32)) return false;
                         dma.width = static_cast<uint16_t>(buffer.width);
                         dma.height = static_cast<uint16_t>(buffer.height);
                         dma.pixelFormat = buffer.pixelFormat;
                         dma.stride = static_cast<uint16_t>(buffer.stride);
                         dma.address = bus->value();
                         dma.packType = 1;
                         dma.inputFlag = 0;
                         dma.offsetX = 0;
                         dma.offsetY = 0;
                         dma.ctlMid = 0;
                         dma.ctlHigh = 1;
                         dma.SetEnable(true);
                         return true;
                       });
}

int CIspOperationCvPipeQ8::Operate(RunTimeResource& resource, q6isp::wire::sCIspBuffer* buffers) {
  if (resource.client == nullptr || resource.requestShadow == nullptr) {
    VRN_ERROR("%s: no request shadow, run refused", NameGet());
    return -1;
  }
  resource.ClearSlots();
  for (unsigned slot = 0; slot < kSlots; ++slot) resource.FillSlot(slot, buffers[slot]);
  void* extra = (kindFlags & 2u) != 0 ? &buffers[3] : nullptr;
  if (!ResultBanksReady(extra)) return -1;
  if (configDMA(resource.dmaManager, resource.SlotPointers(kSlots), kSlots) != 0) return -1;
  const int status = resource.Start(*this, extra, kLane, kTimeoutTicks);
  if (status != 0) VRN_ERROR("CvPipe timeout after 100ms %d", status);
  return status;
}

void CIspOperationCvPipeQ8::ReadAllResultFromHW(uint32_t bank, void* context) {
  if (context == nullptr) return;
  const auto destination = ResultDestination(bank, context, sizeof(sResult));
  if (!destination.has_value()) return;
  CIspHWRegConfig& registers = *CIspHWRegConfig::pHWBank[bank];
  const uint32_t base = kResultBase + kPipes[kindFlags & 1u].offset;
  const auto reg = [&](uint32_t offset) { return registers.ReadRegValue(base + offset); };
  sResult result;
  for (uint32_t k = 0; k < 3; ++k) {
    result.sums[k] = reg(4 * k);
    const uint32_t halves = reg(12 + 4 * k);
    result.lows[k] = static_cast<uint16_t>(halves);
    result.highs[k] = static_cast<uint16_t>(halves >> 16);
    result.first[k] = uint64_t{reg(36 + 4 * k)} << 32 | reg(24 + 4 * k);
    result.second[k] = uint64_t{reg(60 + 4 * k)} << 32 | reg(48 + 4 * k);
  }
  std::memcpy(destination->data(), &result, sizeof(result));
}
