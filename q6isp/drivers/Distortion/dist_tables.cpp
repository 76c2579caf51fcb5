// The radial distortion-correction tables: for each of 256 sample radii the displacement, in
// 1/256 pixel, that takes a distorted point to its ideal place, from the lens's inverse
// polynomial at a focus position. The static tables (each lens's focus for 1,000 mm) are cached
// and announced to algorithm control.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/matrix_helpers.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/dist_state.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/Distortion/dist_tables";

using namespace dist_state;

// Coefficients c0 to c7 belong to the even powers of the radius, from 0 to 14.
constexpr int32_t kTerms = 8;

}  // namespace

// Computes a table for any focus position into the caller's 256 entries without touching the
// static cache. Even for one lens it needs the extrinsic and both lenses' records and sensor
// sizes. Returns -2 for a bad lens and -1 for missing data or a null table.
int CDistDrv::GetGDCMemTable(int16_t* table, uint32_t lens, int32_t focusPosition,
                             int32_t* cornerRadius, bool adjustedCenter) {
  CScopedLock guard(lock_);
  if (lens > 1) {
    VRN_ERROR("%s: ERROR - invalid lens type %d.\n", NameGet(), static_cast<int>(lens));
    return -2;
  }
  if (!HasBits(kTablesKnown) || table == nullptr || work_ == nullptr) {
    VRN_ERROR("%s: ERROR - data not ready or null input.\n", NameGet());
    return -1;
  }
  TableFor(table, lens, focusPosition, cornerRadius, adjustedCenter);
  return 0;
}

// Stays true until StaticGDCTableDone is called for the lens; reading the table does not clear it.
bool CDistDrv::NewStaticGDCTable(uint32_t lens) {
  CScopedLock guard(lock_);
  return lens < 2 && (state_ & kNewStaticTable[lens]) != 0;
}

// Copies out the cached table, making it first if it is stale. It needs only this lens's record
// and sensor size, unlike GetGDCMemTable. A lens above 1 returns 0 and leaves the outputs
// untouched.
int CDistDrv::GetStaticGDCMemTable(int16_t* table, uint32_t lens, int32_t* cornerRadius) {
  CScopedLock guard(lock_);
  if (lens > 1) return 0;
  if (table == nullptr) {
    VRN_ERROR("%s: ERROR - data not ready or null input.\n", NameGet());
    return -2;
  }
  if (!HasBits(kCalibration[lens] | kSensor[lens]) || work_ == nullptr) {
    VRN_ERROR("%s: ERROR - data not ready or null input.\n", NameGet());
    return -1;
  }
  // SetSensorSize zeroes the corner, and TableFor writes the new one, which marks the cache as
  // filled again.
  if (staticCorner_[lens] == 0) {
    TableFor(staticTable_[lens], lens, staticFocus_[lens], &staticCorner_[lens], false);
  }
  std::copy_n(staticTable_[lens], kGDCTableEntries, table);
  if (cornerRadius != nullptr) *cornerRadius = staticCorner_[lens];
  return 0;
}

void CDistDrv::StaticGDCTableDone(uint32_t lens) {
  CScopedLock guard(lock_);
  if (lens < 2) state_ &= static_cast<uint16_t>(~kNewStaticTable[lens]);
}

/// Once the extrinsic, both records, both sensor sizes and a new image size are known, both
/// static tables are made again and announced.
void CDistDrv::ComputeStaticTablesWhenReady() {
  if (!HasBits(kAllKnown) || work_ == nullptr) return;
  for (uint32_t lens = 0; lens < 2; ++lens) {
    TableFor(staticTable_[lens], lens, staticFocus_[lens], &staticCorner_[lens], false);
  }
  // Using up the image-size bit means a later sensor size alone does not rebuild and announce the
  // tables; until a new image width comes, they are remade only on request.
  state_ &= static_cast<uint16_t>(~kImageSize);
  state_ |= kNewStaticTable[0] | kNewStaticTable[1];
}

