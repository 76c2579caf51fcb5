// Adaptive lens shading, second generation: up to 63 illuminant profiles, each a pair of
// colour-shading gain maps (red-type plane 2, blue-type plane 3) on a fixed 65 x 49 map, stored as
// a per-profile base plus two shared basis maps weighted by two per-profile coefficients. Every
// few frames the filter measures the colour ratios of a 32 x 24 thumbnail with the applied gains
// divided out; this engine tries the candidate profiles and picks the one that leaves the corrected
// ratios flattest. The chosen profile's maps, resampled onto the shading grid, become the target;
// the applied gains move toward it each frame and multiply planes 2 and 3 of both profiles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/CAdaptiveLS.h"

namespace q6isp {
struct sMetaData;
}

class CAdaptiveLS2 : public CAdaptiveLS {
 public:
  using ProfileSetRecord = q6isp::wire::sALS2ProfileSet;
  using sALSDecomp = q6isp::wire::sALSDecomp;
  static constexpr size_t kProfiles = 63;
  static constexpr size_t kThumbCols = 32;
  static constexpr size_t kThumbRows = 24;
  static constexpr size_t kThumbCells = 768;
  static constexpr size_t kCells = q6isp::wire::kLSCMaxCells;
  static constexpr size_t kMapCells = sALSDecomp::kMapCells;

  enum DecisionState : uint32_t { kStatisticsReady = 1, kAllScored = 2, kDecided = 3 };
  enum ResetState : uint32_t { kRunning = 0, kResetPending = 1, kJustReset = 2 };

  CAdaptiveLS2();
  ~CAdaptiveLS2() override;

