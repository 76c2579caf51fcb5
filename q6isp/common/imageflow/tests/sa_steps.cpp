// The camera services' steps: motion records as the motion-capture filter appends them, and the
// look-ups that the filters make of them and of the other services, answered as words.
#include "q6isp/common/imageflow/tests/sa_steps.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/service/HostMetaDataService/CHostMetaDataService.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace graph_test {
namespace {

/// Appends `count` records of the scenarios' tilting, turning device (sa_steps.h), from record
/// `first` on.
uint64_t Motion(uint64_t first, uint64_t count, uint64_t) {
  CMotionService* service = CMotionService::instance;
  if (service == nullptr) return kBadArgument;
  for (uint64_t i = first; i < first + count; ++i) {
    sMotionDataMeta record{};
    record.ispTimeCode = services_word::kTicksApart * (i + 1);
    record.packType = kMotionPackDecoded;
    record.gravity[0] = static_cast<float>(i) / 50.0f;
    record.gravity[2] = -1.0f;
    const double angle = services_word::kTurnPerRecord * static_cast<double>(i);
    record.attitude = {std::cos(angle), 0, 0, std::sin(angle)};
    (void)service->AddMotionData(record);
  }
  return 0;
}

uint64_t MotionReset(uint64_t, uint64_t, uint64_t) {
  if (CMotionService::instance == nullptr) return kBadArgument;
  CMotionService::instance->Reset();
  return 0;
}

/// (ts, allow-latest, component): the service's result and the component's bits.
uint64_t Gravity(uint64_t ts, uint64_t allowLatest, uint64_t component) {
  if (CMotionService::instance == nullptr || component > 2) return kBadArgument;
  float gravity[3] = {};
  const int result = CMotionService::instance->GetGravityByTs(ts, gravity, allowLatest != 0);
  return services_word::kResult.of(static_cast<uint32_t>(result)) |
         std::bit_cast<uint32_t>(gravity[component]);
}

/// (ts, allow-latest, component): the component's bits, services_word::kFailed on failure.
uint64_t Attitude(uint64_t ts, uint64_t allowLatest, uint64_t component) {
  if (CMotionService::instance == nullptr || component > 3) return kBadArgument;
  _sQuaternion q{};
  if (CMotionService::instance->GetQuaternionByTs(ts, q, allowLatest != 0) != 0) {
    return services_word::kFailed;
  }
  const double parts[4] = {q.w, q.x, q.y, q.z};
  return std::bit_cast<uint64_t>(parts[component]);
}

/// (ts, allow-latest): the records around ts and the flag, services_word::kFailed on failure.
uint64_t Index(uint64_t ts, uint64_t allowLatest, uint64_t) {
  if (CMotionService::instance == nullptr) return kBadArgument;
  uint64_t lower = 0, upper = 0;
  bool latest = allowLatest != 0;
  if (CMotionService::instance->GetIndexByTs(ts, lower, upper, latest) != 0) {
    return services_word::kFailed;
  }
  return services_word::kLower.of(lower) | services_word::kUpper.of(upper) |
         services_word::kLatest.of(latest);
}

/// (analog gain, key word): a table request of camera 0 at the standard levels, with allowance
/// for the precomputed tables; its first entry.
uint64_t NoiseTable(uint64_t analogGain, uint64_t keyWord, uint64_t) {
  CNoiseModel* noise = CNoiseModel::instance;
  if (noise == nullptr) return kBadArgument;
  std::array<uint32_t, CNoiseModel::kLevels> out{};
  noise->GetStdTable(0, false, false, false, true, false, static_cast<uint16_t>(keyWord),
                     static_cast<uint16_t>(analogGain), 256, 0, 256, CNoiseModel::kStdLevel,
                     CNoiseModel::kLevels, out.data(), false);
  return out[0];
}

/// Sets camera 0's model: a = 0.5, c = 2, b = 4 (16.16).
uint64_t NoiseModelSet(uint64_t, uint64_t, uint64_t) {
  if (CNoiseModel::instance == nullptr) return kBadArgument;
  CNoiseModel::instance->SensorNoiseModelSet(0, 0x229,
                                             {.m0 = 0, .a = 1u << 15, .c = 2u << 16, .b = 4u << 16},
                                             kCIspCameraConfigModeNormal, false);
  return 0;
}

/// (stage, frame, step in 1/256): IsSlotReadyToRun on the active row, slot by search.
uint64_t Decimation(uint64_t stage, uint64_t frame, uint64_t step256) {
  CPipelineDecimationService* decimation = CPipelineDecimationService::instance;
  if (decimation == nullptr) return kBadArgument;
  float mean = 0;
  int32_t slot = -1, row = -1;
  return decimation->IsSlotReadyToRun(static_cast<uint16_t>(stage), 0, static_cast<uint32_t>(frame),
                                      mean, slot, static_cast<float>(step256) / 256.0f, row)
             ? 1
             : 0;
}

/// (stage, run mask, period): a configuration of the active row.
uint64_t DecimationSet(uint64_t stage, uint64_t mask, uint64_t period) {
  CPipelineDecimationService* decimation = CPipelineDecimationService::instance;
  if (decimation == nullptr) return kBadArgument;
  int32_t slot = -1, row = -1;
  return static_cast<uint32_t>(
      decimation->AddOrModifyOneConfig(static_cast<uint16_t>(stage), 0, static_cast<uint32_t>(mask),
                                       static_cast<uint32_t>(period), slot, row));
}

/// A frame's metadata with its DMA configuration section at byte 512.
struct sMetaPlane {
  static constexpr uint32_t kSectionAt = 512;
  alignas(8) std::byte bytes[kSectionAt + sizeof(q6isp::wire::sCIspMetaDataSharedDMAConfig)];
};
constinit sMetaPlane metaPlane{};

/// (channel, clear): reserves the next entry of the plane's section (cleared first with `clear`);
/// the entry's offset in the plane, 0 for none.
uint64_t DmaEntry(uint64_t channel, uint64_t clear, uint64_t) {
  CHostMetaDataService* service = CHostMetaDataService::instance;
  if (service == nullptr || channel >= CHostMetaDataService::kChannels) return kBadArgument;
  auto* meta = reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(metaPlane.bytes);
  meta->sectionOffset[q6isp::wire::kSectionDMAConfig] = sMetaPlane::kSectionAt;
  if (clear != 0) {
    reinterpret_cast<q6isp::wire::sCIspMetaDataSharedDMAConfig*>(metaPlane.bytes +
                                                                 sMetaPlane::kSectionAt)
        ->count = 0;
  }
  const auto* entry =
      service->DMAConfigOneSectionGet(static_cast<uint32_t>(channel), meta, sizeof(metaPlane));
  return entry != nullptr ? reinterpret_cast<const std::byte*>(entry) - metaPlane.bytes : 0;
}

/// (count): a lens at rest at 100 on channel 0, then `count` moves of 1 ms, 2 ms apart, from
/// ts 1,000,000.
uint64_t LensMoves(uint64_t count, uint64_t, uint64_t) {
  CLensService* lens = CLensService::instance;
  if (lens == nullptr) return kBadArgument;
  for (uint64_t i = 0; i < count; ++i) {
    const _sLenPositionZ move{.startPosition = static_cast<uint16_t>(100 + i),
                              .targetPosition = static_cast<uint16_t>(101 + i),
                              .moveKind = i == 0 ? _sLenPositionZ::kAtRest : 1u,
                              .timestamp = 1'000'000 + 12'000 * i,
                              .moveDurationUs = 1000};
    (void)lens->AddLenZPos(move, 0);
  }
  return 0;
}

/// (start, end): channel 0's mean Z position's bits, or the result in the high word.
uint64_t LensMean(uint64_t start, uint64_t end, uint64_t) {
  CLensService* lens = CLensService::instance;
  if (lens == nullptr) return kBadArgument;
  float position = 0;
  const int result = lens->GetAvgZPos(start, end, 0, position);
  return services_word::kResult.of(static_cast<uint32_t>(result)) |
         std::bit_cast<uint32_t>(position);
}

constexpr std::array<DrvStep, 12> kRows{{
    {"samotion", Motion},
    {"samreset", MotionReset},
    {"sagrav", Gravity},
    {"saquat", Attitude},
    {"saindex", Index},
    {"sanoise", NoiseTable},
    {"sanmodel", NoiseModelSet},
    {"sadecim", Decimation},
    {"sadecset", DecimationSet},
    {"sadma", DmaEntry},
    {"salens", LensMoves},
    {"sazmean", LensMean},
}};

}  // namespace
}  // namespace graph_test

DRV_STEPS(sa, graph_test::kRows);
