// Decoding the NVM defect stream of the IMX414 family and mapping it into a mode.
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_defects.h"

#include <algorithm>
#include <cstring>

namespace imx4x4 {
namespace {

/// One section of the stream: its entry width, where its column and kind lie, pixels an entry.
struct SectionFormat {
  uint8_t section;
  uint8_t width;
  uint8_t columnShift;
  uint8_t kindBits;
  uint8_t pixels;
};

// Section 6 does not exist: section 5's count is 16 bits wide and takes its byte.
constexpr SectionFormat kSections[] = {
    {0, 24, 12, 0, 8}, {1, 26, 14, 2, 2}, {2, 26, 14, 2, 2}, {3, 25, 13, 1, 2}, {4, 24, 12, 0, 1},
    {5, 24, 12, 0, 1}, {7, 24, 12, 0, 1}, {8, 24, 12, 0, 1}, {9, 24, 12, 0, 1}, {10, 24, 12, 0, 1}};
constexpr SectionFormat kSection11{11, 24, 12, 0, 1};
constexpr uint16_t kSection11Count = 0x7E0;
constexpr uint16_t kSection11Stream = 0x7E1;
constexpr uint32_t kMarker = 0xFFFFFF;
constexpr uint16_t kMarkerRow = 2048;
constexpr size_t kAlignment = 64;

/// Reads MSB first from a byte and bit position; past the image it reads nothing more.
class BitCursor {
 public:
  BitCursor(std::span<const uint8_t> bytes, uint32_t byte) : bytes_(bytes), byte_(byte) {}

