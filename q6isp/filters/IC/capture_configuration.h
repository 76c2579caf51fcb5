// ConfigurationGet's answer (capture command 2): a sensor mode as the capture filter describes it
// to the channel controller and the graph. The first 104 bytes are what both capture lines fill
// and the controller reads; the core line's answer goes on with the rest of the mode's terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"

/// The first three words W0-W2 are the terms of the exposure's frame-size limits (W2 × 256 ÷ W0
/// lines a second, times 256; W1 the frame length in lines). Fields whose meaning the capture line
/// keeps to itself are named by where the configuration replies put them.
struct sCICConfigurationGet {
  uint32_t frameSizeWords[3];  ///< W0 the line length, W1 the minimum frame length, W2 the clock.
  uint32_t width;              ///< The mode's frames, pixels.
  uint32_t height;
  uint8_t mode24;         ///< The mode's horizontal binning byte.
  uint8_t mode26;         ///< Its vertical binning byte.
  uint16_t maxFrameRate;  ///< Frames a second × 256.
  uint16_t minFrameRate;
  uint16_t lineLength;     ///< The first 16-bit field: clock units a line.
  uint32_t word80;         ///< The minimum exposure.
  uint32_t word84;         ///< The maximum exposure.
  uint32_t pixelClock;     ///< The time per line's divisor: the main clock, Hz.
  uint32_t word112;        ///< The non-image data's maximum size.
  uint32_t lineTime32;     ///< The 32-bit field of the configuration get's time per line.
  uint32_t frameTime;      ///< The 32-bit frame-time field.
  uint8_t byte104;         ///< An HDR configuration.
  uint8_t byte105;         ///< A non-quadra configuration.
  uint8_t flagByte;        ///< The frame-size query; bit 0 goes out.
  uint32_t words140[4];    ///< The image-data region (x, y, width, height), written last.
  uint8_t bytes156[3];     ///< SIFR on, SIFR binned, the quadra full-resolution mode.
  uint32_t words162[3];    ///< The thumbnail's width, height and size; their low 16 bits go out.
  uint32_t word168;        ///< The pixel maximum value.
  uint64_t afeBufferSize;  ///< Bytes of the focus-pixel (AFE) buffers that the mode needs.

  // The rest of the core line's answer.
  uint16_t outputWidth;  ///< The mode's width and height again.
  uint16_t outputHeight;
  uint32_t sensorFactor;         ///< A factor word of the sensor driver; 1 unless it sets one.
  uint16_t modeWord;             ///< The mode's u16 after its binning bytes.
  uint16_t secondModeWord;       ///< A later u16 of the mode.
  uint32_t settingsWord;         ///< A 32-bit word of the mode.
  uint16_t contextSwitchConfig;  ///< ContextSwitchConfigGet; 0xFFFF: none.
  uint16_t reserved122;
  uint32_t modeFlags;  ///< The mode's 32-bit word after the previous one.
  uint32_t pixelFormat;
  uint32_t reserved132;
  uint64_t nonImageDataMaxSize;
  uint64_t thumbnailValues[2];  ///< ThumbnailGet's last two answers.
  uint32_t mainClock;           ///< Again.
  uint8_t sensorFlag;           ///< A query of the driver; false unless it overrides it.
  uint8_t sifrReadHeightOffset;
  uint16_t auxWord;                      ///< A 16-bit word of the driver; 0 unless it sets one.
  uint64_t focusPixelBuffer[2];          ///< 0, and the size (the same as afeBufferSize).
  q6isp::wire::sBTRect imageDataRegion;  ///< Written first.
  uint8_t splitReadout;                  ///< Split readout on; the five words below only then.
  uint8_t splitMode;
  uint16_t auxWordAgain;
  uint32_t splitWords[5];
  uint32_t sifrReadoutOffset;  ///< SifrReadoutOffsetQuery(1).
  uint32_t fineIntegration;
  uint32_t citLoss;         ///< GetCITLossForSPD.
  uint16_t splitTotalSize;  ///< TotalHSizeSPDGet when split readout is on, else 0.
  uint16_t reserved234;
};
static_assert(sizeof(sCICConfigurationGet) == 240 &&
              offsetof(sCICConfigurationGet, afeBufferSize) == 96 &&
              offsetof(sCICConfigurationGet, outputWidth) == 104 &&
              offsetof(sCICConfigurationGet, contextSwitchConfig) == 120 &&
              offsetof(sCICConfigurationGet, nonImageDataMaxSize) == 136 &&
              offsetof(sCICConfigurationGet, mainClock) == 160 &&
              offsetof(sCICConfigurationGet, focusPixelBuffer) == 168 &&
              offsetof(sCICConfigurationGet, imageDataRegion) == 184 &&
              offsetof(sCICConfigurationGet, splitWords) == 204 &&
              offsetof(sCICConfigurationGet, splitTotalSize) == 236);
