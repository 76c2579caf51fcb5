// The AD584x measurement frame decoded: two Hall samples of the stabiliser, the two samples of the
// focus position sensor, and the temperature code. Samples are 12-bit two's complement.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ad584x {

struct FrameSamples {
  int16_t hallA = 0, hallB = 0;
  int16_t aps1 = 0, aps2 = 0;
  uint16_t temperatureCode = 0;  ///< 0 in a frame too short to carry it (the AD5842's).
};

/// Decodes what the frame holds; bytes beyond `frame` read as 0.
FrameSamples DecodeFrame(std::span<const uint8_t> frame);

/// The injected form of the sensor samples: bytes 3-5 of the frame for a, b (low 12 bits each).
void EncodeSensorSamples(std::span<uint8_t> frame, int16_t a, int16_t b);

/// The fast drive frame for two 11-bit stabiliser codes and the PWM mode.
std::array<uint8_t, 3> EncodeFastFrame(uint16_t pwmMode, int16_t codeX, int16_t codeY);

/// The AD5844's lens temperature, °C: (code - 1569) / 5.72.
float AD5844LensTemperature(uint16_t code);
/// The AD5843's: (code - 1579) / 5.713.
float AD5843LensTemperature(uint16_t code);

}  // namespace ad584x
