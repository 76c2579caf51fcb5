// The motion package's steps: the host's motion-capture commands (as the command processor calls
// them once it has mapped the rings), the link's requests from another task (the debug agent's),
// and what the filter, its consumer "MotionOut0" and the motion service hold.
#include <bit>
#include <cstdint>
#include <cstring>

#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/lens_motion/mo_sink.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

CMotionCaptureAOP& Filter() { return *CMotionCaptureAOP::instance; }

uint64_t Low(uint64_t value) { return value & 0xFFFF'FFFF; }
uint64_t High(uint64_t value) { return value >> 32; }

/// a: endpoint | ring length << 8, b: read ring << 32 | write ring, c: doorbell << 32 | value.
uint64_t RingStep(uint64_t a, uint64_t b, uint64_t c) {
  const auto length = static_cast<uint32_t>(a >> 8);
  return static_cast<uint32_t>(Filter().AOPRingBufferSet(High(b), length, Low(b), length, High(c),
                                                         static_cast<uint32_t>(Low(c)),
                                                         static_cast<uint32_t>(a & 0xFF)));
}

uint64_t ResetStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Filter().AOPRingBufferReset());
}
uint64_t StartStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Filter().StartCapture());
}
uint64_t StopStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Filter().StopCapture());
}
/// a: 1 pauses the output, 0 resumes it.
uint64_t PauseStep(uint64_t a, uint64_t, uint64_t) {
  return static_cast<uint32_t>(a != 0 ? Filter().MotionDataPostPause()
                                      : Filter().MotionDataPostUnpause());
}

/// a: 0 received, 1 skipped, 2 packet errors, 3 shortest and 4 longest interval (f32 bits),
/// 5 continuous, 6 started channels, 7 failed posts of consumer 0, 8 whether the filter tells
/// lens control that a channel captures.
uint64_t CountStep(uint64_t which, uint64_t, uint64_t) {
  const CMotionCaptureAOP& f = Filter();
  switch (which) {
    case 0:
      return f.receivedFrames;
    case 1:
      return f.frameSkipped;
    case 2:
      return f.packetErrStat;
    case 3:
      return std::bit_cast<uint32_t>(f.minInterval);
    case 4:
      return std::bit_cast<uint32_t>(f.maxInterval);
    case 5:
      return f.detectContinousFrame;
    case 6:
      return f.startReceiving;
    case 7:
      return f.failedSendReport[0];
    case 8:
      return f.CaptureStarted() ? 1 : 0;
    default:
      return kNone;
  }
}

/// Field `which` of a record: 0 packType, 1-4 attitude w, x, y, z (f64 bits), 5 aopTimeStamp,
/// 6 ispTimeCode, 7 errorCount, 8-11 predicted w, x, y, z, 12 gravity z, 13 acceleration z (f32
/// bits), 14 acceleration flags, 15 rotation z (f32 bits).
uint64_t FieldOf(const sMotionDataMeta& r, uint64_t which) {
  const double attitude[] = {r.attitude.w, r.attitude.x, r.attitude.y, r.attitude.z};
  const double predicted[] = {r.predictedAttitude.w, r.predictedAttitude.x, r.predictedAttitude.y,
                              r.predictedAttitude.z};
  if (which == 0) return r.packType;
  if (which <= 4) return std::bit_cast<uint64_t>(attitude[which - 1]);
  if (which == 5) return r.aopTimeStamp;
  if (which == 6) return r.ispTimeCode;
  if (which == 7) return r.errorCount;
  if (which <= 11) return std::bit_cast<uint64_t>(predicted[which - 8]);
  if (which == 12) return std::bit_cast<uint32_t>(r.gravity[2]);
  if (which == 13) return std::bit_cast<uint32_t>(r.acceleration[2]);
  if (which == 14) return r.accelerationFlags;
  if (which == 15) return std::bit_cast<uint32_t>(r.rotation[2]);
  return kNone;
}

