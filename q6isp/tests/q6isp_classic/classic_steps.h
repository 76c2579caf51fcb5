// What the rig's steps ("qr...") answer, for the image and its scenarios alike.
#pragma once

#include <cstdint>

namespace classic_test {

/// "qrfhrec" (channel, n, field): a field of the frame history's frame message n of the channel.
enum class FrameMessageField : uint64_t {
  kFrameNumber,   ///< The hand-shake record's u32 at 0.
  kWidth,         ///< Its u16 at 4.
  kHeight,        ///< Its u16 at 6.
  kBank,          ///< Its u32 at 8.
  kSemaphoreA,    ///< Its u64 at 16.
  kSemaphoreB,    ///< Its u64 at 24.
  kSlots,         ///< Buffer slots of the message.
  kFilled,        ///< Bit n: slot n held a buffer.
  kRecordBytes,   ///< Bytes beside the buffers.
  kHandedToHost,  ///< GiveAccessToHost's result (as a signed 32-bit value); 1 when not called.
  kCounter,       ///< The counter's tick at arrival.
};

/// "qrsbcall" (n, field): a field of the strobe double's ProjectorModeControl call n; fields 0-17
/// are the words of the mode it was given (form 2) or made (form 1).
enum class StrobeCallField : uint64_t {
  kModeWords = 0,
  kForm = 18,
  kType,
  kExposure,
  kIntensity,
  kCounter,
};

/// "qrafe" (channel, which): the AFE processing double's counts.
enum class AFECount : uint64_t { kMessages, kSignalled };

}  // namespace classic_test
