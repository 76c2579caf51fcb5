// The vision pipes: their packets, the resize and multi-scale helpers, the DMA set-up, the run
// with its time-out diagnostics, and the result record.
#include "q6isp/IspEngine/Q8/CIspOperationVisPipeQ8.h"

#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "hal/registers.h"
#include "q6isp/IspEngine/Q8/operation_dma.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"
#include "q6isp/IspEngine/wire/register_banks.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationVisPipeQ8";

constexpr eDataSource kSource = 17;
constexpr uint32_t kSection = 45;
constexpr uint32_t kPipeSelEntry = 6, kPipeSelValue = 30;
constexpr uint32_t kTimeoutTicks = 100;  ///< 100 ms.
constexpr uint32_t kPdpSection = 0;

constexpr uint32_t kPipeBase[2] = {0x7'8000, 0x7'C000};
constexpr uint32_t kRegisterStart = 0x34;  ///< Packet 2, from the pipe's base.
constexpr uint32_t kRegisterWords = 258;   ///< 1,032 bytes.
constexpr uint32_t kTableControl = 0x48, kTable = 0x4C;
constexpr uint32_t kTableSlotBytes = 4624;
constexpr uint32_t kPacketsWithoutTable = 2, kPacketsWithTable = 4;

constexpr uint32_t kInputDma = 235, kOutputDma = 237;
constexpr unsigned kInputSlot = 0, kOutputSlot = 2, kSecondOutputSlot = 4;

/// `value` as unsigned fixed point with `fraction` bits, truncated and saturated.
uint32_t Fixed(double value, unsigned fraction) {
  return base::SaturateCast<uint32_t>(value * static_cast<double>(1u << fraction));
}

/// A vision-pipes DMA's format code and format flag word.
struct VisionDma {
  operation_dma::Format format;
  uint32_t formatFlag;
};

/// The input maps only the low six bits of its format (formats 0 and 1 themselves excepted), so
/// low bits 0-3 are refused too, and bit 6 clears its format flag word; the output maps its
/// format whole.
std::optional<VisionDma> VisionDmaOf(const CIspOperationQ8::_sBufferInfo& buffer, bool input) {
  uint32_t format = buffer.pixelFormat;
  uint32_t formatFlag = 1;
  if (input && format > 1) {
    formatFlag = (format & 0x40u) != 0 ? 0 : 1;
    format &= 0x3Fu;
    if (format <= 3) return std::nullopt;
  }
  const std::optional<operation_dma::Format> code = operation_dma::VisionFormat(format);
  if (!code.has_value()) return std::nullopt;
  return VisionDma{*code, formatFlag};
}

/// The time-out lines of one pipe in one bank: pdp and dpr, pre and lut, vnf and res, mms, ygoc
/// and rvc.
struct PipeLines {
  const char* pdp;
  const char* pre;
  const char* vnf;
  const char* mms;
  const char* ygoc;
};
/// By bank, then pipe.
constexpr PipeLines kPipeLines[2][2] = {
    {{"VisPipe pdp0(0) %d dpr0(0) %d", "VisPipe pre0(0) %d lut0(0) %d",
      "VisPipe vnf0(0) %d res0(0) %d", "VisPipe mms0(0) %d", "VisPipe ygoc0(0) %d rvc0(0) %d"},
     {"VisPipe pdp1(0) %d dpr1(0) %d", "VisPipe pre1(0) %d lut1(0) %d",
      "VisPipe vnf1(0) %d res1(0) %d", "VisPipe mms1(0) %d", "VisPipe ygoc1(0) %d rvc1(0) %d"}},
    {{"VisPipe pdp0(1) %d dpr0(1) %d", "VisPipe pre0(1) %d lut0(1) %d",
      "VisPipe vnf0(1) %d res0(1) %d", "VisPipe mms0(1) %d", "VisPipe ygoc0(1) %d rvc0(1) %d"},
     {"VisPipe pdp1(1) %d dpr1(1) %d", "VisPipe pre1(1) %d lut1(1) %d",
      "VisPipe vnf1(1) %d res1(1) %d", "VisPipe mms1(1) %d", "VisPipe ygoc1(1) %d rvc1(1) %d"}}};

}  // namespace