/// c0..c7 = base + dynamic·z of the inverse polynomial; the extrinsic record's tag tells which
/// layout the records carry.
void CDistDrv::InverseCoefficients(uint32_t lens, float z, float c[kTerms]) const {
  const auto& layout = record_[lens]->layout;
  if (extrinsicVersion_ == q6isp::kExtBasePairs) {
    for (int k = 0; k < kTerms; ++k) {
      c[k] = static_cast<float>(layout.b.baseInverseCoef[k] + layout.b.dynInverseCoef[k] * z);
    }
    return;
  }
  if (extrinsicVersion_ == q6isp::kExtBaseFloats) {
    for (int k = 0; k < kTerms; ++k)
      c[k] = layout.c.inverseBaseCoef[k] + layout.c.inverseDynCoef[k] * z;
    return;
  }
  // Every other extrinsic tag reads this layout. Its polynomial starts at order 2, so c0 is fixed
  // at zero.
  const auto& a = layout.a;
  const double base[kTerms] = {0,
                               a.base_approx_inverse_coef_order_2,
                               a.base_approx_inverse_coef_order_4,
                               a.base_approx_inverse_coef_order_6,
                               a.base_approx_inverse_coef_order_8,
                               a.base_approx_inverse_coef_order_10,
                               a.base_approx_inverse_coef_order_12,
                               a.base_approx_inverse_coef_order_14};
  const double dynamic[kTerms] = {0,
                                  a.dynamic_approx_inverse_coef_order_2,
                                  a.dynamic_approx_inverse_coef_order_4,
                                  a.dynamic_approx_inverse_coef_order_6,
                                  a.dynamic_approx_inverse_coef_order_8,
                                  a.dynamic_approx_inverse_coef_order_10,
                                  a.dynamic_approx_inverse_coef_order_12,
                                  a.dynamic_approx_inverse_coef_order_14};
  for (int k = 0; k < kTerms; ++k) c[k] = static_cast<float>(base[k] + dynamic[k] * z);
}

// Shared by the static and the on-demand tables. The caller must hold the lock, because work_ is
// common scratch space, and must have checked that the data are present. The corner radius is
// returned in sensor pixels, while the table works in image pixels.
void CDistDrv::TableFor(int16_t* table, uint32_t lens, int32_t focusPosition, int32_t* cornerRadius,
                        bool adjustedCenter) {
  const sDistortion& p = params_[lens];
  // A focus position of 128000 gives z = 0.5, so half of each dynamic coefficient is added.
  const float z = static_cast<float>(focusPosition) / kFocusUnitsPerMm;
  float c[kTerms];
  InverseCoefficients(lens, z, c);

  // The farthest sensor corner from the centre, each candidate truncated.
  const float cx = adjustedCenter ? p.adjDistortionCenterX : p.opticalCenterX;
  const float cy = adjustedCenter ? p.adjDistortionCenterY : p.opticalCenterY;
  const float w = sensorWidth_[lens], h = sensorHeight_[lens];
  int32_t corner = 0;
  // Pixels count from 1 here. With the centre at (2016, 1512) on 4032 × 3024 the farthest corner
  // is (4032, 3024), 2520 away.
  for (const float x : {1.0f, w}) {
    for (const float y : {1.0f, h}) {
      const float dx = x - cx, dy = y - cy;
      corner = std::max(corner, base::SaturateCast<int32_t>(std::sqrt(dx * dx + dy * dy)));
    }
  }
  if (cornerRadius != nullptr) *cornerRadius = corner;

  // Rows of ρ^(2k) for each sample radius, times the coefficients: D_i in percent.
  auto* powers = reinterpret_cast<float*>(work_);
  float* distortion = powers + kGDCTableEntries * kTerms;
  float radius[kGDCTableEntries];
  const float scale = p.sensorToImageScale;
  const float cornerLimit = base::SaturateCast<int32_t>(static_cast<float>(corner) / scale);
  const float radiusLimit = p.radius / p.pixelSize / scale;
  for (uint32_t i = 0; i < kGDCTableEntries; ++i) {
    // Past the nearest limit the radius stops growing, so the remaining entries repeat one
    // displacement. With a reach of 4080, scale 1 and a corner of 2520, that begins at entry 158,
    // whose sample is 2528.
    radius[i] = std::min({cornerLimit, sample_[i], radiusLimit});
    // The scale takes the image radius back to sensor pixels, and the pixel size makes it mm, as
    // the polynomial expects.
    const float rho = p.pixelSize * radius[i] * scale;
    const float rho2 = rho * rho;
    float power = 1.0f;
    for (int k = 0; k < kTerms; ++k) {
      powers[i * kTerms + k] = power;
      power *= rho2;
    }
  }
  sMatrix rows{kGDCTableEntries, kTerms, powers};
  sMatrix coefficients{kTerms, 1, c};
  sMatrix result{kGDCTableEntries, 1, distortion};
  MatrixMult(&rows, &coefficients, &result);
  for (uint32_t i = 0; i < kGDCTableEntries; ++i) {
    // With c1 = -0.5 alone and a radius of 1600 pixels at 0.001 mm, ρ² is 2.56 and D is -1.28 %.
    // The point moves out by 1600 · (1/0.9872 − 1) = 20.75 pixels, stored as 5311.
    const float displacement = radius[i] * (1.0f / (1.0f + distortion[i] / 100.0f) - 1.0f) * 256.0f;
    // Sixteen bits at 1/256 pixel reach about 128 pixels either way; a D near -100 % goes far
    // beyond that and ends at the type's limit.
    table[i] = base::RoundHalfAwayFromZero<int16_t>(displacement);
  }
}
