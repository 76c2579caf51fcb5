// The values that algorithm control's setters carry and its store keeps, one record a shape.
// A record that a caller gives by address travels as a copy when its size is known, else as the
// address alone.
#pragma once

#include <cstdint>

#include "q6isp/wire/geometry.h"

namespace algo_value {

struct Flag {
  uint8_t on;
};
struct Flags2 {
  uint8_t a, b;
};
struct Flags4 {
  uint8_t a, b, c, d;
};
struct Flags7 {
  uint8_t bits[7];
};
struct Word {
  uint32_t value;
};
struct Words2 {
  uint32_t a, b;
};
struct Words8 {
  uint32_t words[8];
};
struct Knob8 {
  uint8_t knob;
};
struct FloatPair {
  float a, b;
};
struct Size {
  uint16_t width, height;
};
struct Offset {
  int32_t x, y;
};
struct Address {
  const void* address;
};
struct FlaggedAddress {
  const void* address;
  uint8_t flag;
};
struct CTFParams {
  const uint32_t* arrays[4];
};
/// ComponentEnable, under the component.
struct Component {
  uint8_t on, apply;
};
/// MBNREnable, under the use case.
struct MBNRMode {
  uint32_t mode;
  uint8_t chroma;
};
/// MBNRConfig, under use case × 5 + band.
struct MBNRBand {
  uint8_t first, second;
};
/// ClrProcOutputFormatSet and ClrProcOutputEnable.
struct WordFlag {
  uint32_t value;
  uint8_t flag;
};
/// AuxSclPyrConfig.
struct PyramidConfig {
  uint8_t a, b;
  uint32_t value;
};
/// SetMetaDataRequired, under its index.
struct MetaDataRequired {
  uint8_t on;
  uint32_t useCase;
};
/// The temporal filter's configuration values.
struct TFConfigValues {
  uint16_t first, second;
  uint8_t motionHistory, apply;
};
/// The back-end scaler's OutputFormatSet, under the output: the format first, as a Word.
struct OutputFormat {
  uint32_t value;
  uint32_t pack;
  uint8_t compression;
};
/// The back-end scaler's OutputSizeSet, under the output: the size first, as a Size; then the
/// buffer's width and height and its padding rows.
struct OutputSize {
  uint16_t width, height;
  uint32_t bufferWidth, bufferHeight, paddingRows;
};
/// The back-end scaler's OutputStreamEnable, under the output.
struct StreamEnable {
  uint8_t on;
  uint32_t sequence;
};

/// Keys: the use cases, bands, outputs, components and tables kept apart.
inline constexpr uint8_t kUseCases = 4;
inline constexpr uint8_t kBands = 5;
inline constexpr uint8_t kOutputs = 4;
inline constexpr uint8_t kComponents = 32;
inline constexpr uint8_t kTables = 8;
inline constexpr uint8_t kStatUnits = 2;

}  // namespace algo_value