  /// False, with nothing consumed past the end, when the image ends first.
  bool Read(unsigned width, uint32_t* value) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
      if (byte_ >= bytes_.size()) return false;
      v = v << 1 | ((bytes_[byte_] >> bit_) & 1U);
      if (bit_ == 0) {
        bit_ = 7;
        ++byte_;
      } else {
        --bit_;
      }
    }
    *value = v;
    return true;
  }
  /// To the next byte boundary, unless already there.
  void Align() {
    if (bit_ != 7) {
      bit_ = 7;
      ++byte_;
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  uint32_t byte_;
  unsigned bit_ = 7;
};

uint32_t SectionCount(std::span<const uint8_t> nvm, uint16_t base, uint8_t section) {
  const uint32_t at = base + section;
  if (at + (section == 5 ? 1U : 0U) >= nvm.size()) return 0;
  return section == 5 ? uint32_t{nvm[at]} << 8 | nvm[at + 1] : nvm[at];
}

}  // namespace

const DefectVariant kImx414Defects{.countBase = 0xE00, .hasSection11 = true, .mirrored = false};
const DefectVariant kImx514Defects{.countBase = 0xF00, .hasSection11 = false, .mirrored = true};

void DefectList::GetDerivedDefect(uint8_t section, uint8_t k, uint8_t kind, int16_t x, int16_t y,
                                  int16_t* outX, int16_t* outY) {
  int dx = 0;
  int dy = 0;
  if (k != 0) {
    if (section == 0) {
      dx = k % 2;
      dy = k / 2;
    } else if ((section == 1 || section == 2) && k == 1) {
      const int step = section == 1 ? 2 : 4;
      constexpr int kSteps[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
      dx = kSteps[kind & 3][0] * step;
      dy = kSteps[kind & 3][1] * step;
    } else if (section == 3 && k == 1) {
      dx = kind == 1 ? 4 : 0;
      dy = kind == 0 ? 4 : 0;
    }
  }
  *outX = static_cast<int16_t>(x + dx);
  *outY = static_cast<int16_t>(y + dy);
}

void DefectList::Add(int16_t x, int16_t y, const DefectVariant& variant) {
  int px = x;
  int py = y;
  if (variant.mirrored) {
    px = 4031 - x;
    py = 3023 - y;
    if (px < 0 || px > 4030 || py < 0 || py > 3022) return;
  } else if (px < 0 || py < 0) {
    return;
  }
  const Pixel pixel{.row = static_cast<uint16_t>(py), .column = static_cast<uint16_t>(px)};
  const Pixel* begin = list_.get();
  const Pixel* end = begin + count_;
  if (std::find_if(begin, end, [&](const Pixel& p) {
        return p.row == pixel.row && p.column == pixel.column;
      }) != end) {
    return;
  }
  // The list holds kCapacity pixels; the rest of the stream is dropped.
  if (count_ < kCapacity) list_[count_++] = pixel;
}

void DefectList::Load(std::span<const uint8_t> nvm, const DefectVariant& variant) {
  list_ = std::make_unique<Pixel[]>(kCapacity);
  count_ = 0;
  packed_.reset();
  packedStart_ = nullptr;
  BitCursor cursor(nvm, variant.countBase + 11U);
  auto decode = [&](const SectionFormat& format, uint32_t entries, BitCursor& from) {
    for (uint32_t e = 0; e < entries; ++e) {
      uint32_t entry = 0;
      if (!from.Read(format.width, &entry)) return;
      const auto x =
          static_cast<int16_t>(static_cast<int>(entry >> format.columnShift & 0xFFF) - 8);
      const auto y = static_cast<int16_t>(static_cast<int>(entry & 0xFFF) - 16);
      const auto kind = static_cast<uint8_t>(entry & ((1U << format.kindBits) - 1));
      for (uint8_t k = 0; k < format.pixels; ++k) {
        int16_t px = 0;
        int16_t py = 0;
        GetDerivedDefect(format.section, k, kind, x, y, &px, &py);
        Add(px, py, variant);
      }
    }
  };
  bool first = true;
  for (const SectionFormat& format : kSections) {
    const uint32_t entries = SectionCount(nvm, variant.countBase, format.section);
    if (entries == 0) continue;
    if (!first) cursor.Align();
    first = false;
    decode(format, entries, cursor);
  }
  if (variant.hasSection11 && kSection11Count < nvm.size() && nvm[kSection11Count] != 0) {
    BitCursor eleven(nvm, kSection11Stream);
    decode(kSection11, nvm[kSection11Count], eleven);
  }
  if (count_ == 0) return;
  std::sort(list_.get(), list_.get() + count_, [](const Pixel& a, const Pixel& b) {
    return (uint32_t{a.row} << 16 | a.column) < (uint32_t{b.row} << 16 | b.column);
  });
  const size_t bytes = size_t{count_} * 4 + kAlignment;
  packed_ = std::make_unique<uint8_t[]>(bytes);
  std::memset(packed_.get(), 0, bytes);
  const auto start = reinterpret_cast<uintptr_t>(packed_.get());
  const uintptr_t aligned = (start + kAlignment - 1) & ~(uintptr_t{kAlignment} - 1);
  packedStart_ = reinterpret_cast<uint32_t*>(aligned);
  packedWords_ = static_cast<uint32_t>((bytes - (aligned - start)) / 4);
}

uint32_t DefectList::TableGet(const DefectWindow& window, sCImageSensorStaticDefecTableInfo* info,
                              sCIspStaticDPCData* records) const {
  uint32_t written = 0;
  auto* out = reinterpret_cast<uint8_t*>(records);
  constexpr size_t kRecordBytes = 10;
  // Room for every listed pixel and the marker: the buffer's spare words hold at least one.
  uint32_t* words = info != nullptr ? packedStart_ : nullptr;
  if (info != nullptr && words == nullptr) *info = {};
  for (uint32_t i = 0; i < count_; ++i) {
    int r = list_[i].row - window.yStart + window.originY;
    int c = list_[i].column - window.xStart + window.originX;
    if (r < 0 || c < 0) continue;
    if (window.vBinning) r = 2 * (r / 4) + r % 2;
    if (window.hBinning) c = 2 * (c / 4) + c % 2;
    r -= window.cropY;
    c -= window.cropX;
    if (r < 0 || r >= window.height || c < 0 || c >= window.width) continue;
    const uint32_t word = (uint32_t(r) & 0x1FFF) << 13 | (uint32_t(c) & 0x1FFF);
    if (words != nullptr) {
      if (std::find(words, words + written, word) != words + written) continue;
      words[written] = word;
    } else if (out != nullptr) {
      bool seen = false;
      for (uint32_t j = 0; j < written && !seen; ++j) {
        uint16_t rc[2];
        std::memcpy(rc, out + kRecordBytes * j, sizeof(rc));
        seen = rc[0] == c && rc[1] == r;
      }
      if (seen) continue;
    }
    if (out != nullptr) {
      const uint16_t record[5] = {static_cast<uint16_t>(c), static_cast<uint16_t>(r), 0, 255, 255};
      std::memcpy(out + kRecordBytes * written, record, kRecordBytes);
    }
    ++written;
  }
  if (words != nullptr) {
    std::sort(words, words + written, [](uint32_t a, uint32_t b) { return a < b; });
    // The front end takes rows of 2048 and beyond after a marker word, modulo 2048.
    const uint32_t* split =
        std::find_if(words, words + written, [](uint32_t w) { return (w >> 13) >= kMarkerRow; });
    if (split != words + written && written < packedWords_) {
      const auto at = static_cast<uint32_t>(split - words);
      std::memmove(words + at + 1, words + at, (written - at) * sizeof(uint32_t));
      words[at] = kMarker;
      ++written;
    }
    for (uint32_t i = 0; i < written; ++i) words[i] &= 0xFFFFFF;
    info->entries = words;
    info->bytes = uint64_t{written} * 4;
    info->count = written;
  }
  if (out != nullptr) {
    struct Record {
      uint16_t v[5];
    };
    // Records sort by row, then column.
    auto* begin = reinterpret_cast<Record*>(out);
    std::sort(begin, begin + written, [](const Record& a, const Record& b) {
      return (uint32_t{a.v[1]} << 16 | a.v[0]) < (uint32_t{b.v[1]} << 16 | b.v[0]);
    });
  }
  return written;
}

}  // namespace imx4x4
