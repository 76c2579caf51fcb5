// What the block-parser bases share: their block and directory, the `Valid` that accepts every
// block, the stabiliser block's axis alignment and end stops, and the extrinsic block's frame
// conversion.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parser_bases.h"

#include <cmath>
#include <numbers>

#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {
// Turns raw calibration values into ones in the camera's own axes, for the block parsers built on
// these bases. On the stabiliser side, DetectHxBxAlignment must run first: it sets the swap flag
// and the signs that both CheckHxSignFlip overloads and ComputeHardStop read. On the extrinsic
// side, CoordinateConvertByModel rewrites a translation and rotation in place, with Euler2Rot and
// dMatrixMult doing the matrix work.
constexpr char kLogSource[] = "CNVMParserExtCalBase";
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kToDegrees = 180.0 / std::numbers::pi;

/// c = a * b, 3 by 3.
void dMatrixMult(const double (*a)[3], const double (*b)[3], double (*c)[3]) {
  // c must be a different array from a and b, because its elements are written while theirs are
  // still being read.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
}
}  // namespace

// Only the pointer to the block is kept, so the image must outlive the parser.
CNVMBlockParser::CNVMBlockParser(const char* name, CObject* parent, const void* block)
    : CObject(name, parent),
      pNVM(static_cast<const uint8_t*>(block)),
      // Block parsers are made by the directory parser, which is their parent.
      directory_(static_cast<CNVMParserBase*>(parent)) {}

bool CNVMBlockParser::CalibrationPrintAsked(uint64_t function, uint64_t a, uint64_t b,
                                            uint64_t c) const {
  // Only 0, 0, 0, 1 answers true; 0, 0, 0, 0 prints the help and answers false, and anything else
  // is refused silently.
  if (function != 0 || a != 0 || b != 0) return false;
  if (c == 0) {
    InfoPrint("%s: %s Help [param] [arg1] [arg2] [arg3]\n", NameGet(), "SpecialFn");
    InfoPrint("    [0] [0] [0] [0]: Print help\n");
    InfoPrint("    [0] [0] [0] [1]: Print calibration data\n");
  }
  return c == 1;
}

uint32_t CNVMParserBuildInfoBase::Valid() { return 1; }
uint32_t CNVMParserAPSComCalBase::Valid() { return 1; }
uint32_t CNVMParserDualBuildInfoBase::Valid() { return 1; }
uint32_t CNVMParserColorReCalBase::Valid() { return 1; }
uint32_t CNVMParserMultiDPCTaggingBase::Valid() { return 1; }
uint32_t CNVMParserTilvarReCalBase::Valid() { return 1; }
uint32_t CNVMParserExtCalBase::Valid() { return 1; }
uint32_t CNVMParserDistCalBase::Valid() { return 1; }

void CNVMParserTilvarCalBase::DetectHxBxAlignment(AlignmentDetectParams& p) {
  auto radians = [](float from, float to) {
    return static_cast<float>(static_cast<double>(from - to) * (std::numbers::pi / 180.0));
  };
  const float d = radians(p.hxAngle, p.bxAngle);
  // The limit is 20 degrees in radians. Comparing sines accepts axes that are nearly parallel or
  // nearly opposite, and is indifferent to full turns: angles 180 and 0 count as aligned with
  // signX -1, while 90 and 0 count as swapped.
  if (std::fabs(std::sin(d)) < std::sin(0.34906584f)) {
    hxBxSwapped = 0;
    couplingX = p.couplingAligned[0];
    couplingY = p.couplingAligned[1];
    signX = std::cos(d) > 0 ? 1 : -1;
    signY = std::cos(radians(p.hyAngle, p.byAngle)) > 0 ? 1 : -1;
  } else {
    hxBxSwapped = 1;
    couplingX = p.couplingSwapped[0];
    couplingY = p.couplingSwapped[1];
    signX = std::cos(radians(p.hyAngle, p.bxAngle)) > 0 ? 1 : -1;
    signY = std::cos(radians(p.hxAngle, p.byAngle)) > 0 ? 1 : -1;
  }
}

