// Holds every lane operation equal to its portable form on pseudo-random and edge operands, on the
// processor that runs the image: natively both are the portable form, on AArch64 the vector
// instructions meet their definition.
#include <array>
#include <bit>
#include <cstdint>

#include "base/lanes.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

using namespace base::lanes;

/// The same sequence on both ports.
class Operands {
 public:
  // A linear congruential step modulo 2^64. The upper half is returned because the low bits of
  // such a generator repeat after short periods; the lowest merely alternates.
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 32);
  }
  /// Every eighth lane an edge value, so that saturation and wrapping are reached often.
  template <typename T>
  Lanes<T> Draw() {
    // The cast to T gives each edge a meaning in either signedness: -1 becomes 65535 in an
    // unsigned 16-bit lane, and UINT16_MAX becomes -1 in a signed one.
    constexpr std::array<int64_t, 6> kEdges = {0, 1, -1, INT16_MIN, INT16_MAX, UINT16_MAX};
    Lanes<T> lanes;
    for (T& lane : lanes.lane) {
      const uint32_t bits = Next();
      // Separate bits make the separate choices: the low three decide whether to use an edge,
      // those from bit 3 pick it, and ordinary values start at bit 8. A draw of 0x18 has its low
      // three bits clear and 3 above them, so it gives INT16_MIN.
      lane = (bits & 7) == 0 ? static_cast<T>(kEdges[(bits >> 3) % kEdges.size()])
                             : static_cast<T>(bits >> 8);
    }
    return lanes;
  }

 private:
  // A fixed start, so each new Operands repeats the same draws and a failure can be reproduced.
  uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

/// Bit for bit; any two NaNs count as the same, as their payloads are no result.
template <typename T>
bool Same(const Lanes<T>& a, const Lanes<T>& b) {
  for (size_t i = 0; i < kLanes; ++i) {
    // Only a NaN differs from itself. A NaN against a number goes on to the byte comparison and
    // fails there.
    if (a[i] != a[i] && b[i] != b[i]) continue;
    // Bytes are compared because == would accept 0.0 for -0.0.
    if (std::bit_cast<std::array<uint8_t, sizeof(T)>>(a[i]) !=
        std::bit_cast<std::array<uint8_t, sizeof(T)>>(b[i])) {
      CLogger::Print("lane %u differs\n", static_cast<unsigned>(i));
      return false;
    }
  }
  return true;
}

constexpr int kRounds = 400;

// In each check the unqualified call is the operation under test and the portable:: call is its
// reference. Fresh operands are drawn every round, so edges meet ordinary values and one another
// in many pairings.
void IntegerLanesAgree() {
  Operands draw;
  for (int round = 0; round < kRounds; ++round) {
    const I16x8 a = draw.Draw<int16_t>(), b = draw.Draw<int16_t>();
    const U16x8 u = draw.Draw<uint16_t>(), v = draw.Draw<uint16_t>();
    SELF_CHECK(Same(Add(a, b), portable::Add(a, b)) && Same(Add(u, v), portable::Add(u, v)));
    SELF_CHECK(Same(Subtract(a, b), portable::Subtract(a, b)));
    SELF_CHECK(Same(Subtract(u, v), portable::Subtract(u, v)));
    SELF_CHECK(Same(Min(a, b), portable::Min(a, b)) && Same(Max(u, v), portable::Max(u, v)));
    SELF_CHECK(Same(Max(a, b), portable::Max(a, b)) && Same(Min(u, v), portable::Min(u, v)));
    SELF_CHECK(Same(Abs(a), portable::Abs(a)));
    SELF_CHECK(Same(ShiftRight<4>(a), portable::ShiftRight<4>(a)));
    // Only the top bit is left, which tells a logical shift from an arithmetic one: 0x8000 must
    // give 1, not 0xFFFF.
    SELF_CHECK(Same(ShiftRight<15>(u), portable::ShiftRight<15>(u)));
    SELF_CHECK(Same(SaturatingShiftLeft<3>(a), portable::SaturatingShiftLeft<3>(a)));
    SELF_CHECK(Same(SaturatingShiftLeft<4>(u), portable::SaturatingShiftLeft<4>(u)));
    SELF_CHECK(Same(SaturatingDoublingHighHalf(a, b), portable::SaturatingDoublingHighHalf(a, b)));
    SELF_CHECK(Same(Greater(a, b), portable::Greater(a, b)) &&
               Same(Equal(u, v), portable::Equal(u, v)));
    // Two independent draws seldom match, so comparing a with itself covers the outcome where
    // every lane is set.
    SELF_CHECK(Same(Greater(u, v), portable::Greater(u, v)) &&
               Same(Equal(a, a), portable::Equal(a, a)));
    const Mask16x8 mask = Greater(a, b);
    SELF_CHECK(Same(Select(mask, a, b), portable::Select(mask, a, b)));
    // Using u as the mask gives lanes with mixed bits, which shows that the selection works by bit
    // and not by lane.
    SELF_CHECK(Same(Select(u, u, v), portable::Select(u, u, v)));
    SELF_CHECK(Same(Widen(a), portable::Widen(a)) && Same(Widen(u), portable::Widen(u)));
    SELF_CHECK(Same(MultiplyWide(a, b), portable::MultiplyWide(a, b)));
    SELF_CHECK(Same(MultiplyWide(u, v), portable::MultiplyWide(u, v)));
    SELF_CHECK(Sum(a) == portable::Sum(a) && Sum(u) == portable::Sum(u));
    SELF_CHECK(Same(BitOr(u, v), portable::BitOr(u, v)) &&
               Same(BitXor(a, b), portable::BitXor(a, b)));
    // Four streams of eight lanes need all 32 words; the loads of two and three streams read the
    // first 16 and 24.
    std::array<uint16_t, 32> words;
    for (uint16_t& word : words) word = static_cast<uint16_t>(draw.Next());
    SELF_CHECK(LoadInterleaved<2>(words.data()) == portable::LoadInterleaved<2>(words.data()));
    SELF_CHECK(LoadInterleaved<3>(words.data()) == portable::LoadInterleaved<3>(words.data()));
    SELF_CHECK(LoadInterleaved<4>(words.data()) == portable::LoadInterleaved<4>(words.data()));
    // Products can pass 2^24, where the conversion has to round.
    const I32x8 wide = MultiplyWide(a, b);
    SELF_CHECK(Same(ToFloat(wide), portable::ToFloat(wide)));
    // Squares can pass INT32_MAX, up to 65535 * 65535 = 4294836225, so a conversion that took them
    // as signed would show.
    const U32x8 square = MultiplyWide(u, u);
    SELF_CHECK(Same(ToFloat(square), portable::ToFloat(square)));
  }
}

