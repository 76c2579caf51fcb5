// Steps over the defect-pixel filter "DPC<channel>": the test plays algorithm control (it fills
// the statistics record of each DPC statistics buffer and sends it) and the filter's consumer (it
// takes and reads the settings buffers of output 0). The camera services that the filter asks
// are the test support's doubles: a flat noise of 4.0 (16.16) at every level, unless a step sets
// the answers, and the default tuning object.
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "q6isp/filters/DPC/CDPCVelmoQ5.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/camera_services_double.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CObject.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr int kPriority = 24;
/// The statistics record lies at 16,384 of the input buffer.
constexpr size_t kStatsBuffers = 2, kStatsBufferSize = 16384 + 64;
constexpr size_t kOutBuffers = 2, kOutBufferSize = 4136;
constexpr size_t kShortBufferSize = 16384;
constexpr size_t kRecordSize = 60;
constexpr size_t kMostEntries = 600;

struct Rig {
  CDPCVelmoQ5* filter = nullptr;
  CPipe* input = nullptr;
  CPipe* output = nullptr;
  CBufferPoolStatic* stats = nullptr;
  CBufferPoolStatic* out = nullptr;
  /// Buffers too short to hold a statistics record.
  CBufferPoolStatic* shortStats = nullptr;
  /// The statistics record of the next frame.
  std::array<std::byte, kRecordSize> record{};
  /// The last settings buffer of output 0, kept retained.
  CBuffer* last = nullptr;
  /// The answer of the last raw command.
  std::array<std::byte, 24> answer{};
  uint32_t entries[kMostEntries] = {};
};

constinit Rig rig = {};

/// a: channel. Creates the services, the filter and its pins; 0 when the filter is the
/// channel's entry for algorithm control.
uint64_t NewStep(uint64_t channel, uint64_t, uint64_t) {
  CObject* parent = CObject::GetByName("SystemConfigurator");
  if (CNoiseModel::instance == nullptr)
    CNoiseModel::instance = new CNoiseModel("NoiseModel", parent, 6);
  if (CTuningParamService::instance == nullptr) {
    CTuningParamService::instance = new CTuningParamService("TuningParamService", parent);
  }
  static char name[16];
  std::snprintf(name, sizeof(name), "DPC%u", static_cast<unsigned>(channel));
  static constexpr vrn::PlaneFormat kStats{.size = kStatsBufferSize, .alignment = 64};
  static constexpr vrn::PlaneFormat kOut{.size = kOutBufferSize, .alignment = 64};
  static constexpr vrn::PlaneFormat kShort{.size = kShortBufferSize, .alignment = 64};
  rig.stats = new CBufferPoolStatic("DPCTestStats", parent, kStatsBuffers, std::span(&kStats, 1));
  rig.out = new CBufferPoolStatic("DPCTestOut", parent, kOutBuffers, std::span(&kOut, 1));
  rig.shortStats = new CBufferPoolStatic("DPCTestShort", parent, 1, std::span(&kShort, 1));
  rig.filter = new CDPCVelmoQ5(name, parent, kPriority, channel);
  rig.input = new CPipe("DPCTestIn", parent, 4);
  rig.output = new CPipe("DPCTestOut", parent, 4);
  rig.output->AttachFilter(CPipe::AnonymousConsumer());
  static_cast<void>(rig.filter->BindInput(0, rig.input));
  static_cast<void>(rig.filter->BindOutput(0, rig.output));
  static_cast<void>(rig.filter->BindBufferPool(0, rig.out));
  return CDPCVelmoQ4::inst[channel] == rig.filter ? 0 : 1;
}

uint64_t StartStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->Start());
}
uint64_t StopStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(rig.filter->Stop());
}

/// a entries with the values b, b + 1, ...
uint64_t StaticStep(uint64_t count, uint64_t first, uint64_t) {
  if (count > kMostEntries) return 1;
  for (uint64_t i = 0; i < count; ++i) rig.entries[i] = static_cast<uint32_t>(first + i);
  return static_cast<uint64_t>(
      rig.filter->StaticDefectsTableSet(rig.entries, static_cast<uint32_t>(count)));
}

uint64_t PropertyStep(uint64_t id, uint64_t value, uint64_t) {
  return static_cast<uint64_t>(
      rig.filter->PropertyWrite(static_cast<uint32_t>(id), static_cast<uint32_t>(value)));
}

/// The answer to a read of property a, which starts as b.
uint64_t PropertyReadStep(uint64_t id, uint64_t start, uint64_t) {
  auto value = static_cast<uint32_t>(start);
  static_cast<void>(rig.filter->PropertyRead(static_cast<uint32_t>(id), &value));
  return value;
}

uint64_t LowLightStep(uint64_t lux, uint64_t flag, uint64_t) {
  return static_cast<uint64_t>(rig.filter->LowLightLuxSet(static_cast<uint16_t>(lux), flag != 0));
}

/// Writes the b-byte value c at byte a of the next frame's statistics record.
uint64_t RecordStep(uint64_t offset, uint64_t size, uint64_t value) {
  if (offset + size > kRecordSize || size > sizeof(value)) return 1;
  std::memcpy(rig.record.data() + offset, &value, size);
  return 0;
}

