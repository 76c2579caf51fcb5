// The sink, vision-resize and AFE-processing doubles: bindings kept, commands recorded.
#include "q6isp/common/imageflow/tests/side_doubles.h"

namespace graph_test::doubles {
namespace {

constexpr size_t kDoubleStack = 4096;

}  // namespace

SyncSinkDouble::SyncSinkDouble(const char* name, CObject* parent, int priority, size_t channels,
                               size_t ports, size_t pins)
    : CSyncSink(name, parent, priority, channels, ports, pins) {
  Spawn(kDoubleStack);
}

SyncSinkDouble::~SyncSinkDouble() { EndTask(); }

void SyncSinkDouble::ChannelStarted(size_t ch) {
  Doubles().log.Record(Target::kSyncSink, ch, Op::kChannelStarted);
}

void SyncSinkDouble::ChannelStopped(size_t ch) {
  Doubles().log.Record(Target::kSyncSink, ch, Op::kChannelStopped);
}

VisionResizeDouble::VisionResizeDouble(const char* name, CObject* parent, int priority,
                                       size_t channel)
    : CVisionResizeQ8(name, parent, priority, kInputs, kOutputs, kPools), channel_(channel) {
  Spawn(kDoubleStack);
}

VisionResizeDouble::~VisionResizeDouble() { EndTask(); }

void VisionResizeDouble::Note(Op op, uint64_t a, uint64_t b, uint64_t c) const {
  Doubles().log.Record(Target::kVisionResize, channel_, op, a, b, c);
}

int VisionResizeDouble::InputCropSet(const q6isp::wire::sBTRect* rectangle) {
  const auto x = static_cast<uint32_t>(static_cast<int32_t>(rectangle->x));
  const auto y = static_cast<uint32_t>(static_cast<int32_t>(rectangle->y));
  Note(Op::kInputCropSet, uint64_t{x} | uint64_t{y} << 32,
       uint64_t{rectangle->width} | uint64_t{rectangle->height} << 32);
  return 0;
}

int VisionResizeDouble::OutputSizeSet(uint16_t width, uint16_t height) {
  Note(Op::kOutputSizeSet, width, height);
  return 0;
}

int VisionResizeDouble::OutputFormatSet(uint32_t format) {
  Note(Op::kOutputFormatSet, format);
  return 0;
}

int VisionResizeDouble::PDPEnable(bool enable) {
  Note(Op::kPDPEnable, enable);
  return 0;
}

int VisionResizeDouble::RadialGainInit(uint8_t count, const uint16_t*) {
  Note(Op::kRadialGainInit, count);
  return 0;
}

int VisionResizeDouble::PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) {
  Note(Op::kPropertyWrite, ch, id, value);
  return 0;
}

void VisionResizeDouble::Started() { Note(Op::kStarted); }
void VisionResizeDouble::Stopped() { Note(Op::kStopped); }

AFEProcDouble::AFEProcDouble(const char* name, CObject* parent, int priority, size_t channel)
    : CAFEProcQ8(name, parent, priority, kInputs, kOutputs, kPools), channel_(channel) {
  Spawn(kDoubleStack);
}

AFEProcDouble::~AFEProcDouble() { EndTask(); }

int AFEProcDouble::ConfigSensorSet(const PDAF::Sensor&) {
  Doubles().log.Record(Target::kAFEProc, channel_, Op::kConfigSensorSet);
  return 0;
}

void AFEProcDouble::Started() { Doubles().log.Record(Target::kAFEProc, channel_, Op::kStarted); }
void AFEProcDouble::Stopped() { Doubles().log.Record(Target::kAFEProc, channel_, Op::kStopped); }

}  // namespace graph_test::doubles
