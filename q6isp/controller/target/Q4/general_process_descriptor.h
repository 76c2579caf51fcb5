// The I/O descriptor of one general-process request: what the controller writes into a buffer of
// its "ControllerGenProIODescrBP" pool and posts, with the request's input, parameter and metadata
// buffers, to the channel's general-process pipe. The frame-history filter's general-processing
// path reads it on its own task; it never leaves the processor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/controller/channel_info.h"

class CBuffer;

namespace q6isp::controller {

/// One of the channel record's general-process buffer slots, as the buffer it holds.
class LinkedSlot {
 public:
  explicit LinkedSlot(void*& slot) : slot_(slot) {}
  LinkedSlot& operator=(CBuffer* buffer) {
    slot_ = buffer;
    return *this;
  }
  operator CBuffer*() const { return static_cast<CBuffer*>(slot_); }

 private:
  void*& slot_;
};

/// The buffers of the request in flight, in the channel record's slots: the parameter buffer,
/// the metadata buffer, the input, then the five outputs.
struct GeneralProcessLinks {
  static constexpr size_t kOutputs = 5;
  static GeneralProcessLinks Of(sDSCChannelInfo& info) {
    return GeneralProcessLinks(info.generalProcess.generalProcessBuffers);
  }
  LinkedSlot Output(size_t n) { return LinkedSlot(slots[3 + n]); }

  explicit GeneralProcessLinks(void** all)
      : slots(all), param(all[0]), meta(all[1]), input(all[2]) {}
  void** slots;
  LinkedSlot param;  ///< pGenProcessInputParamBuffer
  LinkedSlot meta;   ///< pGenProcessOutputMetaDataBuffer
  LinkedSlot input;  ///< pGenProcessInputBuffer
};
static_assert(q6isp::sDSCGeneralProcess::kBuffers == 3 + GeneralProcessLinks::kOutputs);

struct sGeneralProcessIODescriptor {
  static constexpr size_t kMaxOutputs = 5;
  struct Output {
    uint32_t words[6];  ///< The host descriptor's bytes 0-23.
    uint16_t half24;
    uint16_t half26;
    uint32_t word28;
    CBuffer* buffer;  ///< The linked output buffer.
  };

  uint16_t sessionId;
  /// The strip requests posted before this one.
  uint32_t stripRequestCount;
  uint32_t requestWords[5];
  uint16_t inputFormat;
  uint16_t half30;
  uint32_t word32;
  uint64_t reserved40;
  uint32_t outputCount;
  Output outputs[kMaxOutputs];
};
static_assert(sizeof(void*) == 8, "both ports keep 64-bit buffer references");
static_assert(sizeof(sGeneralProcessIODescriptor::Output) == 40);
static_assert(offsetof(sGeneralProcessIODescriptor, stripRequestCount) == 4 &&
              offsetof(sGeneralProcessIODescriptor, requestWords) == 8 &&
              offsetof(sGeneralProcessIODescriptor, inputFormat) == 28 &&
              offsetof(sGeneralProcessIODescriptor, word32) == 32 &&
              offsetof(sGeneralProcessIODescriptor, reserved40) == 40 &&
              offsetof(sGeneralProcessIODescriptor, outputCount) == 48 &&
              offsetof(sGeneralProcessIODescriptor, outputs) == 56 &&
              sizeof(sGeneralProcessIODescriptor) == 256);

}  // namespace q6isp::controller
