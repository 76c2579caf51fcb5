// The conversion rules and the table of the outgoing host metadata's replaced fields.
#include "q6isp/filters/IC/replay/replay_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace q6isp::replay {
namespace {

// Turns a host-metadata record into the values a frame runs with, and carries chosen fields of a
// replayed record into an outgoing one. Both conversions to a frame start with Common and then add
// their own parts of the raw format word and the white balance; the replay's also updates the
// control block. They test no section for presence, because a field outside the record reads 0.
// The outgoing conversion walks a table of byte ranges and then settles one exposure word by a
// flag in the input section.
constexpr char kLogSource[] = "q6isp/filters/IC/replay/replay_conversion";

constexpr uint32_t kInput = 0;
constexpr uint32_t kExposure = 2;
constexpr uint32_t kAWB = 7;

// Section 0's fields.
constexpr size_t kFirstPixel = 16;
constexpr size_t kFrameRate = 48;
constexpr size_t kSampleSize = 68;
constexpr size_t kPacking = 70;
constexpr size_t kBlackLevel = 376;
constexpr size_t kCaptureMode = 400;
constexpr size_t kCompressed = 660;
constexpr size_t kCompressionMode = 757;
constexpr uint16_t kCompressionModeVersion = 2330;
// Section 2's.
constexpr size_t kSifrFrame = 12;
constexpr size_t kSifrNumber = 13;

constexpr uint64_t kSampleSizeShift = 16;
constexpr uint64_t kPackingShift = 32;
constexpr uint64_t kReprocessBit = uint64_t{1} << 40;
constexpr uint64_t kUsPerSecond = 1'000'000;
constexpr double kFramePeriodUs256 = 256'000'000.0;  ///< µs a frame at 8.8 rate 1.
constexpr int32_t kWbLimit = 128;
// Indexed by the capture mode: mode 4 gives 15. HostMetaDataConvert checks the mode against the
// table's size first.
constexpr uint8_t kSampleSizeByMode[8] = {7, 11, 8, 12, 15, 3, 2, 1};

// Turns a 32-bit word index into a byte position: word 78 is at byte 312.
size_t Word(size_t index) { return 4 * index; }

/// The rules both conversions share.
void Common(const HostRecord& record, const ConfigurationFacts& facts, ConvertedFrame& out) {
  // The mask keeps the first pixel inside bits 0-7, since the callers OR other fields in from bit
  // 16 up.
  out.rawFormat = BayerFirstPixelConvert(record.U32(kInput, kFirstPixel)) & 0xFF;
  // Without a configuration, the exposure and both black values stay 0.
  if (!facts.present) return;
  // The product needs 64 bits: 10,000 µs at 801,600,000 ticks a second is 8,016,000,000,000 before
  // the division brings it to 8,016,000.
  out.exposure =
      static_cast<uint32_t>(uint64_t{record.U32(kExposure, 0)} * facts.timingValue / kUsPerSecond);
  // A depth outside 1..16 bits has no 16-bit black level or scale.
  if (facts.pixelBits < 1 || facts.pixelBits > 16) return;
  const uint32_t full = 1u << facts.pixelBits;
  // With 10 bits and black 64 this is 1024 * 256 / 960 = 273, about 1.07 in 8.8. The comparison
  // keeps the divisor above 0 when the black level reaches full scale.
  out.blackScale = full > facts.blackLevel ? full * 256 / (full - facts.blackLevel) : 0;
  // The level comes from the record, while the scale above uses the configuration's. At 10 bits,
  // 64 becomes 64 << 6 = 4096.
  out.blackLevel16 = record.U32(kInput, kBlackLevel) << (16 - facts.pixelBits);
}

int32_t Signed(uint32_t word) { return static_cast<int32_t>(word); }

/// One replaced field: `bytes` at `offset` of `section`; `sameHead`: only when both sections
/// start with the same 16-bit value.
struct CopyRow {
  uint32_t section;
  size_t offset;
  size_t bytes;
  bool sameHead;
};
// Offsets are bytes from the section's start, often written as index times width: 4 * 7 is word 7.
// Section 7's three rows cover bytes 292 to 311 and stop just before word 78, the white-balance
// base.
constexpr CopyRow kReplaced[] = {
    {28, 0, 116, false},     {44, 4 * 7, 4, false},   {44, 32, 12, false},
    {44, 56, 16, false},     {44, 2 * 36, 2, false},  {35, 4 * 2313, 8, true},
    {35, 4 * 2318, 8, true}, {35, 9008, 244, true},   {35, 4 * 2322, 12, true},
    {40, 764, 208, true},    {7, 292, 6, false},      {7, 2 * 149, 2, false},
    {7, 4 * 75, 12, false},  {54, 4 * 7, 8, false},   {0, 4 * 126, 4, false},
    {0, 4 * 129, 28, false}, {0, 4 * 148, 4, false},  {0, 4 * 152, 4, false},
    {0, 4 * 159, 4, false},  {0, 4 * 166, 12, false}, {0, 4 * 171, 12, false},
    {0, 749, 1, false},      {0, 756, 1, false},      {2, 2 * 2612, 2, false},
};
constexpr size_t kExposureWord766 = 4 * 766;
constexpr size_t kInputByte42 = 42;

}  // namespace

