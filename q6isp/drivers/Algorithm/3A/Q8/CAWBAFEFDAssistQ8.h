// Faces steer white balance: skin under a light has a predictable colour, so the colour of the
// face regions tells where white lies. The assist finds the skin points of the frame, maps them
// through the skin-to-white table to a white point, lays a small "white" histogram around it and
// adds it to the chroma histogram with a strength that follows how trustworthy the faces are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp {

struct _AEAWB_Stat_Elem;
struct _FE_3A_Stats_Q8;
struct _TILE_Stat_Elem;

struct sAWBColor {
  float r, g, b;
};

struct sAWBPoint {
  float x, y;
};

/// One entry of the skin-to-white table: where white lies for a skin colour; 1/256 bins.
struct sAWBSkinToWhiteEntry {
  uint16_t whiteX;
  uint16_t whiteY;
  uint16_t skinX;
  uint16_t skinY;
};
inline constexpr size_t kSkinToWhiteEntries = 106;
static_assert(sizeof(sAWBSkinToWhiteEntry) * kSkinToWhiteEntries == 848);

struct sAWBFaceBox {
  uint32_t x, y, width, height;
};

/// The engine's face record: what the assist and the engine keep about faces between frames.
struct fdAWBMetaData {
  static constexpr size_t kTiles = 256;
  static constexpr size_t kCandidates = 258;
  static constexpr size_t kFaces = 10;
  static constexpr size_t kDescriptorSize = 52;

  uint32_t resetWord;  ///< 0: a strength was applied this frame (the skin status).
  float skinWeight;
  sAWBColor tileColor[kTiles];
  uint32_t tileCount;
  sAWBColor windowColor[2];
  uint32_t windowCount;
  sAWBColor candidate[kCandidates];
  uint32_t candidateCount;
  sAWBPoint skinPoint[kCandidates];
  uint32_t skinPointCount;
  std::byte descriptor[kDescriptorSize];  ///< The face descriptor as the filter gave it.
  uint32_t faceCount;
  uint32_t largestFace;  ///< 0xFFFFFFFF: none.
  uint16_t frameWidth;
  uint16_t frameHeight;
  sAWBFaceBox face[kFaces];
  uint32_t updateCounter;  ///< Consecutive frames with faces.
  uint32_t faceCounter;
  uint8_t historyFlag;
  uint8_t probTable[16][16];
  sAWBPoint filteredSkin;
  sAWBPoint meanSkin;
  sAWBPoint filteredWhite;
  sAWBPoint frameWhite;
  float appliedStrength;
  float targetStrength;
  float spread;
  float minDistance;
  float overlapShare;
  float countWeight;
  float spreadWeight;
  float matchWeight;
  float overlapWeight;
  uint32_t totalH;
  uint32_t totalW;
  uint32_t totalO;
  uint8_t tableUpdated;  ///< The probability table took faces this frame.
};

extern const uint16_t fdWhiteChistDist[17][5];
extern const uint16_t fdSkinChistDist[11][7];
extern const float fdAssistedWPConfigDefault[38];

class CAWBAFEFDAssistQ8 {
 public:
  CAWBAFEFDAssistQ8();
  virtual ~CAWBAFEFDAssistQ8() = default;

  void GetfdWindowRGB(fdAWBMetaData& record, const _AEAWB_Stat_Elem* window,
                      const _FE_3A_Stats_Q8& header) const;
  void GetfdTileRGB_fdProbApproach(fdAWBMetaData& record, const _TILE_Stat_Elem* tiles) const;
  /// The statistics window is `statsWidth` × `statsHeight` from (`originX`, `originY`), in the
  /// coordinates that the scaled face boxes have.
  void UpdateFDTileProbTable(fdAWBMetaData& record, uint32_t statsWidth, uint32_t statsHeight,
                             uint32_t originX, uint32_t originY, uint32_t tileWidth,
                             uint32_t tileHeight, uint32_t shiftX, uint32_t shiftY,
                             uint64_t faceScale, uint32_t frameSize) const;
  void MapSkinColorToWhite_weighted(fdAWBMetaData& record, const sAWBSkinToWhiteEntry* table);
  void MapSkinColorToWhite_probWeighted(fdAWBMetaData& record, const sAWBSkinToWhiteEntry* table);
  void calculateWhiteColorHist();
  void ModifyColorHistogramFD_fdProbApproach(fdAWBMetaData& record,
                                             const sAWBSkinToWhiteEntry* table, uint32_t* histogram,
                                             uint16_t flashState);

  uint32_t State() const { return state_; }
  const uint32_t* WhiteHistogram() const { return whiteHist_; }

 private:
  uint32_t state_ = 0;  ///< 0: an estimate was applied; 2: no skin-to-white match.
  uint32_t whiteHist_[32 * 32] = {};
  sAWBPoint skin_{};
  sAWBPoint white_{};
  float spare_[2] = {};
};

}  // namespace q6isp