/// Sends a buffer of the pool with `payload` bytes; the record when it has room for it.
uint64_t SendFrom(CBufferPoolStatic* pool, size_t payload) {
  CBuffer* buffer = pool->Get(os::kNoWait);
  if (buffer == nullptr) return 0xDEAD;
  if (payload >= 16384 + kRecordSize) {
    std::memcpy(buffer->DataGet().data() + 16384, rig.record.data(), kRecordSize);
  }
  buffer->PayloadSet(payload);
  CBuffer* const buffers[] = {buffer};
  const int posted = rig.input->Post(vrnMsg::Buffers(0, buffers), os::kNoWait);
  buffer->Release();
  return posted == 0 ? 0 : 1;
}

/// Sends a DPC statistics buffer with the record.
uint64_t FrameStep(uint64_t, uint64_t, uint64_t) { return SendFrom(rig.stats, kStatsBufferSize); }

/// Sends a statistics buffer that ends before the record.
uint64_t ShortFrameStep(uint64_t, uint64_t, uint64_t) {
  return SendFrom(rig.shortStats, kShortBufferSize);
}

/// Free buffers: statistics pool, output pool << 8, short pool << 16.
uint64_t FreeStep(uint64_t, uint64_t, uint64_t) {
  return rig.stats->BufferInPoolGet() | rig.out->BufferInPoolGet() << 8 |
         rig.shortStats->BufferInPoolGet() << 16;
}

/// Takes what waits on output 0; answers the count, and the payload of the last << 16.
uint64_t DrainStep(uint64_t, uint64_t, uint64_t) {
  uint64_t count = 0;
  vrnMsg message;
  while (rig.output->Pend(&message, os::kNoWait) == 0) {
    ++count;
    for (CBuffer* buffer : message.References()) {
      if (buffer == nullptr) continue;
      if (rig.last != nullptr) rig.last->Release();
      rig.last = buffer;
    }
  }
  const uint64_t payload = rig.last != nullptr ? rig.last->PlaneGet().payload : 0;
  return count | payload << 16;
}

/// The b-byte value at byte a of the last settings buffer.
uint64_t WordStep(uint64_t offset, uint64_t size, uint64_t) {
  if (rig.last == nullptr || offset + size > kOutBufferSize || size > 8) return 0xDEAD'0000'0000;
  uint64_t value = 0;
  std::memcpy(&value, rig.last->DataGet().data() + offset, size);
  return value;
}

/// Sends command a, its record's words 1 and 2 set to b and c, and keeps the answer.
uint64_t CommandStep(uint64_t code, uint64_t b, uint64_t c) {
  std::array<uint32_t, 6> record{};
  record[1] = static_cast<uint32_t>(b);
  record[2] = static_cast<uint32_t>(c);
  const int result = rig.filter->Call(static_cast<int>(code), record);
  std::memcpy(rig.answer.data(), record.data(), sizeof(record));
  return static_cast<uint64_t>(result);
}

/// The b-byte value at byte a of the last command's answer.
uint64_t AnswerStep(uint64_t offset, uint64_t size, uint64_t) {
  if (offset + size > rig.answer.size() || size > 8) return 0xDEAD'0000'0000;
  uint64_t value = 0;
  std::memcpy(&value, rig.answer.data() + offset, size);
  return value;
}

/// The noise model answers σ = b (16.16) at the a-th level of each request.
uint64_t SigmaStep(uint64_t level, uint64_t sigma, uint64_t) {
  noise_model_double::AnswerSet(level, static_cast<uint32_t>(sigma));
  return 0;
}

/// Argument a of the noise model's last request: 0 sensor, 1 the flags (combine gains, second
/// model, quarter digital gain, allow precomputed, key flag, per level from bit 0), 2 key word,
/// 3 analog gain, 4 digital gain, 5 second key word, 6 level scale, 7 count, 8 + i level i.
uint64_t AskedStep(uint64_t field, uint64_t, uint64_t) {
  const noise_model_double::Request& asked = noise_model_double::LastRequest();
  const uint64_t fields[] = {
      asked.sensorId,
      uint64_t{asked.combineGains} | uint64_t{asked.secondModel} << 1 |
          uint64_t{asked.quarterDigitalGain} << 2 | uint64_t{asked.allowPrecomputed} << 3 |
          uint64_t{asked.keyFlag} << 4 | uint64_t{asked.perLevel} << 5,
      asked.keyWord,
      asked.analogGain,
      asked.digitalGain,
      asked.secondKeyWord,
      asked.levelScale,
      asked.count,
  };
  constexpr size_t kFields = std::size(fields);
  if (field < kFields) return fields[field];
  if (field < kFields + noise_model_double::kMostLevels) return asked.levels[field - kFields];
  return 0xDEAD'0000'0000;
}

constexpr DrvStep kRows[] = {
    {"dpcnew", &NewStep},          {"dpcstart", &StartStep},   {"dpcstop", &StopStep},
    {"dpcstat", &StaticStep},      {"dpcprop", &PropertyStep}, {"dpcpread", &PropertyReadStep},
    {"dpclux", &LowLightStep},     {"dpcrec", &RecordStep},    {"dpcframe", &FrameStep},
    {"dpcshort", &ShortFrameStep}, {"dpcfree", &FreeStep},     {"dpcdrain", &DrainStep},
    {"dpcword", &WordStep},        {"dpccmd", &CommandStep},   {"dpcans", &AnswerStep},
    {"dpcsigma", &SigmaStep},      {"dpcasked", &AskedStep},
};

}  // namespace

DRV_STEPS(dpc, kRows);