void getResizeConfig(ResizeConfig& out, const ResizeUserConfig& in) {
  out.inputWidth = in.inputWidth;
  out.inputHeight = in.inputHeight;
  out.outputWidth = in.outputWidth;
  out.outputHeight = in.outputHeight;
  out.cropX = Fixed(in.cropX, 3);
  out.cropY = Fixed(in.cropY, 3);
  const auto stepX = static_cast<float>(static_cast<double>(in.cropWidth) / in.outputWidth);
  const auto stepY = static_cast<float>(static_cast<double>(in.cropHeight) / in.outputHeight);
  out.stepX = Fixed(stepX, 16);
  out.stepY = Fixed(stepY, 16);
  out.inverseStepX = Fixed(1.0f / stepX, 16);
  out.inverseStepY = Fixed(1.0f / stepY, 16);
  const uint8_t down = stepX > 1.0f || stepY > 1.0f ? 1 : 0;
  out.downScaling = down;
  out.downScalingCopy = down;
}

CIspOperationVisPipeQ8::CIspOperationVisPipeQ8(const char* name, CObject* parent,
                                               const Config* config, void* pioMemory,
                                               uint32_t pioBytes)
    : CIspOperationQ8(name, parent) {
  AttachPio(pioMemory, pioBytes, kPacketAreaBytes);
  const sDmaRow rows[] = {{kInputSlot, kInputDma, {}}, {kOutputSlot, kOutputDma, {}}};
  AllocateKindRecord(rows, std::size(rows));
  genericPacketCount = kPacketsWithoutTable;
  dataSource = kSource;
  SetSection(kSection);
  operationType = kVisPipes;
  if (config != nullptr) (void)setConfig(*config);
}

CIspOperationVisPipeQ8::~CIspOperationVisPipeQ8() = default;

void CIspOperationVisPipeQ8::GetPIOMemroySize(unsigned int* packetBytes,
                                              unsigned int* reservedBytes) {
  if (packetBytes != nullptr) *packetBytes = kPacketAreaBytes;
  if (reservedBytes != nullptr) *reservedBytes = kReservedAreaBytes;
}

namespace {

/// The pipe's registers from 0x34 of its block, by offset from the block.
void FillPipe(uint32_t* words, const CIspOperationVisPipeQ8::Config& config,
              const CIspOperationVisPipeQ8::Config::sPipe& pipe) {
  const auto at = [&](uint32_t offset) -> uint32_t& {
    return words[(offset - kRegisterStart) / 4];
  };
  const bool pdp = (pipe.pdpEnable & 1u) != 0;
  if (pdp) {
    std::memcpy(words, pipe.pdpRegisters, sizeof(pipe.pdpRegisters));
  } else {
    at(0x34) = 1;  // The PDP stage is bypassed.
  }
  std::memset(&at(0x21C), 0, 32);
  std::memset(&at(0x23C), 0, 16);
  for (uint32_t stage : {0x128u, 0x1F0u, 0x21Cu, 0x23Cu, 0x24Cu}) at(stage) |= 1;
  const uint32_t p = pipe.control;
  const uint32_t shiftX = (p >> 5) & 3u, shiftY = (p >> 7) & 3u;
  at(0x1C0) = (p & 0x1Fu) | shiftX << 8 | shiftY << 10;
  at(0x1C4) = ((p >> 9) & 7u) | ((p >> 12) & 7u) << 4;
  at(0x1C8) = (at(0x1C8) & 0xFF00'0000u) | (pipe.mmsWord1 & 0xFF'FFFFu);
  at(0x3E4) =
      (pipe.resizerFlag & 1u) | (pipe.downScaling & 1u) << 4 | (pipe.downScalingCopy & 1u) << 5;
  const uint32_t inputShiftX = shiftX + ((p >> 4) & 1u);
  at(0x3E8) = ((config.inputWidth >> inputShiftX) & 0x1FFFu) |
              ((config.inputHeight >> shiftY) & 0x1FFFu) << 16;
  at(0x3EC) = (pipe.outputWidth & 0x1FFFu) | (pipe.outputHeight & 0x1FFFu) << 16;
  at(0x3F0) = pipe.cropX & 0x1'FFFFu;
  at(0x3F4) = pipe.cropY & 0x1'FFFFu;
  at(0x3F8) = pipe.stepX & 0x7'FFFFu;
  at(0x3FC) = pipe.stepY & 0x7'FFFFu;
  at(0x400) = pipe.inverseStepX & 0x7'FFFFu;
  at(0x404) = pipe.inverseStepY & 0x7'FFFFu;
  at(0x40C) = pipe.mmsWord0 & 1u;
  at(0x410) = pipe.outputWidth & 0xFFFu;
  at(0x414) = ((pipe.mmsWord0 >> 1) & 0xFFFu) | ((pipe.mmsWord0 >> 13) & 0x1FFFu) << 16;
  at(0x418) = (pipe.mmsExtra & 0xFFFu) | ((pipe.mmsExtra >> 12) & 0x1FFFu) << 16;
  at(0x41C) = pipe.mmsWord2;
  if (pdp) {
    at(kTable) = (at(kTable) & ~0xF'FFFFu) | (pipe.pdpTable[0] & 0xF'FFFFu);
    at(kTableControl) &= ~0xFFFu;
  }
}

}  // namespace