  void getALS2state(q6isp::wire::sALS2state* state) override;
  void SetCameraChannel(uint32_t channel, uint16_t calibWidth, uint16_t calibHeight,
                        uint16_t spacingX, uint16_t spacingY, uint16_t cols,
                        uint16_t rows) override;
  int prepareThumbnailGainMaps(uint16_t width, uint16_t height, uint16_t cellWidth,
                               uint16_t cellHeight, uint8_t hShift, uint8_t vShift,
                               uint32_t fullWidth, uint32_t fullHeight) override;
  void ApplyALS2(uint32_t x, uint32_t y, int16_t forced, Profile* adjusted, const float* redRatios,
                 const float* blueRatios, const uint8_t* redMask, const uint8_t* blueMask, bool raw,
                 bool clampBelow) override;
  void ApplyALS2BaseProfile(int16_t forced, Profile* base, bool raw, bool clampBelow,
                            bool halfColumns) override;
  bool ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles) override;
  void getInvThumbMap() override;

  /// The reason a set is refused, or null: counts, list entries, map size, positions.
  static const char* CheckProfileSet(const ProfileSetRecord& set);

  // What the filter's statistics path reads and sets.
  DecisionState DecisionStateGet() const { return decisionState; }
  /// The filter accepted a thumbnail; the frame's search value and gain steer the next search.
  void StatisticsReady(const q6isp::sMetaData* meta);
  bool StatisticsSeen() const { return statisticsSeen != 0; }
  const float* InverseThumbRed() const { return inverseThumbR; }
  const float* InverseThumbBlue() const { return inverseThumbB; }
  int16_t CurrentProfileGet() const { return currentProfile; }
  uint8_t SearchModeGet() const { return searchMode; }
  float AppliedGainRed(size_t cell) const { return appliedR[cell]; }
  uint16_t TargetGainRed(size_t cell) const { return targetR[cell]; }

  /// Decodes profile `p` and resamples its two 65 x 49 maps onto a grid of `cols` x `rows` nodes.
  void calcGainMap(int p, const sALSDecomp* red, const sALSDecomp* blue, uint16_t cols,
                   uint16_t rows, const uint16_t* posX, const uint16_t* posY, uint16_t* outR,
                   uint16_t* outB);

 private:
  struct Axis {
    std::array<uint16_t, 72> index;
    std::array<float, 72> fraction;
  };
  struct Resampling {
    Axis cols;
    Axis rows;
  };

  int determineALSprofile(float x, float y, const float* redRatios, const float* blueRatios,
                          const uint8_t* redMask, const uint8_t* blueMask, int cols, int rows,
                          uint8_t mode);
  double ScoreCandidate(size_t p, float x, float y, const float* redRatios, const float* blueRatios,
                        const uint8_t* redMask, const uint8_t* blueMask, size_t cells,
                        uint8_t mode) const;
  /// Whether `profile` names one of the active set's profiles.
  bool InSet(int profile) const;
  void ResetGains();
  void MoveGainsTowardTargets();
  void DecodeTarget(int profile);
  void GainGridOf(const Profile& profile);
  void UpdateSearchMode();
  void MakeCurrent(int profile);
  void MultiplyPlanes(Profile* profile, bool useTargets, bool clampBelow, size_t colEnd);
  const ProfileSetRecord& Set() const { return *activeSet; }

  static void interp2_prepare_uint16(const uint16_t* src, size_t n, const uint16_t* dst, size_t m,
                                     Axis& axis);
  static void interp2_prepare(const uint16_t* src, size_t n, const uint16_t* dst, size_t m,
                              Axis& axis);
  static void interp2_uint16(const uint16_t* srcA, const uint16_t* srcB, size_t srcCols,
                             const uint16_t* srcX, const uint16_t* srcY, const Resampling& r,
                             size_t cols, size_t rows, uint16_t* outA, uint16_t* outB);
  static void interp2_float(const float* srcA, const float* srcB, size_t srcCols,
                            const uint16_t* srcX, const uint16_t* srcY, const Resampling& r,
                            size_t cols, size_t rows, float* outA, float* outB);

  const ProfileSetRecord* activeSet = nullptr;
  uint16_t calibWidth = 0;
  uint16_t calibHeight = 0;
  uint16_t thumbCols = kThumbCols;
  uint16_t thumbRows = kThumbRows;
  uint16_t thumbCells = kThumbCells;
  struct ThumbGeometry {
    uint16_t width, height, cellWidth, cellHeight;
    uint8_t hShift, vShift;
    uint32_t fullWidth, fullHeight;
    bool operator==(const ThumbGeometry&) const = default;
  } lastGeometry{0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFE, 0xFE, 0, 0};
  uint16_t thumbProgress = 65535;
  std::array<float, kCells> appliedR{};
  std::array<float, kCells> appliedB{};
  std::array<uint16_t, kCells> targetR{};
  std::array<uint16_t, kCells> targetB{};
  std::array<uint16_t, kCols> nodeX{};
  std::array<uint16_t, kRows> nodeY{};
  struct Grid {
    uint16_t cols, rows, stepX, stepY;
  } grid{};
  uint16_t* thumbMapR;  ///< 63 x 768, from the framework heap.
  uint16_t* thumbMapB;
  std::array<uint16_t, kThumbCols> thumbX{};
  std::array<uint16_t, kThumbRows> thumbY{};
  Resampling mapToThumb{};
  Resampling gridToThumb{};
  Resampling mapToGrid{};
  float gateThreshold = 16.0f;
  uint16_t pointSpeed = 32;
  float smoothedX = 0, smoothedY = 0;
  float latchedX = 0, latchedY = 0;
  std::array<uint16_t, kMapCells> decodedR{};
  std::array<uint16_t, kMapCells> decodedB{};
  float* scratchR;
  float* scratchB;
  std::array<double, kProfiles> scores{};
  ResetState resetState = kResetPending;
  uint16_t convergence = 248;
  uint8_t searchMode = 0;
  uint32_t nextCandidate = 0;
  int16_t currentProfile = -1;
  uint32_t frameCounter = 0;
  std::array<uint16_t, 16> profileHistory;
  std::array<uint32_t, 16> decisionStamps{};
  float* inverseThumbR;
  float* inverseThumbB;
  DecisionState decisionState = kDecided;
  uint8_t statisticsSeen = 0;
  /// Of the frame whose statistics were accepted last: its search value and gain.
  uint32_t searchValue = 0;
  uint16_t searchGain = 0;
  /// The grid the gains lie on: the adjusted profile's.
  uint16_t gainCols = 0;
  uint16_t gainRows = 0;
  std::array<uint16_t, kCols> gainX{};
  const ProfileSetRecord* hostSet = nullptr;
};

/// The two built-in profile sets, synthetic: channel word 0, then every other channel.
extern const q6isp::wire::sALS2ProfileSet kALS2BuiltInSets[2];