/// The motion service's newest record, field a; kNone without one.
uint64_t LatestStep(uint64_t which, uint64_t, uint64_t) {
  CMotionService* service = CMotionService::instance;
  uint64_t index = 0;
  if (service == nullptr || !service->GetLatestIndex(index)) return kNone;
  const sMotionDataMeta* record = service->GetRawMotionDataByIndex(index);
  return record != nullptr ? FieldOf(*record, which) : kNone;
}

/// a: 0 the records "MotionOut0" delivered; else field a − 1 of the last.
uint64_t SinkStep(uint64_t which, uint64_t, uint64_t) {
  const lens_motion::MoSink& sink = *lens_motion::MoSink::instance;
  return which == 0 ? sink.count() : FieldOf(sink.last(), which - 1);
}

/// The host's rate commands: a 0 sets b, 1 gets; the result, and the rate in bits 32-63.
uint64_t RateStep(uint64_t get, uint64_t value, uint64_t) {
  uint32_t rate = static_cast<uint32_t>(value);
  const int result =
      get != 0 ? Filter().motionDataRateGet(&rate) : Filter().motionDataRateSet(&rate);
  return static_cast<uint32_t>(result) | uint64_t{rate} << 32;
}

/// a: bus << 8 | device, b: register, c: count. The result, and the bytes read in bits 32-63.
uint64_t I2cReadStep(uint64_t a, uint64_t reg, uint64_t count) {
  uint8_t data[4] = {};
  const int result = Filter().SendI2CReadMsgToAOP(
      0, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), static_cast<uint16_t>(reg),
      static_cast<uint8_t>(count > 4 ? 4 : count), data);
  uint32_t bytes;
  std::memcpy(&bytes, data, sizeof bytes);
  return static_cast<uint32_t>(result) | uint64_t{bytes} << 32;
}

/// a: bus << 8 | device, b: register, c: count << 56 | up to seven bytes, first lowest.
uint64_t I2cWriteStep(uint64_t a, uint64_t reg, uint64_t c) {
  uint8_t data[7];
  for (int i = 0; i < 7; ++i) data[i] = static_cast<uint8_t>(c >> (8 * i));
  const auto count = static_cast<uint8_t>(c >> 56);
  return static_cast<uint32_t>(
      Filter().SendI2CWriteMsgToAOP(0, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a),
                                    static_cast<uint16_t>(reg), count > 7 ? 7 : count, data));
}

/// The second task's write, not waited for: a bus << 8 | device, b register, c the byte.
uint64_t I2cWriteAsideStep(uint64_t a, uint64_t reg, uint64_t value) {
  lens_motion::MoI2cWriter::Write write{.result = 0,
                                        .reg = static_cast<uint16_t>(reg),
                                        .bus = static_cast<uint8_t>(a >> 8),
                                        .address = static_cast<uint8_t>(a),
                                        .value = static_cast<uint8_t>(value)};
  (void)lens_motion::MoI2cWriter::instance->Call(lens_motion::MoI2cWriter::kWrite, write,
                                                 os::kNoWait);
  return 0;
}

/// Whether the second task's write has ended (bit 32) and its result.
uint64_t I2cWriteAsideResultStep(uint64_t, uint64_t, uint64_t) {
  const lens_motion::MoI2cWriter& writer = *lens_motion::MoI2cWriter::instance;
  return static_cast<uint32_t>(writer.result()) | uint64_t{writer.done()} << 32;
}

