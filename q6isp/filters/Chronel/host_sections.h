// The sections of a host-metadata buffer as the frame history reaches them: by their directory
// word, each checked against the buffer before a byte is read or written, with the words it
// touches named by their place in the section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "q6isp/wire/host_metadata.h"

namespace q6isp {
struct sMetaData;
}
#include "vrn/buffer/CBuffer.h"

namespace chronel::host {

/// A section by the header byte of its directory word.
inline constexpr unsigned SectionOfWord(size_t headerByte) {
  return static_cast<unsigned>((headerByte - 20) / 4);
}

inline std::span<std::byte> Bytes(const CBuffer* buffer) {
  return buffer != nullptr ? buffer->DataGet(0) : std::span<std::byte>{};
}

inline uint32_t Get32(std::span<const std::byte> bytes, size_t at) {
  uint32_t value = 0;
  if (at + sizeof(value) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}
inline uint16_t Get16(std::span<const std::byte> bytes, size_t at) {
  uint16_t value = 0;
  if (at + sizeof(value) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}
template <typename T>
inline void Put(std::span<std::byte> bytes, size_t at, T value) {
  if (at + sizeof(value) <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof(value));
}

/// The section's bytes inside the buffer, empty when the directory says it is absent or it does
/// not fit.
inline std::span<std::byte> Section(std::span<std::byte> buffer, unsigned section, size_t size) {
  if (section >= q6isp::wire::kHostMetaDataSectionCount ||
      buffer.size() < sizeof(q6isp::wire::sCIspMetaDataShared)) {
    return {};
  }
  const uint32_t offset = Get32(buffer, q6isp::wire::SectionOffsetWord(section));
  if (offset == 0 || offset > buffer.size() || size > buffer.size() - offset) return {};
  return buffer.subspan(offset, size);
}
inline std::span<std::byte> Section(std::span<std::byte> buffer, unsigned section) {
  return Section(buffer, section, q6isp::wire::kHostMetaDataSectionSize[section]);
}

/// Words of the input section (section 0) that the frame history writes.
namespace input {
inline constexpr size_t kSize24 = 24, kSize26 = 26, kByte43 = 43, kWord404 = 404;
inline constexpr size_t kWindow408 = 408, kWindow410 = 410, kWindow412 = 412, kWindow414 = 414;
inline constexpr size_t kHistoryWord = 504, kCaptureFrameType = 748, kRequestedIndex = 750;
inline constexpr size_t kFocusLate = 756;
}  // namespace input

/// Words of the exposure section (section 2).
namespace exposure {
inline constexpr size_t kValid = 10, kPassWordA = 5216, kPassWordB = 5220, kWbCopy = 1680;
}
/// The white-balance section's replaced flag (section 4).
inline constexpr size_t kAwbReplaced = 72;

/// Builds the host metadata of a stored frame or a still pass in `destination` from the
/// producer's `source`; `fresh` when the destination is an empty buffer of the filter's own.
void GenerateCopy(const q6isp::sMetaData& record, std::span<std::byte> destination,
                  std::span<std::byte> source, uint32_t historyState, bool fresh);
/// Completes a producer-filled buffer's exposure and white-balance sections.
void ProducerFill(const q6isp::sMetaData& record, std::span<std::byte> bytes);
/// Adds a slave's projector entry to the master's pair section: at most three entries.
void AddProjectorPair(std::span<std::byte> masterHost, std::span<std::byte> slaveHost);

}  // namespace chronel::host