void FloatLanesAgree() {
  Operands draw;
  // Every exponent parity and fraction that the estimate tells apart, and the specials.
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    // top supplies the upper eight fraction bits in steps of eight and the lane index fills the
    // gap, so all 256 values occur for each exponent. Exponent 0 brings in zero and the
    // subnormals; 255, infinity and NaN, is left to the special operands below.
    for (uint32_t top = 0; top < 256; top += 8) {
      F32x8 x;
      for (size_t i = 0; i < kLanes; ++i) {
        // Lane 0 keeps its low 15 bits clear, to test the exact start of an interval; the other
        // lanes fall at random points within theirs.
        const uint32_t low = i == 0 ? 0 : draw.Next() & 0x7FFF;
        // With exponent 127 and top 8, lane 0 is 0x3F840000, which is 1 + 8/256 = 1.03125.
        x.lane[i] =
            std::bit_cast<float>(exponent << 23 | static_cast<uint32_t>(top + i) << 15 | low);
      }
      SELF_CHECK(Same(RecipSqrtEstimate(x), portable::RecipSqrtEstimate(x)));
      // The estimate feeds the operations that follow, as it would in a refinement. For x = 0 it
      // is infinity, so xe is NaN and the later checks meet that case too.
      const F32x8 e = RecipSqrtEstimate(x);
      const F32x8 xe = Multiply(x, e);
      SELF_CHECK(Same(xe, portable::Multiply(x, e)));
      SELF_CHECK(Same(RecipSqrtStep(xe, e), portable::RecipSqrtStep(xe, e)));
      SELF_CHECK(Same(TruncateToInt(xe), portable::TruncateToInt(xe)));
      SELF_CHECK(Same(Subtract(x, xe), portable::Subtract(x, xe)));
      SELF_CHECK(Same(MultiplyAdd(xe, x, e), portable::MultiplyAdd(xe, x, e)));
      SELF_CHECK(Same(Sqrt(x), portable::Sqrt(x)));
    }
  }
  const F32x8 specials{{0.0f, -0.0f, -1.0f, INFINITY, -INFINITY, NAN, 1e-45f, 3e38f}};
  // Paired lane by lane with specials. Lanes 0 and 3 join a zero with an infinity, whose product
  // is NaN while RecipSqrtStep gives 1.5; in lane 7 the product overflows to minus infinity.
  const F32x8 others{{INFINITY, 0.0f, 2.0f, -0.0f, 1.0f, 2.0f, 1e30f, -3e38f}};
  SELF_CHECK(Same(RecipSqrtStep(specials, others), portable::RecipSqrtStep(specials, others)));
  SELF_CHECK(Same(TruncateToInt(specials), portable::TruncateToInt(specials)));
  SELF_CHECK(Same(Multiply(specials, others), portable::Multiply(specials, others)));
  SELF_CHECK(Same(Subtract(specials, others), portable::Subtract(specials, others)));
  SELF_CHECK(
      Same(MultiplyAdd(others, specials, others), portable::MultiplyAdd(others, specials, others)));
  SELF_CHECK(Same(Sqrt(specials), portable::Sqrt(specials)));
  SELF_CHECK(Same(RecipSqrtEstimate(specials), portable::RecipSqrtEstimate(specials)));
  // NaN operands, signalling and quiet, of both signs and with payloads.
  const F32x8 nans{{std::bit_cast<float>(0x7F800001u), std::bit_cast<float>(0xFF800001u),
                    std::bit_cast<float>(0x7FC01234u), std::bit_cast<float>(0xFFC00000u),
                    std::bit_cast<float>(0x7FBFFFFFu), -NAN, -0.5f, 1e-40f}};
  // Same accepts any NaN for another, so this holds the two forms to giving NaN in the same lanes,
  // not to equal payloads.
  SELF_CHECK(Same(RecipSqrtEstimate(nans), portable::RecipSqrtEstimate(nans)));
  // Agreement alone would not notice both forms being wrong alike, so two results are held to
  // fixed values; the second is (3 - 2 * 1) / 2.
  SELF_CHECK(std::bit_cast<uint32_t>(RecipSqrtEstimate(1.0f)) == 0x3F7F8000 &&
             RecipSqrtStep(2.0f, 1.0f) == 0.5f);
}

constexpr self_test::Case kCases[] = {
    {"integer lanes", IntegerLanesAgree},
    {"float lanes", FloatLanesAgree},
};

}  // namespace

// Hands both cases to the runner; once that returns, the task ends itself instead of returning to
// its caller.
void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