// The swap comes before the signs, so signX belongs to the output X axis, not to a. Swapped, with
// signX -1 and signY 1, a = 10 and b = 20 give -20 and 10.
void CNVMParserTilvarCalBase::CheckHxSignFlip(float* out, float a, float b, bool applySign) const {
  out[0] = hxBxSwapped ? b : a;
  out[1] = hxBxSwapped ? a : b;
  if (applySign) {
    out[0] *= signX;
    out[1] *= signY;
  }
}

void CNVMParserTilvarCalBase::CheckHxSignFlip(int* out, int a, int b, bool applySign) const {
  out[0] = hxBxSwapped ? b : a;
  out[1] = hxBxSwapped ? a : b;
  if (applySign) {
    out[0] *= signX;
    out[1] *= signY;
  }
}

// Solves for four end stops: entries 0 and 1 along X, 2 and 3 along Y, with the even ones positive
// and the odd ones negative for a positive limit. Each starts from a linear estimate, and every
// pass corrects the gains using the previous estimate. With zero passes the linear estimate
// stands, still bounded and truncated.
void CNVMParserTilvarCalBase::ComputeHardStop(const q6isp::sOisCalData* cal, unsigned char passes,
                                              bool clampedLinear, int limit, const float* offsets,
                                              const QuadParams* q, QuadParams hallX,
                                              QuadParams hallY, QuadParams& out) const {
  const float cx = std::cos(cal->axisAngleX.get()) * static_cast<float>(cal->gainX.get()) / 256;
  const float cy = std::cos(cal->axisAngleY.get()) * static_cast<float>(cal->gainY.get()) / 256;
  const float sx = std::sin(cal->axisAngleX.get()) * static_cast<float>(cal->gainX.get()) / 256;
  const float sy = std::sin(cal->axisAngleY.get()) * static_cast<float>(cal->gainY.get()) / 256;
  const float lim = static_cast<float>(limit);
  float h[4];
  for (int k = 0; k < 4; ++k) {
    const float hX = hxBxSwapped ? hallY.value[k] : hallX.value[k];
    const float hY = hxBxSwapped ? hallX.value[k] : hallY.value[k];
    // The cross term is a fraction of 65536: a crossX of 32768 takes half of q[0] off the signed
    // Hall value, before the offset is removed.
    const float u = static_cast<float>(
        hX * signX - (static_cast<double>(q[0].value[k]) * cal->crossX.get() / 65536 + offsets[0]));
    const float v = static_cast<float>(
        hY * signY - (static_cast<double>(q[1].value[k]) * cal->crossY.get() / 65536 + offsets[1]));
    const bool xStop = k < 2;
    const float c1 = xStop ? cx : sx;
    const float c2 = xStop ? cy : sy;
    // k1 and k1b correct the factor of u, k2 and k2b that of v, to first and second order in p.
    const float k1 = xStop ? cal->strokeExtra[2].get() : cal->strokeQuadX[0].get();
    const float k1b = xStop ? cal->strokeExtra[3].get() : cal->strokeQuadX[1].get();
    const float k2 = xStop ? cal->strokeQuadY[0].get() : cal->strokeExtra[0].get();
    const float k2b = xStop ? cal->strokeQuadY[1].get() : cal->strokeExtra[1].get();
    const float f = xStop ? 0.1f : 0.02f;
    h[k] = c1 * u + c2 * v;
    for (unsigned pass = 0; pass < passes; ++pass) {
      // hallScale is a divisor here, so it must not be zero when passes are asked for.
      const float p = (h[k] / 256) / cal->hallScale.get();
      if (clampedLinear) {
        float d1 = p * k1;
        float d2 = p * k2;
        // The correction is held to a share f of the gain: 10% for X stops, 2% for Y stops.
        // Testing the ratio keeps this right for negative gains: c1 = -2 and d1 = -0.5 give 0.25,
        // so d1 becomes -0.2. This branch leaves out the second-order terms.
        if (d1 / c1 > f) {
          d1 = f * c1;
        } else if (d1 / c1 < -f) {
          d1 = -f * c1;
        }
        if (d2 / c2 > f) {
          d2 = f * c2;
        } else if (d2 / c2 < -f) {
          d2 = -f * c2;
        }
        h[k] = (c1 + d1) * u + (c2 + d2) * v;
      } else {
        h[k] = (c1 + (p * k1 + p * (p * k1b))) * u + (c2 + (p * k2 + p * (p * k2b))) * v;
      }
      // The limit is a least magnitude, not a cap: with 100, an even entry of 80 becomes 100 and
      // an odd one of -130 stays.
      h[k] = (k % 2 == 0) ? std::fmax(h[k], lim) : std::fmin(h[k], -lim);
    }
  }
  for (int k = 0; k < 4; ++k) {
    // Bounded again because with zero passes the loop above never did it. Truncation then drops
    // the fraction towards zero, so -130.7 becomes -130.
    const float bounded = (k % 2 == 0) ? std::fmax(h[k], lim) : std::fmin(h[k], -lim);
    out.value[k] = std::trunc(bounded);
  }
}