/// A record on the filter's input "MotionIn", as another filter hands one back: a its packType,
/// b its ispTimeCode. A raw record carries a 64-byte message of type 200 for endpoint 0 (class
/// data, payload length 24, bytes 40-63 counting 40 upward). The post's result.
uint64_t InputStep(uint64_t packType, uint64_t time, uint64_t) {
  auto* pool = static_cast<CBufferPool*>(CObject::GetByName("CMOTIONCAPTURE_POOL_FRAME"));
  auto* pipe = static_cast<CPipe*>(CObject::GetByName("MotionIn"));
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer == nullptr || pipe == nullptr) return kNone;
  sMotionDataMeta record{};
  record.packType = static_cast<uint32_t>(packType);
  record.ispTimeCode = time;
  if (packType != kMotionPackDecoded) {
    const std::span<uint8_t, sMotionDataMeta::kRawSize> raw = record.raw();
    raw[16] = 24;   // Payload length.
    raw[21] = 0;    // Class data.
    raw[22] = 200;  // Type.
    for (size_t i = 40; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i);
  }
  std::memcpy(buffer->DataGet().data(), &record, sizeof record);
  buffer->PayloadSet(sizeof record);
  CBuffer* const references[] = {buffer};
  static size_t sequence = 0;
  const int posted = pipe->Post(vrnMsg::Buffers(sequence++, references), os::kNoWait);
  if (posted != 0) buffer->Release();
  return static_cast<uint32_t>(posted);
}

uint64_t HalvexStep(uint64_t command, uint64_t, uint64_t) {
  return static_cast<uint32_t>(Filter().SendHalvexCmdToAOP(static_cast<uint32_t>(command)));
}

/// a: message type. The motion service's newest state of it: its state word and byte 14 in bits
/// 0-15 and 16-23, its time in bits 32-63 (low half); kNone without one.
uint64_t BrevantStep(uint64_t type, uint64_t, uint64_t) {
  sBrevantState state{};
  if (CMotionService::instance == nullptr ||
      CMotionService::instance->GetLatestBrevantState(state, static_cast<uint32_t>(type)) != 0) {
    return kNone;
  }
  return uint64_t{state.state} | uint64_t{state.messageType} << 16 | Low(state.timestamp) << 32;
}

uint64_t PropertyStep(uint64_t id, uint64_t value, uint64_t) {
  return static_cast<uint32_t>(
      Filter().PropertyWrite(static_cast<uint32_t>(id), static_cast<uint32_t>(value)));
}

/// The result, and the value read in bits 32-63.
uint64_t PropertyReadStep(uint64_t id, uint64_t, uint64_t) {
  uint32_t value = 0;
  const int result = Filter().PropertyRead(static_cast<uint32_t>(id), &value);
  return static_cast<uint32_t>(result) | uint64_t{value} << 32;
}

/// The host's acceleration: a time, b x | y << 32, c z.
uint64_t AccelerateStep(uint64_t time, uint64_t xy, uint64_t z) {
  return static_cast<uint32_t>(Filter().AccelerateSet(time, static_cast<int32_t>(Low(xy)),
                                                      static_cast<int32_t>(High(xy)),
                                                      static_cast<int32_t>(Low(z))));
}

/// a: 0 answers the filter's debug level, 1 sets it to b.
uint64_t DebugLevelStep(uint64_t set, uint64_t level, uint64_t) {
  if (set != 0) (void)Filter().DbgLevelSet(static_cast<int>(level));
  return static_cast<uint32_t>(Filter().DbgLevelGet());
}

constexpr DrvStep kRows[] = {
    {"moring", &RingStep},
    {"moreset", &ResetStep},
    {"mostart", &StartStep},
    {"mostop", &StopStep},
    {"mopause", &PauseStep},
    {"mocount", &CountStep},
    {"molast", &LatestStep},
    {"mosink", &SinkStep},
    {"morate", &RateStep},
    {"moi2cr", &I2cReadStep},
    {"moi2cw", &I2cWriteStep},
    {"mohalvex", &HalvexStep},
    {"mobrev", &BrevantStep},
    {"moprop", &PropertyStep},
    {"mopropr", &PropertyReadStep},
    {"moaccel", &AccelerateStep},
    {"modbg", &DebugLevelStep},
    {"moi2cwa", &I2cWriteAsideStep},
    {"moi2cwr", &I2cWriteAsideResultStep},
    {"moinput", &InputStep},
};

}  // namespace

DRV_STEPS(mo, kRows);
