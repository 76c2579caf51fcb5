/*
 * Log words arrive spread over several reports, and DecodeMotionLog joins them until a report
 * flagged as the last of its drain. DecodeDrain then walks the joined words backwards, because a
 * record's header follows its arguments, and Print expands each record's format. The formats come
 * from a section of the image file, so the image has to match the firmware that wrote the log.
 * Reports must be passed in the order they arrived.
 */
#include "rig/hosts/aop/motion_log.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "rig/board/failure.h"
#include "zizov/wire/motion_log.h"

namespace rig {
namespace {

namespace wire = spu::motion_log;

constexpr uint16_t kEventReport = 196;

/// The section's bytes, as the image file holds them.
std::string_view Formats(const ElfFile& image) {
  const std::optional<Extent> section = image.Section(wire::kFormatSection);
  if (!section) Fail("motion log: no section %s in %s", wire::kFormatSection, image.path().c_str());
  // The lookup by name gives an address and a size but no file offset, so the section header with
  // the same pair is sought for it. The view returned points into the image's contents and must
  // not outlive them.
  for (const Elf64_Shdr& s : image.sections()) {
    if (s.sh_addr != section->address || s.sh_size != section->size) continue;
    const std::span<const std::byte> bytes = image.Contents(s.sh_offset, s.sh_size);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  Fail("motion log: section %s has no contents", wire::kFormatSection);
}

/// Prints `format` with the argument words, one conversion at a time.
std::string Print(std::string_view format, std::span<const uint32_t> words) {
  std::string out;
  size_t next = 0;
  // Missing arguments read as 0, so a record with too few words still prints.
  const auto take = [&]() -> uint32_t { return next < words.size() ? words[next++] : 0; };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    const size_t start = i++;
    while (i < format.size() && std::strchr("0123456789.-+ #lhz", format[i]) != nullptr) ++i;
    // A conversion cut off by the end of the format is dropped, along with its percent sign.
    if (i >= format.size()) break;
    const std::string spec(format.substr(start, i - start + 1));
    char text[64];
    const char conversion = format[i];
    if (conversion == '%') {
      out += '%';
      continue;
    } else if (conversion == 'f' || conversion == 'e' || conversion == 'g') {
      // A float travels as its bits in one word: 0x3FC00000 under "%.2f" prints 1.50.
      const uint32_t bits = take();
      float value;
      std::memcpy(&value, &bits, sizeof value);
      std::snprintf(text, sizeof text, spec.c_str(), static_cast<double>(value));
    } else if (spec.find("ll") != std::string::npos) {
      // A 64-bit value takes two words, the low one first: 1 and then 2 make 8,589,934,593.
      const uint64_t low = take();
      const uint64_t value = low | static_cast<uint64_t>(take()) << 32;
      std::snprintf(text, sizeof text, spec.c_str(), static_cast<unsigned long long>(value));
    } else {
      std::snprintf(text, sizeof text, spec.c_str(), take());
    }
    out += text;
  }
  return out;
}

/// One drain's words: records from the end, each its header word last.
/// After an overflow the oldest words may be part of a record: decoding stops there.
void DecodeDrain(std::string_view formats, std::span<const uint32_t> words, bool overflowed,
                 std::vector<std::string>& lines) {
  std::vector<std::string> drain;
  size_t end = words.size();
  while (end > 0) {
    // Take five words: two arguments, their header, one argument, its header. The first pass reads
    // the header at index 4 and the argument at 3 and leaves end at 3; the second reads the header
    // at 2 and the arguments at 0 and 1.
    const uint32_t header = words[end - 1];
    const size_t count = wire::header::kCount.in(header);
    const size_t name = wire::header::kName.in(header);
    if (count + 1 > end && overflowed) break;
    if (count + 1 > end) Fail("motion log: a record of %zu words in a drain of %zu", count, end);
    if (name >= formats.size()) Fail("motion log: format %#zx outside the section", name);
    // The name is a byte offset into the section, and the format runs from there to its
    // terminating null.
    const std::string_view format(formats.data() + name);
    drain.push_back(Print(format, words.subspan(end - 1 - count, count)));
    end -= count + 1;
  }
  // The walk met the newest record first, so the lines are turned round to oldest first.
  for (auto it = drain.rbegin(); it != drain.rend(); ++it) {
    if (!it->empty()) lines.push_back(*it);  // The pad format is empty.
  }
}

}  // namespace

std::vector<std::string> DecodeMotionLog(const ElfFile& image,
                                         const std::vector<AopHost::Report>& reports) {
  const std::string_view formats = Formats(image);
  std::vector<std::string> lines;
  std::vector<uint32_t> words;
  bool overflowed = false;
  for (const AopHost::Report& r : reports) {
    // The size is tested before the first byte is read, so an empty payload is skipped without
    // being indexed.
    if (r.type != kEventReport || r.payload.size() != sizeof(wire::LogReport) ||
        r.payload[0] != std::byte{wire::LogReport::kCode}) {
      continue;
    }
    wire::LogReport report;
    std::memcpy(&report, r.payload.data(), sizeof report);
    // An overflow flagged in one report counts for the whole drain.
    overflowed |= (report.flags & wire::LogReport::kOverflowed) != 0;
    const size_t count = std::min<size_t>(report.count, std::size(report.words));
    for (size_t i = 0; i < count; ++i) words.push_back(report.words[i]);
    // A record may begin in one report and end in the next, so nothing is decoded before the last
    // one. Words with no last report after them yield no lines.
    if ((report.flags & wire::LogReport::kLast) == 0) continue;
    DecodeDrain(formats, words, overflowed, lines);
    words.clear();
    overflowed = false;
  }
  return lines;
}

}  // namespace rig