int CIspOperationVisPipeQ8::setConfig(const Config& in) {
  ClearConfig();
  dataSource = kSource;
  SetSection(kSection);
  SharedControlSet(kPipeSelEntry, kPipeSelValue);
  operationType = kVisPipes;
  const Config::sPipe& pipe = in.pipe[1];
  const bool pdp = (pipe.pdpEnable & 1u) != 0;
  if (pdp && pipe.pdpLength > kPdpTableSlotWords) {
    VRN_ERROR("%s: PDP table of %u words exceeds %u", NameGet(), pipe.pdpLength,
              kPdpTableSlotWords);
    genericPacketCount = 0;
    return -1;
  }
  kindFlags = static_cast<uint16_t>(1u | (pipe.mmsWord0 & 1u) << 1);
  const uint32_t base = kPipeBase[kindFlags & 1u];

  uint32_t* data = PacketData(kPacketsWithTable);
  uint32_t* pipeWords = data + 2;
  uint32_t* tableControl = pipeWords + kRegisterWords;
  uint32_t* table = tableControl + 1;
  std::memset(data, 0, (2 + kRegisterWords + 1) * 4 + kTableSlotBytes);
  data[0] = (in.inputWidth & 0x3FFFu) | (in.inputHeight & 0x1FFFu) << 16;
  data[1] = 0;
  FillPipe(pipeWords, in, pipe);
  BuildGenericPacket(0, data, base, 8, true);
  BuildGenericPacket(1, pipeWords, base + kRegisterStart, kRegisterWords * 4, true);
  genericPacketCount = kPacketsWithoutTable;
  if (pdp) {
    *tableControl = 0;
    std::memcpy(table, pipe.pdpTable, pipe.pdpLength * 4);
    BuildGenericPacket(2, tableControl, base + kTableControl, 4, true);
    BuildGenericPacket(3, table, base + kTable, pipe.pdpLength * 4, false);
    genericPacketCount = kPacketsWithTable;
  }
  return 0;
}

void CIspOperationVisPipeQ8::configReset(Config& config) {
  std::memset(&config, 0, sizeof(config));
  for (Config::sPipe& pipe : config.pipe) {
    pipe.control = (pipe.control & ~0xFu) | 8u;
    pipe.resizerFlag = 1;
    pipe.mmsWord0 &= ~1u;
    pipe.pdpEnable &= ~1u;
  }
}

