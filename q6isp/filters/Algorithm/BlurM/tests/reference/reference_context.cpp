// The reference's preparation and measurement of a context, as bytes at the record's offsets.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/filters/Algorithm/BlurM/tests/reference/blur_reference.h"

namespace blurm_reference {
namespace {

using Bytes = std::span<std::byte>;

// Offsets of the context.
constexpr size_t kVersion = 0x0000, kWord4 = 0x0004, kResult = 0x0008, kChannel = 0x000C;
constexpr size_t kFrame = 0x0010, kPos = 0x0014, kLensUpdate = 0x0016, kLux = 0x0018;
constexpr size_t kSx = 0x001A, kSy = 0x003A, kW = 0x005A, kH = 0x007A;
constexpr size_t kIsDefault = 0x009A, kIsFd = 0x009C, kIsTtf = 0x009E;
// Three records of 1472 bytes run from 0x00A0 to 0x11E0, where the level in use follows at once.
constexpr size_t kLevels = 0x00A0, kLevelSize = 1472;
constexpr size_t kUseLevel = 0x11E0, kSlope = 0x11E4, kOffset = 0x11E8, kCopies = 0x11EC;
constexpr size_t kLogMask = 0x1200, kInputCount = 0x1204, kInputs = 0x1208, kInputSize = 20;
constexpr size_t kImageWidth = 0x1244, kImageHeight = 0x1248;
constexpr size_t kLayoutBytes = 4448;  ///< 0x00A0 to 0x11FF, copied to output + 0x400.
// Offsets within a level record (arrays of four by object, unless stated).
constexpr size_t kStartX = 0x000, kStartY = 0x020, kEndX = 0x040, kEndY = 0x060;
constexpr size_t kWidth = 0x080, kHeight = 0x0A0, kTileW = 0x0C0, kTileH = 0x0E0;
constexpr size_t kGridW = 0x100, kGridH = 0x120, kNumX = 0x140, kNumY = 0x150;
// Each object owns 0x100 bytes here, 16 column starts and then 16 row starts, so the rows of
// object 0 at 0x220 come before the columns of object 1 at 0x2A0.
constexpr size_t kPow2W = 0x160, kPow2H = 0x180, kColumns = 0x1A0, kRows = 0x220;
constexpr size_t kObjectStride = 0x100;  ///< Of the column and row starts, 16 f64 each.
constexpr size_t kValid = 0x5A0, kThreshold = 0x5B0;

template <typename T>
T Get(std::span<const std::byte> bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
// The type of the value decides how many bytes are written, so calls with literals name T where
// the field's width matters.
template <typename T>
void Put(Bytes bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

double F64(Bytes level, size_t field, int k) { return Get<double>(level, field + 8 * k); }
void SetF64(Bytes level, size_t field, int k, double value) { Put(level, field + 8 * k, value); }

// Narrowing to float comes first and can decide a tie: 0.49999999999 becomes 0.5F and rounds to 1,
// where the double would give 0.
double Round(double value) { return std::round(static_cast<float>(value)); }

/// The column (or row) starts of one object; returns how many.
int32_t Starts(Bytes level, size_t field, int k, double start, double end, double nominal,
               double processed, double grid, double extent) {
  // Half the difference between processed and nominal size keeps the larger tile centred on its
  // nominal place: nominal 50 and processed 64 give 7, so a start of 100 becomes 93. If the cap of
  // 256 makes the processed size the smaller one, the shift is negative and moves the start
  // inwards.
  const double adjust = (processed - nominal) * 0.5;
  int32_t count = 0;
  double x = std::trunc(start - adjust);
  // The limit of 16 keeps the starts inside the object's own slots; one more would land on the
  // next array.
  while (x <= end + adjust && count < 16) {
    SetF64(level, field + kObjectStride * k, count, x);
    if (++count == grid) break;
    x = std::trunc(x + nominal);
  }
  // Clamping waits until all places are known, because each step starts from the unclamped one.
  // With start 3, nominal 50 and processed 64 the places are -4, 46, 96; clamping -4 to 0 earlier
  // would have moved the second to 50.
  for (int32_t i = 0; i < count; ++i) {
    double value = F64(level, field + kObjectStride * k, i);
    if (value < 0) value = 0;
    // A tile larger than the level starts at 0: 240 - 256 = -16 is raised to 0, and the
    // measurement fills the rest with zeros.
    if (value + processed > extent) value = std::max(0.0, extent - processed);
    SetF64(level, field + kObjectStride * k, i, value);
  }
  return count;
}

// Makes the tile size even, takes the next power of two up to 256 as processed size, then places
// columns and rows. A rounded 55 becomes 54 and is processed at 64. The even size is stored back,
// so the step between tiles and the threshold both use 54. Region and grid must already be in the
// record.
void LayOut(Bytes level, int k, double width, double height) {
  double tileW = F64(level, kTileW, k), tileH = F64(level, kTileH, k);
  tileW -= std::fmod(tileW, 2.0);
  tileH -= std::fmod(tileH, 2.0);
  const double pow2W = std::min(std::pow(2.0, std::ceil(std::log(tileW) / std::log(2.0))), 256.0);
  const double pow2H = std::min(std::pow(2.0, std::ceil(std::log(tileH) / std::log(2.0))), 256.0);
  SetF64(level, kTileW, k, tileW);
  SetF64(level, kTileH, k, tileH);
  SetF64(level, kPow2W, k, pow2W);
  SetF64(level, kPow2H, k, pow2H);
  Put(level, kNumX + 4 * k,
      Starts(level, kColumns, k, F64(level, kStartX, k), F64(level, kEndX, k), tileW, pow2W,
             F64(level, kGridW, k), width));
  Put(level, kNumY + 4 * k,
      Starts(level, kRows, k, F64(level, kStartY, k), F64(level, kEndY, k), tileH, pow2H,
             F64(level, kGridH, k), height));
}

// The values follow the order of `fields`. An object that is not valid gets zeros, so nothing of
// an earlier frame's geometry stays in the record.
void SetRegion(Bytes level, int k, bool valid, const std::array<double, 8>& values) {
  Put<int32_t>(level, kValid + 4 * k, valid ? 1 : 0);
  const size_t fields[] = {kStartX, kStartY, kEndX, kEndY, kWidth, kHeight, kTileW, kTileH};
  for (size_t f = 0; f < 8; ++f) SetF64(level, fields[f], k, valid ? values[f] : 0.0);
}

/// A window region in whole pixels: x0, y0 from window `first`, the ends from window `last`.
std::array<double, 8> WindowRegion(Bytes context, uint32_t W, uint32_t H, int first, int last) {
  // Windows are in thousandths of the level, and the integer division truncates: 504 x 400 / 1000
  // = 201.
  const uint32_t x0 = W * Get<uint16_t>(context, kSx + 2 * first) / 1000;
  const uint32_t y0 = H * Get<uint16_t>(context, kSy + 2 * first) / 1000;
  const uint32_t x1 =
      (Get<uint16_t>(context, kSx + 2 * last) + Get<uint16_t>(context, kW + 2 * last)) * W / 1000;
  const uint32_t y1 =
      (Get<uint16_t>(context, kSy + 2 * last) + Get<uint16_t>(context, kH + 2 * last)) * H / 1000;
  // The size comes from the truncated ends, not from the window's own width. A start of 400 and
  // width of 200 on 504 columns give 302 - 201 = 101, while scaling 200 alone would give 100.
  const double w = x1 - x0, h = y1 - y0;
  return {double(x0), double(y0), double(x1), double(y1), w, h, w, h};
}

// A line in lux, scaled by the tile's share of object 0's region, capped at 30 and then subjected
// to the channel's rules. For lux 100 on channel 0 with 54 x 54 tiles in 277 x 166: 110.5438 x
// 2916 / 45982 = 7.0102. Object 0's region is read for every object, so it must be rounded before
// the first call.
float Threshold(Bytes context, Bytes level, int k) {
  const uint16_t channel = Get<uint16_t>(context, kChannel);
  const uint16_t lux = Get<uint16_t>(context, kLux);
  float th = Get<float>(context, kOffset) + Get<float>(context, kSlope) * static_cast<float>(lux);
  const float tile =
      static_cast<float>(F64(level, kTileW, k)) * static_cast<float>(F64(level, kTileH, k));
  const float region =
      static_cast<float>(F64(level, kWidth, 0)) * static_cast<float>(F64(level, kHeight, 0));
  if (tile < region) th = th * (tile / region);
  th = std::min(th, 30.0F);
  const bool region12 = k == 1 || k == 2;
  // Darkness wins over the object's fixed value, which wins over the floor. On channel 0 at lux
  // 10, object 0 has about 1.005 from the model and gets 4, while object 1 gets 0.5. Channels
  // other than 0 and 1 keep the model value.
  if (channel == 1 && (lux < 31 || region12 || th < 1.0F))
    return lux < 31 ? 0.15F : region12 ? 0.2F : 0.4F;
  if (channel == 0 && (lux < 6 || region12 || th < 4.0F))
    return lux < 6 ? 0.4F : region12 ? 0.5F : 4.0F;
  return th;
}

void PrepareLevel(Bytes context, int l) {
  Bytes level = context.subspan(kLevels + kLevelSize * l, kLevelSize);
  const uint32_t W = Get<uint32_t>(context, kInputs + kInputSize * l + 4);
  const uint32_t H = Get<uint32_t>(context, kInputs + kInputSize * l + 8);
  const double grids[3][2] = {{5, 3}, {1, 1}, {4, 4}};
  // An object that stays invalid keeps this 30, since the last loop computes thresholds for valid
  // ones only.
  for (int k = 0; k < 4; ++k) Put(level, kThreshold + 4 * k, 30.0F);
  for (int k = 0; k < 3; ++k) {
    SetF64(level, kGridW, k, grids[k][0]);
    SetF64(level, kGridH, k, grids[k][1]);
  }
  Put<int32_t>(level, kValid + 12, 0);
  // Object 0 is a centred region of 55% by 44%; the start is half of what remains. A width of 504
  // gives 113.4 to 390.6, cut into five tiles of 55.44.
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  const float x0 = fw * 0.45F * 0.5F, x1 = x0 + fw * 0.55F;
  const float y0 = fh * 0.56F * 0.5F, y1 = y0 + fh * 0.44F;
  const float rw = x1 - x0, rh = y1 - y0;
  SetRegion(level, 0, true, {x0, y0, x1, y1, rw, rh, rw / 5.0F, rh / 3.0F});
  auto face = WindowRegion(context, W, H, 0, 0);
  // The area limit is judged per level, so one face can be valid on a small level only: 403 x 303
  // is too large on level 0, 101 x 75 fits on level 2.
  const bool faceValid = Get<uint16_t>(context, kIsFd) != 0 && face[4] * face[5] <= 65536;
  SetRegion(level, 1, faceValid, face);
  auto touch = WindowRegion(context, W, H, 0, 15);
  touch[6] *= 0.25;
  touch[7] *= 0.25;
  SetRegion(level, 2, Get<uint16_t>(context, kIsTtf) != 0, touch);
  for (int k = 0; k < 4; ++k) {
    if (Get<int32_t>(level, kValid + 4 * k) != 1) continue;
    // Rounding precedes the layout and the threshold, which both read these fields. Each is
    // rounded on its own, so end and start plus width may differ by one: 390.6 gives 391, but 113
    // + 277 is 390.
    for (size_t field : {kStartX, kStartY, kWidth, kHeight, kEndX, kEndY, kTileW, kTileH}) {
      SetF64(level, field, k, Round(F64(level, field, k)));
    }
    LayOut(level, k, W, H);
    Put(level, kThreshold + 4 * k, Threshold(context, level, k));
  }
}

}  // namespace

void WriteHeader(Bytes context, const Header& header) {
  Put(context, kChannel, header.channel);
  Put(context, kFrame, header.frameNumber);
  Put(context, kPos, header.pos);
  Put(context, kLensUpdate, header.lensUpdate);
  Put(context, kLux, header.lux);
  for (int i = 0; i < 16; ++i) {
    Put(context, kSx + 2 * i, header.sx[i]);
    Put(context, kSy + 2 * i, header.sy[i]);
    Put(context, kW + 2 * i, header.w[i]);
    Put(context, kH + 2 * i, header.h[i]);
  }
  Put(context, kIsDefault, header.isDefault);
  Put(context, kIsFd, header.isFd);
  Put(context, kIsTtf, header.isTtf);
  Put(context, kLogMask, header.logMask);
  // Clears the input descriptions and image size, padding included, so it has to come before they
  // are written. The log mask lies just below the range and is kept.
  std::fill(context.begin() + kInputCount, context.begin() + kOutputOffset, std::byte{0});
  Put<uint32_t>(context, kInputCount, 3);
  for (int l = 0; l < 3; ++l) {
    const size_t input = kInputs + kInputSize * l;
    Put(context, input, static_cast<uint8_t>(l));
    Put(context, input + 4, header.width[l]);
    Put(context, input + 8, header.height[l]);
    Put(context, input + 12, header.size[l]);
    Put(context, input + 16, header.stride[l]);
  }
  Put(context, kImageWidth, header.imageWidth);
  Put(context, kImageHeight, header.imageHeight);
}

void Prepare(Bytes context) {
  Put<uint32_t>(context, kVersion, 1);
  Put<uint32_t>(context, kWord4, 1);
  Put<int32_t>(context, kResult, -1);
  Put(context, kCopies, Get<uint16_t>(context, kChannel));
  Put(context, kCopies + 4, Get<uint32_t>(context, kFrame));
  // Relies on the three 16-bit fields being adjacent in the header; the next copy does the same
  // for the three flags and ends exactly at the log mask.
  std::memcpy(context.data() + kCopies + 8, context.data() + kPos, 6);  // POS, update, LUX.
  std::memcpy(context.data() + kCopies + 14, context.data() + kIsDefault, 6);
  float ratio[3];
  for (int l = 0; l < 3; ++l) {
    const uint32_t area = Get<uint32_t>(context, kInputs + kInputSize * l + 4) *
                          Get<uint32_t>(context, kInputs + kInputSize * l + 8);
    ratio[l] = static_cast<float>(area) / 562900.0F;
  }
  // Level 0 or 1 below the limit forces level 0, whatever level 2 holds. Otherwise level 2 is
  // taken if large enough: 504 x 378 gives 0.338 and is used, 400 x 400 gives 0.284 and leaves
  // level 1.
  const uint8_t use = ratio[0] < 0.3F || ratio[1] < 0.3F ? 0 : ratio[2] >= 0.3F ? 2 : 1;
  Put(context, kUseLevel, use);
  const bool second = Get<uint16_t>(context, kChannel) == 1;
  Put(context, kSlope, second ? 0.95736754F : 1.052176F);
  Put(context, kOffset, second ? -1.9355838F : 5.326196F);
  // Comes last because the thresholds read the slope and offset stored above. All three levels are
  // laid out, not just the one in use.
  for (int l = 0; l < 3; ++l) PrepareLevel(context, l);
}

void Measure(Bytes context, const std::array<const uint8_t*, 3>& levels) {
  // Checked before the output is touched, so a refused context keeps its old output bytes.
  if (Get<uint32_t>(context, kVersion) != 1) {
    Put<int32_t>(context, kResult, 1);
    return;
  }
  Bytes output = context.subspan(kOutputOffset, kOutputSize);
  // Scores of invalid objects and unused tiles are not written later, so they read as 0 from here.
  std::fill(output.begin(), output.end(), std::byte{0});
  std::memcpy(output.data() + 0x400, context.data() + kLevels, kLayoutBytes);
  const int l = Get<uint8_t>(context, kUseLevel);
  if (l > 2) {
    Put<int32_t>(context, kResult, 0);
    return;
  }
  Bytes level = context.subspan(kLevels + kLevelSize * l, kLevelSize);
  const size_t input = kInputs + kInputSize * l;
  const auto W = static_cast<int64_t>(Get<uint32_t>(context, input + 4));
  const auto H = static_cast<int64_t>(Get<uint32_t>(context, input + 8));
  const auto size = static_cast<int64_t>(Get<uint32_t>(context, input + 12));
  const auto stride = static_cast<int64_t>(Get<uint32_t>(context, input + 16));
  for (int k = 0; k < 4; ++k) {
    if (Get<int32_t>(level, kValid + 4 * k) != 1) continue;
    const int w = static_cast<int>(F64(level, kPow2W, k)),
              h = static_cast<int>(F64(level, kPow2H, k));
    const float threshold = Get<float>(level, kThreshold + 4 * k);
    // The tile number runs along a row first and restarts for each object, so objects share the
    // tile slots. The grids hold at most 16 tiles, which fill the 0x400 bytes ahead of the layout
    // copy.
    int t = 0;
    for (int j = 0; j < Get<int32_t>(level, kNumY + 4 * k); ++j) {
      for (int i = 0; i < Get<int32_t>(level, kNumX + 4 * k); ++i, ++t) {
        const auto x0 = static_cast<int64_t>(F64(level, kColumns + kObjectStride * k, i));
        const auto y0 = static_cast<int64_t>(F64(level, kRows + kObjectStride * k, j));
        std::vector<uint8_t> tile(static_cast<size_t>(w) * h, 0);
        for (int64_t y = 0; y < h; ++y) {
          for (int64_t x = 0; x < w; ++x) {
            const int64_t at = (y0 + y) * stride + x0 + x;
            // A pixel beyond the level's width, height or byte size, or on a level without a
            // plane, stays 0. Testing the column separately matters, as with a wide stride such a
            // position could still lie inside the buffer.
            if (levels[l] != nullptr && x0 + x < W && y0 + y < H && at < size) {
              tile[y * w + x] = levels[l][at];
            }
          }
        }
        const std::array<float, 4> scores = TileScores(tile.data(), w, h, threshold);
        // Tile, then measure, then object: tile 2, measure 1, object 1 lands at 128 + 16 + 4 =
        // 148.
        for (int m = 0; m < 4; ++m)
          Put(output, static_cast<size_t>(64 * t + 16 * m + 4 * k), scores[m]);
      }
    }
  }
  Put<int32_t>(context, kResult, 0);
}

std::span<const std::byte> Output(std::span<const std::byte> context) {
  return context.subspan(kOutputOffset, kOutputSize);
}

}  // namespace blurm_reference
