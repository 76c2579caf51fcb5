// The host's records of general-process work: buffer descriptors, the lists that carry
// operation configurations, the warp agent's compression configuration and the configuration
// records of the offline operations. The host lays them out; the firmware copies one once and
// checks the copy. Fields whose meaning the host keeps to itself are named by the register
// block they feed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp::wire {

/// One buffer that a general-process command names.
struct sCIspBuffer {
  uint64_t address;
  uint32_t reserved;
  uint32_t width;   ///< Pixels.
  uint32_t height;  ///< Lines.
  uint32_t stride;  ///< Bytes.
  uint16_t pixelFormat;
  uint16_t slotIndex;  ///< The operation's DMA slot that the buffer goes to.
  uint32_t tail;
};
static_assert(sizeof(sCIspBuffer) == 32 && offsetof(sCIspBuffer, stride) == 20 &&
              offsetof(sCIspBuffer, slotIndex) == 26);

/// A list of entries: the count, then one byte offset an entry from the list's start.
struct sCIspCmdChGeneralProcessListHeader {
  uint32_t count;
  uint32_t offsets[1];  ///< `count` of them.
};

/// One plane of a compressed layout.
struct sCIspCompressPlane {
  uint8_t reserved0[2];
  uint8_t headerMode;
  uint8_t reserved3;
  uint32_t planeOffset;
  uint32_t stride;
  uint32_t bufferWord12;
  uint32_t baseOffset;  ///< Added to the plane's base.
  uint32_t bufferWord20;
  uint8_t headerOption;
  uint8_t reserved25[7];
};
static_assert(sizeof(sCIspCompressPlane) == 32 && offsetof(sCIspCompressPlane, baseOffset) == 16 &&
              offsetof(sCIspCompressPlane, headerOption) == 24);

struct sCIspCompressBlock {
  sCIspCompressPlane luma;
  sCIspCompressPlane chroma;
  uint8_t reserved[2048 - 64];
};
static_assert(sizeof(sCIspCompressBlock) == 2048);

struct sCIspCmdChGeneralProcessCompressConfig {
  uint8_t reserved[12];
  uint16_t word12;
  uint8_t inputCompressed;
  uint8_t outputCompressed;
  uint32_t word16;
  sCIspCompressBlock input;
  sCIspCompressBlock output;
};
static_assert(sizeof(sCIspCmdChGeneralProcessCompressConfig) == 4116 &&
              offsetof(sCIspCmdChGeneralProcessCompressConfig, input) == 20 &&
              offsetof(sCIspCmdChGeneralProcessCompressConfig, output) == 2068);

/// The resize and key-point pass: 0x80000-0x80133 of its block, a control word and a 65-entry
/// table.
struct sCIspGeneralProcessGCPrimConf_MalvorResKey {
  uint32_t control;  ///< Bits 0-1 are cleared by a reset.
  uint32_t width;
  uint32_t height;
  uint32_t reserved12;
  uint32_t enable;  ///< 1 after a reset.
  uint32_t reserved20[10];
  uint32_t modeA;  ///< Bit 9: send the block image only.
  uint32_t modeB;
  uint16_t keyThreshold0;  ///< 0x80034 bits 0-10.
  uint16_t keyThreshold1;  ///< 0x80034 bits 16-27.
  uint16_t keyLimit0;      ///< 0x80038 bits 0-8.
  uint16_t keyLimit1;      ///< 0x80038 bits 16-25.
  uint16_t kernel[25];     ///< 0x8003C-0x8009C, one a word.
  uint16_t gridWord0;      ///< 0x80108 bits 0-9.
  uint32_t gridWord1;      ///< 0x80108 bits 10-19 and 0x8010C bits 0-3.
  uint32_t gridWord2;      ///< 0x80110 bits 0-19.
  uint32_t gridWord3;      ///< 0x80114 bits 0-10.
  uint16_t resizeStepX;    ///< 0x8011C bits 0-10.
  uint16_t resizeStepY;    ///< 0x8011C bits 16-27.
  uint16_t resizeWidth;    ///< 0x80120 bits 0-11.
  uint16_t resizeHeight;   ///< 0x80120 bits 16-28.
  uint16_t resizePhase0;   ///< 0x80124 bits 0-6.
  uint16_t resizePhase1;   ///< 0x80124 bits 8-14.
  uint8_t table[65];       ///< 0x80030, one a word.
  uint8_t reserved217[39];
};
static_assert(sizeof(sCIspGeneralProcessGCPrimConf_MalvorResKey) == 256 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, modeA) == 60 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, kernel) == 76 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, gridWord0) == 126 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, gridWord1) == 128 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, resizeStepX) == 140 &&
              offsetof(sCIspGeneralProcessGCPrimConf_MalvorResKey, table) == 152);