void CIspOperationVisPipeQ8::configRes(Config& config, const ResizeConfig& resize, bool pipe1) {
  Config::sPipe& pipe = config.pipe[pipe1 ? 1 : 0];
  config.pipes = (config.pipes & ~3u) | (pipe1 ? 2u : 1u);
  config.inputWidth = resize.inputWidth;
  config.inputHeight = resize.inputHeight;
  pipe.control = (pipe.control & ~0xFu) | 8u;
  pipe.resizerFlag = 0;
  pipe.downScaling = resize.downScaling;
  pipe.downScalingCopy = resize.downScalingCopy;
  pipe.outputWidth = resize.outputWidth;
  pipe.outputHeight = resize.outputHeight;
  pipe.cropX = resize.cropX;
  pipe.cropY = resize.cropY;
  pipe.stepX = resize.stepX;
  pipe.stepY = resize.stepY;
  pipe.inverseStepX = resize.inverseStepX;
  pipe.inverseStepY = resize.inverseStepY;
}

void CIspOperationVisPipeQ8::configMms(Config& config,
                                       const q6isp::wire::sCIspGeneralProcessParamVisPipeMMS& mms,
                                       bool pipe1) {
  Config::sPipe& pipe = config.pipe[pipe1 ? 1 : 0];
  pipe.mmsWord0 = mms.word0;
  pipe.mmsWord1 = mms.word1;
  pipe.mmsWord2 = mms.word2;
}

int CIspOperationVisPipeQ8::ISRVisPipeDone(void*, unsigned int status, eQeltInterruptSource,
                                           unsigned int, unsigned int semaphore) {
  if ((status & kDoneBits) != 0) SignalDone(semaphore);
  return 1;
}

int CIspOperationVisPipeQ8::configDMA(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                      unsigned int count) {
  // Pipe 0 alone programs neither: with no slot given, both are switched off.
  const auto none = [](CISPLogicalDMAQ8&, const _sBufferInfo&, uint32_t) { return false; };
  if ((kindFlags & 1u) == 0) return ConfigureDMAs(manager, slots, 0, none);
  return ConfigureDMAs(
      manager, slots, count, [](CISPLogicalDMAQ8& dma, const _sBufferInfo& buffer, uint32_t id) {
        const std::optional<VisionDma> set = VisionDmaOf(buffer, id == kInputDma);
        if (!set.has_value()) return false;
        const operation_dma::Settings settings{.width = buffer.width,
                                               .height = buffer.height,
                                               .stride = static_cast<uint32_t>(buffer.stride),
                                               .format = set->format,
                                               .formatFlag = set->formatFlag,
                                               .transfer = 0,
                                               .lineLength = std::nullopt};
        return operation_dma::Program(dma, buffer, settings);
      });
}

int CIspOperationVisPipeQ8::Operate(RunTimeResource& resource,
                                    const q6isp::wire::sCIspBuffer** inputs,
                                    q6isp::wire::sCIspBuffer** outputs, unsigned short inputCount,
                                    unsigned short outputCount) {
  if (resource.client == nullptr || resource.requestShadow == nullptr || genericPacketCount == 0) {
    VRN_ERROR("%s: run refused", NameGet());
    return -1;
  }
  resource.ClearSlots();
  const bool pipe1 = (kindFlags & 1u) != 0;
  if (inputCount > 0 && inputs[0] != nullptr) resource.FillSlot(kInputSlot, *inputs[0]);
  if (outputCount > 0 && outputs[0] != nullptr)
    resource.FillSlot(pipe1 ? kOutputSlot : 1, *outputs[0]);
  void* extra = nullptr;
  if ((kindFlags & 2u) != 0 && outputCount > 1 && outputs[1] != nullptr) {
    resource.FillSlot(pipe1 ? kSecondOutputSlot : 3, *outputs[1]);
    extra = outputs[1];
  }
  if (!ResultBanksReady(extra)) return -1;
  if (configDMA(resource.dmaManager, resource.SlotPointers(kSlots), kSlots) != 0) return -1;
  const int status = resource.Start(*this, extra, 0, kTimeoutTicks);
  if (status == 0) return 0;
  LogTimeout(status);
  return RC_TIMEOUT;
}

