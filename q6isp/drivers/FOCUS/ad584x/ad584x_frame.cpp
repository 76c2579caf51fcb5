/*
 * Converts between packed frame bytes and plain numbers, keeping nothing between calls. Two signed
 * 12-bit samples share three bytes, so decoding runs through a bounds-checked byte read, a pair
 * unpacker and a sign extension, while the encoders mask and shift the other way.
 */
#include "ad584x_frame.h"

#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"

namespace ad584x {
namespace {

int16_t SignExtend12(unsigned value) {
  return static_cast<int16_t>((value & 0x800) != 0 ? static_cast<int>(value & 0xFFF) - 0x1000
                                                   : static_cast<int>(value & 0xFFF));
}

uint8_t At(std::span<const uint8_t> frame, size_t index) {
  return index < frame.size() ? frame[index] : 0;
}

// The middle byte is shared: its high nibble ends the first sample and its low nibble starts the
// second. Bytes 12 3F FF give 0x123 = 291 and 0xFFF = -1.
void Pair(std::span<const uint8_t> frame, size_t at, int16_t& first, int16_t& second) {
  const unsigned b0 = At(frame, at), b1 = At(frame, at + 1), b2 = At(frame, at + 2);
  first = SignExtend12((b0 << 4) | (b1 >> 4));
  second = SignExtend12(((b1 & 0x0F) << 8) | b2);
}

}  // namespace

FrameSamples DecodeFrame(std::span<const uint8_t> frame) {
  FrameSamples samples;
  Pair(frame, frame::kHall, samples.hallA, samples.hallB);
  Pair(frame, frame::kPositionSensor, samples.aps1, samples.aps2);
  // The temperature code is unsigned, so it skips the sign extension; the high nibble of its first
  // byte is dropped.
  samples.temperatureCode = static_cast<uint16_t>(((At(frame, frame::kTemperature) & 0x0F) << 8) |
                                                  At(frame, frame::kTemperature + 1));
  return samples;
}

void EncodeSensorSamples(std::span<uint8_t> frame, int16_t a, int16_t b) {
  // A frame too short for both samples is left untouched rather than half written.
  if (frame.size() < frame::kPositionSensor + 3) return;
  const auto ua = static_cast<unsigned>(a) & 0xFFF;
  const auto ub = static_cast<unsigned>(b) & 0xFFF;
  frame[frame::kPositionSensor] = static_cast<uint8_t>(ua >> 4);
  frame[frame::kPositionSensor + 1] = static_cast<uint8_t>(((ua & 0xF) << 4) | (ub >> 8));
  frame[frame::kPositionSensor + 2] = static_cast<uint8_t>(ub & 0xFF);
}

std::array<uint8_t, 3> EncodeFastFrame(uint16_t pwmMode, int16_t codeX, int16_t codeY) {
  const auto x = static_cast<unsigned>(codeX);
  const auto y = static_cast<unsigned>(codeY);
  // Bits 8-10 of each code join the mode's low two bits in the first byte: mode 1, X = -1, Y = 5
  // give 78 FF 05.
  return {static_cast<uint8_t>(((pwmMode << 6) & 0xC0) | ((x >> 5) & 0x38) | ((y >> 8) & 0x07)),
          static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF)};
}

// Code 1855 gives 50 °C, while the 0 of a short frame gives about -274 °C.
float AD5844LensTemperature(uint16_t code) { return (static_cast<float>(code) - 1569.0f) / 5.72f; }

float AD5843LensTemperature(uint16_t code) { return (static_cast<float>(code) - 1579.0f) / 5.713f; }

}  // namespace ad584x