/// The normalised cross-correlation: 42 configuration words, then two control images of three
/// words (the second is the table's length in words), each followed by its table; a control
/// image and its table fill 8,204 bytes.
struct sCIspGeneralProcessGCPrimConf_NCC {
  static constexpr uint32_t kTableWords = 2048;
  struct sTable {
    uint32_t control0;
    uint32_t length;  ///< Words.
    uint32_t control2;
    uint32_t words[kTableWords];
  };
  uint32_t words[42];
  sTable first;
  sTable second;
  uint8_t reserved[16576 - 0xA8 - 2 * 8204];
};
static_assert(sizeof(sCIspGeneralProcessGCPrimConf_NCC::sTable) == 8204);
static_assert(sizeof(sCIspGeneralProcessGCPrimConf_NCC) == 16576 &&
              offsetof(sCIspGeneralProcessGCPrimConf_NCC, first) == 0xA8 &&
              offsetof(sCIspGeneralProcessGCPrimConf_NCC, first.words) == 0xB4 &&
              offsetof(sCIspGeneralProcessGCPrimConf_NCC, second) == 0x20B4 &&
              offsetof(sCIspGeneralProcessGCPrimConf_NCC, second.words) == 0x20C0);

/// The three words of a vision pipe's multi-scale stage.
struct sCIspGeneralProcessParamVisPipeMMS {
  uint32_t word0;  ///< Bit 0: the second output is enabled.
  uint32_t word1;
  uint32_t word2;
};
static_assert(sizeof(sCIspGeneralProcessParamVisPipeMMS) == 12);

/// The two vision pipes: a header and one record a pipe.
struct sCIspGeneralProcessGCPrimConf_VisPipesKey {
  static constexpr uint32_t kPdpRegisterBytes = 244;
  static constexpr uint32_t kPdpTableWords = 1280;
  struct sPipe {
    uint32_t control;  ///< P: stage modes, shifts.
    uint32_t mmsWord1;
    uint32_t resizerFlag;
    uint32_t downScaling;
    uint32_t downScalingCopy;
    uint32_t outputWidth;
    uint32_t outputHeight;
    uint32_t cropX;  ///< 1/8 pixel.
    uint32_t cropY;
    uint32_t stepX;  ///< 16.16.
    uint32_t stepY;
    uint32_t inverseStepX;
    uint32_t inverseStepY;
    uint32_t mmsWord0;
    uint32_t mmsExtra;
    uint32_t mmsWord2;
    uint32_t pdpEnable;
    uint32_t reserved68;
    uint32_t pdpLength;  ///< Words of the PDP table.
    uint8_t pdpRegisters[kPdpRegisterBytes];
    uint8_t reserved320[268];
    uint32_t pdpTable[kPdpTableWords];
  };
  uint32_t pipes;  ///< Bit 0 pipe 0 used, bit 1 pipe 1 used.
  uint32_t inputWidth;
  uint32_t inputHeight;
  sPipe pipe[2];
  uint8_t reserved[11648 - 12 - 2 * 5708];
};
static_assert(sizeof(sCIspGeneralProcessGCPrimConf_VisPipesKey::sPipe) == 5708 &&
              offsetof(sCIspGeneralProcessGCPrimConf_VisPipesKey::sPipe, pdpLength) == 72 &&
              offsetof(sCIspGeneralProcessGCPrimConf_VisPipesKey::sPipe, pdpRegisters) == 76 &&
              offsetof(sCIspGeneralProcessGCPrimConf_VisPipesKey::sPipe, pdpTable) == 588);
static_assert(sizeof(sCIspGeneralProcessGCPrimConf_VisPipesKey) == 11648 &&
              offsetof(sCIspGeneralProcessGCPrimConf_VisPipesKey, pipe) == 12 &&
              offsetof(sCIspGeneralProcessGCPrimConf_VisPipesKey, pipe[1]) == 5720);

}  // namespace q6isp::wire