void CIspOperationVisPipeQ8::LogTimeout(int status) {
  VRN_ERROR("VisPipe timeout after 100ms %d", status);
  VRN_ERROR("VisPipe lastbank %d bankCount (%d %d)", static_cast<int>(lastBank),
            static_cast<int>(bankCount[0]), static_cast<int>(bankCount[1]));
  const hal::Window bank0{hal::Address(q6isp::wire::BankBase(0))};
  const auto reg = [&](uint32_t offset) { return static_cast<int>(bank0.read32(offset)); };
  VRN_ERROR("VisPipe BusySrcFE %d", reg(0x514));
  VRN_ERROR("VisPipe BusySrcBE %d", reg(0x518));
  VRN_ERROR("VisPipe BusyDstFE %d", reg(0x51C));
  VRN_ERROR("VisPipe BusyDstBE %d", reg(0x520));
  VRN_ERROR("VisPipe srcDoneFeIrqEn %d", reg(0x8C));
  VRN_ERROR("VisPipe srcDoneBeIrqEn %d", reg(0x90));
  VRN_ERROR("VisPipe srcDoneFeIrq %d", reg(0x94));
  VRN_ERROR("VisPipe srcDoneBeIrq %d", reg(0x98));
  for (uint32_t bank = 0; bank < 2; ++bank) {
    for (uint32_t pipe = 0; pipe < 2; ++pipe) {
      const hal::Window block{
          hal::Address(q6isp::wire::BankBase(bank) + kPipeBase[0] + pipe * 0x4000)};
      const auto at = [&](uint32_t offset) { return static_cast<int>(block.read32(offset)); };
      const PipeLines& lines = kPipeLines[bank][pipe];
      VRN_ERROR(lines.pdp, at(0x034), at(0x128));
      VRN_ERROR(lines.pre, at(0x1E0), at(0x23C));
      VRN_ERROR(lines.vnf, at(0x24C), at(0x3E4));
      VRN_ERROR(lines.mms, at(0x40C));
      VRN_ERROR(lines.ygoc, at(0x1F0), at(0x21C));
    }
  }
}

void CIspOperationVisPipeQ8::ReadAllResultFromHW(uint32_t bank, void* context) {
  if (context == nullptr) return;
  const auto destination = ResultDestination(bank, context, sizeof(sResult));
  if (!destination.has_value()) return;
  sResult result{};
  if ((kindFlags & 1u) != 0) {
    CIspHWRegConfig& registers = *CIspHWRegConfig::pHWBank[bank];
    const auto reg = [&](uint32_t offset) { return registers.ReadRegValue(offset); };
    result.sum = reg(0x7'C420);
    const uint32_t halves = reg(0x7'C424);
    result.low = static_cast<uint16_t>(halves);
    result.high = static_cast<uint16_t>(halves >> 16);
    result.first = uint64_t{reg(0x7'C42C)} << 32 | reg(0x7'C428);
    result.second = uint64_t{reg(0x7'C434)} << 32 | reg(0x7'C430);
  }
  std::memcpy(destination->data(), &result, sizeof(result));
}

int CIspOperationVisPipeQ8::RunTimeResource::Acquire() {
  const int result = CIspOperationRuntimeResourceQ8::Acquire(ISRVisPipeDone);
  pdp = new CISPPDPDrvQ8("VisPipe1PDP", CRoot::Instance(), requestShadow, kPdpSection,
                         kPipeBase[1] + kRegisterStart);
  const auto bus = hal::AddressOf(internalArea);
  internalBuffer = {.address = bus.value(),
                    .reserved = 64,
                    .width = 1,
                    .height = 1,
                    .stride = 64,
                    .pixelFormat = 8,
                    .slotIndex = 0,
                    .tail = 0};
  return result;
}

int CIspOperationVisPipeQ8::RunTimeResource::Release() {
  delete pdp;
  pdp = nullptr;
  return CIspOperationRuntimeResourceQ8::Release();
}
