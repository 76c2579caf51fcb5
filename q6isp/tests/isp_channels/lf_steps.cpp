// Steps of the bring-up scenario: what the channel controller built for a channel and what the
// decimation service holds.
//   lfpool  (ch, slot)   the pool in the channel's slot: its manager index + 1 when its name is
//                        "MSCPDEShifts<slot>" (slots 12-17) or the channel's named pool; else 0.
//   lfdecim (row)        the configured stages of the decimation service's row.
//   lfstage (row, stage) 1 when the row configures the stage.
//   lfclock (fps)        the pipeline clock's request with all six channels streaming at `fps`
//                        (4000 x 3000 sensors, 1920 x 1080 outputs), then their records as they
//                        were; the request's result.
//   lfrec   (row, stage) the row's record of the stage: run mask | period << 32; 0 without one.
//   lfraw   (ch, width)  the reprocessed frame's configuration update of the channel for metadata
//                        of its own size whose input section gives a sensor `width` wide (0 for
//                        metadata without one); its result.
//   lfsysflg (value)     the system configuration's first flag := value; 0.
//   lfdsc                the dual-stream machine's state.
//   lfpipe  (ch)         the channel's pipe mode.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBufferPoolDynamic.h"

namespace {

constexpr uint64_t kNone = 0;

/// The request the bench counts, on its own frame.
[[gnu::noinline]] int RequestClock(CDSControllerBase& controller, sDSCChannelInfo& info) {
  return controller.PipelineFrequencyRequest(&info);
}

/// The update the bench counts, on its own frame.
[[gnu::noinline]] int UpdateForRawFrame(CDSControllerBase& controller, sDSCChannelInfo& info,
                                        q6isp::wire::sCIspMetaDataShared* meta) {
  return controller.RawReprocessConfigurationUpdate(&info, meta, false);
}

struct NamedSlot {
  uint64_t slot;
  const char* stem;
};
constexpr NamedSlot kNamedPools[] = {
    {22, "MSCCapturePDCRaw"}, {23, "MSCCaptureFPCData"}, {24, "MSCVIORaw"}, {25, "MSCAiCamSeg"}};

uint64_t Pool(uint64_t ch, uint64_t slot, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  if (info == nullptr || slot >= q6isp::kPoolSlots || info->pools.slot[slot] == nullptr) {
    return kNone;
  }
  const CBufferPoolDynamic& pool = *info->pools.slot[slot];
  char name[32] = {};
  if (slot >= 12 && slot <= 17) {
    std::snprintf(name, sizeof(name), "MSCPDEShifts%02d", static_cast<int>(slot));
  }
  for (const NamedSlot& named : kNamedPools) {
    if (named.slot == slot) {
      std::snprintf(name, sizeof(name), "%s%02d", named.stem, static_cast<int>(ch));
    }
  }
  if (std::strcmp(pool.NameGet(), name) != 0) return kNone;
  return pool.ManagerIndexGet() + 1;
}

uint64_t RowStages(uint64_t row, uint64_t, uint64_t) {
  const CPipelineDecimationService* service = CPipelineDecimationService::instance;
  if (service == nullptr || row >= service->numRows) return kNone;
  uint64_t count = 0;
  for (uint32_t slot = 0; slot < service->numSlots; ++slot) {
    count += service->records[row * service->numSlots + slot].inUse != 0;
  }
  return count;
}

uint64_t RowHasStage(uint64_t row, uint64_t stage, uint64_t) {
  const CPipelineDecimationService* service = CPipelineDecimationService::instance;
  if (service == nullptr || row >= service->numRows) return kNone;
  for (uint32_t slot = 0; slot < service->numSlots; ++slot) {
    const sDecimationRecord& record = service->records[row * service->numSlots + slot];
    if (record.inUse != 0 && record.stageId == stage) return 1;
  }
  return kNone;
}

uint64_t StageRecord(uint64_t row, uint64_t stage, uint64_t) {
  const CPipelineDecimationService* service = CPipelineDecimationService::instance;
  if (service == nullptr || row >= service->numRows) return kNone;
  for (uint32_t slot = 0; slot < service->numSlots; ++slot) {
    const sDecimationRecord& record = service->records[row * service->numSlots + slot];
    if (record.inUse != 0 && record.stageId == stage) {
      return record.runMask | uint64_t{record.period} << 32;
    }
  }
  return kNone;
}

/// Six channels streaming: the request's cost grows with their number.
uint64_t Clock(uint64_t fps, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  if (controller == nullptr || controller->ChannelCountGet() < 6) return kNone;
  sDSCChannelInfo saved[6];
  for (size_t ch = 0; ch < 6; ++ch) {
    sDSCChannelInfo& info = *controller->ChannelInfoGet(ch);
    saved[ch] = info;
    info.streaming = true;
    info.config.frameRate = static_cast<uint32_t>(fps << 8);
    info.zoom.sensorSize[0] = 4000;
    info.zoom.sensorSize[1] = 3000;
    info.zoom.fsclOutputSize[0] = 2000;
    info.zoom.fsclOutputSize[1] = 1500;
    info.pools.outputs[0].window.width = 1920;
    info.pools.outputs[0].window.height = 1080;
  }
  const int result = RequestClock(*controller, *controller->ChannelInfoGet(0));
  for (size_t ch = 0; ch < 6; ++ch) *controller->ChannelInfoGet(ch) = saved[ch];
  return static_cast<uint32_t>(result);
}

/// The board's largest metadata record.
constexpr size_t kMetadataRoom = 16 * 1024;
alignas(8) std::byte rawFrameMetadata[kMetadataRoom];

/// Where a reprocessed frame's metadata places its input section, and the section's fields that
/// the update reads, by their offsets in it.
constexpr size_t kInputSectionWord = 20, kInputSection = 64;
constexpr size_t kSensorSize = 0x18, kOutput0 = 0x34, kModeWord = 0x190, kFsclCrop = 0x194;
constexpr size_t kFsclOutput = 0x19C, kOutput1 = 0x1B4, kFrontEndCrop = 0x1EC, kFullSensor = 0x274;
constexpr size_t kInputSectionExtent = 0x296;

void PutU16(size_t at, uint64_t value) {
  const auto v = static_cast<uint16_t>(value);
  std::memcpy(rawFrameMetadata + at, &v, sizeof v);
}
void PutRect(size_t at, uint64_t width, uint64_t height) {
  PutU16(at + 4, width);
  PutU16(at + 6, height);
}

/// A record of the current version whose input section gives a sensor `width` x 3/4 `width`, read
/// whole (mode 5), and the front-end scaler's output and both outputs at 1920 x 1080.
void PutInputSection(uint64_t width) {
  const uint64_t height = width * 3 / 4;
  PutU16(0, q6isp::wire::kHostMetaDataVersion);
  PutU16(kInputSectionWord, kInputSection);
  const size_t section = kInputSection;
  PutU16(section + kSensorSize, width);
  PutU16(section + kSensorSize + 2, height);
  PutU16(section + kModeWord, 5);
  PutRect(section + kFsclCrop, width, height);
  PutU16(section + kFsclOutput, 1920);
  PutU16(section + kFsclOutput + 2, 1080);
  PutRect(section + kOutput0, 1920, 1080);
  PutRect(section + kOutput1, 1920, 1080);
  PutRect(section + kFrontEndCrop, width, height);
  PutU16(section + kFullSensor, width);
  PutU16(section + kFullSensor + 2, height);
}

uint64_t RawFrameUpdate(uint64_t ch, uint64_t width, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  if (info == nullptr || info->captureFilter == nullptr ||
      info->captureFilter->MetaDataSizeGet(ch) > kMetadataRoom ||
      (width != 0 &&
       info->captureFilter->MetaDataSizeGet(ch) < kInputSection + kInputSectionExtent)) {
    return ~uint64_t{0};
  }
  std::memset(rawFrameMetadata, 0, sizeof(rawFrameMetadata));
  if (width != 0) PutInputSection(width);
  return static_cast<uint32_t>(UpdateForRawFrame(
      *controller, *info, reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(rawFrameMetadata)));
}

uint64_t SystemFlagSet(uint64_t value, uint64_t, uint64_t) {
  if (CSystemConfigurator::instance == nullptr) return 1;
  CSystemConfigurator::instance->SysConfigGet()->flag = static_cast<uint8_t>(value);
  return 0;
}

/// The machine through the generation's own accessor.
struct MachineOf : CDSControllerQ4 {
  static fsm::Machine* Get(const CDSControllerQ4& controller) {
    return (controller.*&MachineOf::DualStreamMachine)();
  }
};

uint64_t MachineState(uint64_t, uint64_t, uint64_t) {
  auto* controller = static_cast<CDSControllerQ4*>(channels_test::ChannelController());
  if (controller == nullptr) return ~uint64_t{0};
  return static_cast<uint64_t>(CFSM::Get(MachineOf::Get(*controller)));
}

uint64_t PipeMode(uint64_t ch, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  return info != nullptr ? info->config.pipeMode : ~uint64_t{0};
}

constexpr DrvStep kSteps[] = {
    {"lfpool", Pool},
    {"lfdecim", RowStages},
    {"lfstage", RowHasStage},
    {"lfrec", StageRecord},
    {"lfclock", Clock},
    {"lfraw", RawFrameUpdate},
    {"lfsysflg", SystemFlagSet},
    {"lfdsc", MachineState},
    {"lfpipe", PipeMode},
};

}  // namespace

DRV_STEPS(lf, kSteps);
