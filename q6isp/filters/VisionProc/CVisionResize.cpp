// The vision resize's settings and commands: each command runs when received; the setters wait.
#include "q6isp/filters/VisionProc/CVisionResize.h"

#include <algorithm>
#include <cstring>

#include "vrn/core/CFifo.h"
#include "vrn/core/CMsgQueue.h"

namespace {
constexpr size_t kRecordSize = 200;
// One past the highest code, 7; a new command needs this raised, or CmdProcessor returns before
// its switch.
constexpr int kCommands = 8;

// Gives null when the payload is shorter than T, and the command then leaves its setting alone: a
// crop command of 16 bytes is ignored because the structure takes 20. A longer payload is
// accepted.
template <typename T>
const T* ArgumentsAs(size_t length, const void* arguments) {
  return length >= sizeof(T) ? static_cast<const T*>(arguments) : nullptr;
}
}  // namespace

// Makes no queue: queuePool and frameQueue stay null, which the destructor's deletes accept, and
// the channel is 0.
CVisionResize::CVisionResize(const char* name, CObject* parent, int priority, size_t inputs,
                             size_t outputs, size_t pools)
    : CFilter(name, parent, priority, inputs, outputs, pools), channel(0) {
  // The member's own initialiser leaves zeros, which would be a gain of 0; 4096 is the neutral
  // value.
  radialGains.fill(kUnitGain);
}

CVisionResize::CVisionResize(const char* name, CObject* parent, int priority, unsigned, size_t ch,
                             size_t inputs, size_t outputs, size_t pools)
    : CFilter(name, parent, priority, inputs, outputs, pools), channel(ch) {
  radialGains.fill(kUnitGain);
  // The pool has as many records as the queue has places, four, so both limits are reached
  // together.
  queuePool = new CPool(static_cast<int>(kQueueRecords), kRecordSize, 8);
  frameQueue = new CMsgQueue(queuePool, this, kQueueRecords);
}

// The queue was built on the pool, so it has to go first.
CVisionResize::~CVisionResize() {
  delete frameQueue;
  delete queuePool;
}

// The rectangle is copied into the command before the call, so it must not be null. The command
// lives on this stack, which holds because Call waits.
int CVisionResize::InputCropSet(const q6isp::wire::sBTRect* rectangle) {
  sVisionResizeCropCommand command{.flag = 1, .rectangle = *rectangle};
  return Call(vision_resize_code::kInputCropSet, command);
}

int CVisionResize::OutputSizeSet(uint16_t width, uint16_t height) {
  sVisionResizeSizeCommand command{.flag = 1, .width = width, .height = height};
  return Call(vision_resize_code::kOutputSizeSet, command);
}

int CVisionResize::OutputFormatSet(uint32_t format) {
  sVisionResizeWordCommand command{.flag = 1, .value = format};
  return Call(vision_resize_code::kOutputFormatSet, command);
}

int CVisionResize::PDPEnable(bool enable) {
  sVisionResizeFlagCommand command{.flag = 1, .value = enable};
  return Call(vision_resize_code::kPDPEnable, command);
}

int CVisionResize::PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) {
  sVisionResizePropertyCommand command{.flag = 1, .channel = ch, .id = id, .value = value};
  return Call(vision_resize_code::kPropertyWrite, command);
}

// Only the pointer travels, so the table must stay readable until the call returns. A null table
// changes the scale and keeps the present gains.
int CVisionResize::RadialGainInit(uint8_t scale, const uint16_t* table) {
  sVisionResizeRadialCommand command{.flag = 1, .scale = scale, .table = table};
  return Call(vision_resize_code::kRadialGainInit, command);
}

// Negative codes belong to CFilter and go there; codes 0 to 7 are handled here, and higher ones do
// nothing. The result is 0 even when a payload was too short or a value refused, so it does not
// tell whether a setting changed.
int CVisionResize::CmdProcessor(int kind, size_t length, size_t reply, void* arguments) {
  using namespace vision_resize_code;
  if (kind < 0) return CFilter::CmdProcessor(kind, length, reply, arguments);
  if (kind >= kCommands) return 0;
  switch (kind) {
    case kInputCropSet:
      if (const auto* c = ArgumentsAs<sVisionResizeCropCommand>(length, arguments)) {
        inputCrop = c->rectangle;
      }
      break;
    case kOutputSizeSet:
      if (const auto* c = ArgumentsAs<sVisionResizeSizeCommand>(length, arguments)) {
        outputWidth = c->width;
        outputHeight = c->height;
      }
      break;
    case kOutputFormatSet:
      // The null test must come before the range test, which reads the payload. Format 6 is taken;
      // format 7 leaves the old one in place.
      if (const auto* c = ArgumentsAs<sVisionResizeWordCommand>(length, arguments);
          c != nullptr && c->value <= kMaxOutputFormat) {
        outputFormat = c->value;
      }
      break;
    case kForcedDecimationSet:
      if (const auto* c = ArgumentsAs<sVisionResizeFlagCommand>(length, arguments)) {
        forcedDecimation = c->value;
      }
      break;
    case kPDPEnable:
      if (const auto* c = ArgumentsAs<sVisionResizeFlagCommand>(length, arguments)) {
        pdpEnable = c->value;
      }
      break;
    case kPropertyWrite:
      // Only the IR property is stored, and any value but 0 counts as on. The command's channel is
      // not looked at.
      if (const auto* c = ArgumentsAs<sVisionResizePropertyCommand>(length, arguments);
          c != nullptr && c->id == kIRProperty) {
        irEnable = c->value != 0;
      }
      break;
    // The answer goes into the caller's own payload, so this one is written through and not read
    // as const. For another property the value stays as the caller left it.
    case kPropertyRead:
      if (length >= sizeof(sVisionResizePropertyCommand)) {
        auto& c = *static_cast<sVisionResizePropertyCommand*>(arguments);
        if (c.id == kIRProperty) c.value = irEnable;
      }
      break;
    case kRadialGainInit:
      if (const auto* c = ArgumentsAs<sVisionResizeRadialCommand>(length, arguments)) {
        radialGainScale = c->scale;
        // Copied, because the table belongs to the caller and is promised only while the call
        // waits.
        if (c->table != nullptr) std::copy_n(c->table, kRadialGains, radialGains.begin());
      }
      break;
    default:
      break;
  }
  return 0;
}