ConvertedFrame ReplayHostMetaDataConvert(const HostRecord& record, const ConfigurationFacts& facts,
                                         sReplayControl& control) {
  ConvertedFrame out;
  // A different version is only logged; the conversion goes on with the same field positions.
  if (record.Version() != kCurrentVersion) {
    VRN_LOG_AT(facts.debugLevel, vrn::kWarningLevel, vrn::prefix::kWarning,
               "Metadata version not matching, input(%d), current(%d).", record.Version(),
               kCurrentVersion);
  }
  Common(record, facts, out);
  out.rawFormat |= uint64_t{record.U8(kInput, kSampleSize)} << kSampleSizeShift;
  // The replay hands the packing to the control block, so bits 32-35 of its raw format word stay
  // 0.
  control.packingCode = record.U16(kInput, kPacking);
  control.compressed = record.U8(kInput, kCompressed) != 0 ? 1 : 0;
  control.compressionMode =
      record.Version() >= kCompressionModeVersion ? record.U8(kInput, kCompressionMode) : 0;
  out.frameRate = record.U32(kInput, kFrameRate);
  if (facts.present) {
    const double lines = base::DivideOrZero(
        base::DivideOrZero(kFramePeriodUs256, static_cast<double>(out.frameRate)),
        static_cast<double>(facts.lineTimeUs));
    // The configured length is the minimum. At rate 60 * 256 and 10 µs a line, the period of
    // 16,666.7 µs needs 1,667 lines, which wins over a configured 1,000.
    out.frameLength = std::max(facts.frameLength, base::SaturateCast<uint32_t>(std::ceil(lines)));
  }
  for (size_t c = 0; c < 4; ++c) {
    const int32_t base = Signed(record.U32(kAWB, Word(78 + c)));
    // Both limits are inclusive: 128 is kept, 129 gives way to the channel's base word.
    const auto kept = [&](size_t index) {
      const int32_t value = Signed(record.U32(kAWB, Word(index + c)));
      return value >= -kWbLimit && value <= kWbLimit ? value : base;
    };
    out.wbBase[c] = base;
    out.wb91[c] = kept(91);
    out.wb87[c] = kept(87);
    out.wb95[c] = kept(95);
  }
  // The lists hold entries 0-11: a number of 12 names none.
  const uint8_t number = record.U8(kExposure, kSifrNumber);
  // A number equal to the count is still accepted; it marks the last entry, and taking it resets
  // the count below. With count 5, number 5 is taken and leaves 0, after which only number 0
  // passes.
  if (record.U8(kExposure, kSifrFrame) != 0 && number <= control.frameCountN &&
      number < sReplayControl::kFrameProperties) {
    out.hasFrameProperty = true;
    out.frameProperty = control.frameProperties[number];
    out.frameValue = control.frameValues[number];
    if (number == control.frameCountN) control.frameCountN = 0;
  }
  return out;
}

ConvertedFrame HostMetaDataConvert(const HostRecord& record, const ConfigurationFacts& facts) {
  ConvertedFrame out;
  Common(record, facts, out);
  const uint16_t mode = record.U16(kInput, kCaptureMode);
  // Modes 8 and above are outside the table and give sample size 0.
  const uint64_t sampleSize = mode < std::size(kSampleSizeByMode) ? kSampleSizeByMode[mode] : 0;
  out.rawFormat |= sampleSize << kSampleSizeShift;
  // Only the low four bits fit the field: 0x37 gives 7.
  out.rawFormat |= uint64_t{record.U16(kInput, kPacking) & 0xFu} << kPackingShift;
  out.rawFormat |= kReprocessBit;
  // Only the base words are read here; the three limited sets stay 0.
  for (size_t c = 0; c < 4; ++c) out.wbBase[c] = Signed(record.U32(kAWB, Word(78 + c)));
  out.word216 = record.U16(kAWB, 216);
  return out;
}

void ReplayHostMetaDataConvert(const HostRecord& replayed, HostRecord& outgoing) {
  for (const CopyRow& row : kReplaced) {
    if (!replayed.Has(row.section) || !outgoing.Has(row.section)) continue;
    // The heads are compared before any byte moves, so a mismatch leaves the outgoing range as it
    // was.
    if (row.sameHead && replayed.U16(row.section, 0) != outgoing.U16(row.section, 0)) continue;
    // Each side uses its own directory, so a section may lie at different offsets in the two
    // records.
    const auto from = replayed.Span(replayed.SectionOffset(row.section) + row.offset, row.bytes);
    const auto to = outgoing.Span(outgoing.SectionOffset(row.section) + row.offset, row.bytes);
    // A row is copied whole or not at all: both ranges must lie inside their records.
    if (from && to) std::memcpy(to->data(), from->data(), row.bytes);
  }
  if (replayed.Has(kExposure) && outgoing.Has(kExposure)) {
    // The word is written either way: the replayed value when input byte 42 is non-zero, else 0.
    // An absent input section reads as 0 and so clears it.
    const bool kept = replayed.U8(kInput, kInputByte42) != 0;
    outgoing.SetU32(kExposure, kExposureWord766,
                    kept ? replayed.U32(kExposure, kExposureWord766) : 0);
  }
}

}  // namespace q6isp::replay