// Model 0 is not one CoordinateConvertByModel handles; passing it on logs an error and leaves the
// pose unchanged.
uint8_t CNVMParserExtCalBase::ModelNumberGet() { return 0; }
void CNVMParserExtCalBase::PrintData() {}
uint32_t CNVMParserExtCalBase::BlockLengthGet() { return 0; }

// Builds Rz * Ry * Rx from angles in radians, so a column vector is turned about X first and Z
// last.
void CNVMParserExtCalBase::Euler2Rot(const Coordinate3D& e, double (*rotation)[3]) {
  const double cx = std::cos(static_cast<float>(e.x)), sx = std::sin(static_cast<float>(e.x));
  const double cy = std::cos(static_cast<float>(e.y)), sy = std::sin(static_cast<float>(e.y));
  const double cz = std::cos(static_cast<float>(e.z)), sz = std::sin(static_cast<float>(e.z));
  const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  double zy[3][3];
  dMatrixMult(rz, ry, zy);
  dMatrixMult(zy, rx, rotation);
}

// Angles are degrees on the way in and out. Model 3 is left as it is, and so is the pose of an
// unsupported model.
void CNVMParserExtCalBase::CoordinateConvertByModel(unsigned char model, Coordinate3D& t,
                                                    Coordinate3D& r) const {
  if (model == 3) return;
  Coordinate3D e;
  if (model == 1) {
    e = {-r.x, -r.y, -r.z};
  } else if (model == 2) {
    e = {-r.x, r.y, -r.z};
  } else {
    VRN_ERROR("%s: %s: unsupported model number %u", NameGet(), "CoordinateConvertByModel",
              unsigned{model});
    return;
  }
  e = {e.x * kDegree, e.y * kDegree, e.z * kDegree};
  double rotation[3][3];
  Euler2Rot(e, rotation);
  double transposed[3][3];
  for (int i = 0; i < 3; ++i) {
    // The transpose of a rotation is its inverse. It also reverses the order of the turns, so with
    // several non-zero angles the result is not just a change of signs.
    for (int j = 0; j < 3; ++j) transposed[i][j] = rotation[j][i];
  }
  const auto& m = transposed;
  const float norm = std::sqrt(static_cast<float>(m[2][1] * m[2][1] + m[2][2] * m[2][2]));
  // Reads the angles back in Euler2Rot's order, then negates Y and Z. Under model 1, a lone X of
  // 10 stays 10, while a lone Y or Z of 10 becomes -10. The norm is never negative, which keeps Y
  // within -90 to 90.
  r.x = std::atan2(m[2][1], m[2][2]) * kToDegrees;
  r.y = -std::atan2(-m[2][0], static_cast<double>(norm)) * kToDegrees;
  r.z = -std::atan2(m[1][0], m[0][0]) * kToDegrees;
  // The translation is only mirrored, not rotated: along X for model 1, along Z for model 2.
  if (model == 1) {
    t = {-t.x, t.y, t.z};
  } else {
    t = {t.x, t.y, -t.z};
  }
}
