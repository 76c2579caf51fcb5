// The time-of-flight laser transmitter and its over-voltage monitor as the driver and the rig's
// models see them: one-byte register addresses. The transmitter's I2C interface is reset through
// two registers of the time-of-flight sensor beside it (16-bit addresses), and the module's
// EEPROM holds the module configuration byte.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::moltane {

inline constexpr uint8_t kTransmitterAddress = 0x33;
inline constexpr uint8_t kMonitorAddress = 0x34;
inline constexpr uint8_t kSensorAddress = 0x10;
inline constexpr uint8_t kEepromAddress = 0x51;

// Transmitter registers.
inline constexpr uint8_t kIdentity = 0x00;  ///< Two bytes.
inline constexpr uint8_t kIdentityHigh = 0x0E, kIdentityLow = 0x75;
inline constexpr uint8_t kVoltageSetting = 0x2E;  ///< V = 4.75 + 0.05 × code.
inline constexpr uint8_t kBankCodes = 0x2F;       ///< 0x2F-0x30.
inline constexpr uint8_t kTypeCode = 0x3D;
inline constexpr uint8_t kArming = 0x40;
inline constexpr base::Bit kArmed{7};
inline constexpr uint8_t kFaults = 0x43;  ///< 0x43-0x46.
inline constexpr uint8_t kTamperFaults = 0x44;
inline constexpr uint8_t kAdc = 0x50;  ///< 0x50-0x51.
inline constexpr base::Bit kAdcBusy{6};
inline constexpr uint8_t kAdcStart = 0x80;  ///< + 4 × channel.
inline constexpr uint8_t kSampler = 0x52;   ///< 0x52-0x53.
inline constexpr uint8_t kIntensity = 0x54;
inline constexpr uint8_t kEmission = 0x55;  ///< 1 active, 0 standby.
inline constexpr uint8_t kStateMachine = 0x57;
inline constexpr uint8_t kInterfaceReset = 0x60;
inline constexpr uint8_t kInterfaceResetValue = 0x80;

// Monitor registers.
inline constexpr uint8_t kMonitorState = 0x14;  ///< 3 normal.
inline constexpr uint8_t kMonitorFaults = 0x10;
inline constexpr uint8_t kMonitorNormal = 3;

// Sensor registers.
inline constexpr uint16_t kSensorInterface = 0x01EA;
inline constexpr uint16_t kSensorInterfaceOther = 0x0116;

// EEPROM.
inline constexpr uint16_t kModuleByte = 0x0004;

/// The head-room sampler's selection byte of channels 0-3.
inline constexpr uint8_t kSamplerSelect[4] = {0xA0, 0xE0, 0xA0, 0xC0};
/// The ADC: a 10-bit code over 1.6 V.
inline constexpr float kAdcFullScaleVolts = 1.6f;
inline constexpr float kAdcCodes = 1023.0f;

}  // namespace q6isp::wire::moltane
