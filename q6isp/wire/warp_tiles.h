// The host's records of a warp tile pass: the tile table in the configuration buffer's metadata,
// the auxiliary buffer's record and where the compressed sizes go. The host lays them out; the
// firmware copies what it reads once and checks the copy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp::wire {

/// One tile: its input and output rectangles and the run of matrices, one per band of output
/// lines.
struct sCBesWarpTile {
  uint16_t inputX;
  uint16_t inputY;
  uint16_t inputWidth;
  uint16_t inputHeight;
  uint16_t outputX;
  uint16_t outputY;
  uint16_t outputWidth;
  uint16_t outputHeight;
  uint16_t matrixCount;
  uint16_t bandHeight;
};
static_assert(sizeof(sCBesWarpTile) == 20);

}  // namespace q6isp::wire

/// The tile table. The matrices (nine floats each, row by row) of all tiles follow it, in tile
/// order.
struct _sCBesWarpPicTileInfo {
  static constexpr unsigned kMaxTiles = 32;
  uint8_t tileCount;
  uint8_t singleScaler;
  uint8_t inputFormat;  ///< 0 two-plane 8-bit, 1 one-plane 8-bit, 2 two-plane 16-bit, 3 one-plane.
  uint8_t outputFormat;
  q6isp::wire::sCBesWarpTile tiles[kMaxTiles];
};
static_assert(sizeof(_sCBesWarpPicTileInfo) == 644 && offsetof(_sCBesWarpPicTileInfo, tiles) == 4);

/// Where the last tile's compressed output ended, luma and chroma.
struct sCIspGeneralProcessOutputCompressedSize {
  uint32_t luma;
  uint32_t chroma;
};
static_assert(sizeof(sCIspGeneralProcessOutputCompressedSize) == 8);

namespace q6isp::wire {

/// One projective matrix of the tile table.
using sCBesWarpMatrix = float[9];
inline constexpr uint32_t kWarpMatrixBytes = 36;

/// The configuration buffer's metadata begins with this.
struct sCBesWarpConfigHeader {
  uint32_t word0;
  uint32_t version;  ///< From 5 on, a compression block may be embedded.
  uint32_t word8;
  uint32_t word12;
  uint32_t tileTableOffset;  ///< Bytes from the metadata's start.
  uint32_t word20;
  uint32_t compressionOffset;  ///< Bytes; 0: none.
};
static_assert(sizeof(sCBesWarpConfigHeader) == 28);
inline constexpr uint32_t kEmbeddedCompressionVersion = 5;

/// The compression block embedded in the configuration buffer's metadata: the 4,116-byte
/// configuration without its leading 12 bytes.
struct sCBesWarpEmbeddedCompression {
  uint16_t word12;
  uint8_t inputCompressed;
  uint8_t outputCompressed;
  uint32_t word16;
  uint8_t blocks[2][2048];
};
static_assert(sizeof(sCBesWarpEmbeddedCompression) == 4104 &&
              offsetof(sCBesWarpEmbeddedCompression, blocks) == 8);

/// The compressed-size buffer's metadata: its third word places the record.
struct sCBesWarpSizesHeader {
  uint32_t word0;
  uint32_t word4;
  uint32_t recordOffset;  ///< Bytes from the metadata's start.
};
static_assert(sizeof(sCBesWarpSizesHeader) == 12);

/// The byte of the message data that asks for the buffers to be handed on, and its value.
inline constexpr size_t kWarpHandOnByte = 37;
inline constexpr uint8_t kWarpHandOn = 3;

}  // namespace q6isp::wire
