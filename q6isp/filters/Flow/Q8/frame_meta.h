// What the flow reads of a frame's metadata record: its head and the flows' section, copied out of
// the buffer (the record is 10,752 bytes, too much for the flow's stack).
#pragma once

#include <cstddef>
#include <optional>

#include "base/wire.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "vrn/buffer/CBuffer.h"

namespace flow_meta {

struct FrameMeta {
  q6isp::sMetaDataHead head;
  q6isp::sMetaDataFlow flow;
  uint32_t multiPass;  ///< `sMultiPassProcessing`: bit 16 the carry flag.
  uint32_t projectorMode;
  uint32_t syncWord;  ///< Bits 0-23 the frame's tag.
};

/// Null buffer, or one too small for the record: nothing.
inline std::optional<FrameMeta> Read(const CBuffer* buffer) {
  if (buffer == nullptr) return std::nullopt;
  const std::span<const std::byte> bytes = buffer->DataGet(0);
  const auto head = base::Load<q6isp::sMetaDataHead>(bytes);
  const auto flow = base::Load<q6isp::sMetaDataFlow>(bytes, offsetof(q6isp::sMetaData, flow));
  const auto multiPass =
      base::Load<base::Le<uint32_t>>(bytes, offsetof(q6isp::sMetaData, toneShading) +
                                                offsetof(q6isp::sMetaDataToneShading, multiPass));
  const auto projector = base::Load<base::Le<uint32_t>>(
      bytes, offsetof(q6isp::sMetaData, tail) + offsetof(q6isp::sMetaDataTail, projectorMode));
  const auto sync = base::Load<base::Le<uint32_t>>(
      bytes, offsetof(q6isp::sMetaData, sensor) + offsetof(q6isp::sMetaDataSensor, frameTag));
  if (!head || !flow || !multiPass || !projector || !sync) return std::nullopt;
  return FrameMeta{*head, *flow, *multiPass, *projector, *sync};
}

/// Writes the flows' pyramid fields back into the record.
inline void WritePyramid(CBuffer* buffer, uint8_t levels, uint32_t format) {
  if (buffer == nullptr) return;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  auto flow = base::Load<q6isp::sMetaDataFlow>(bytes, offsetof(q6isp::sMetaData, flow));
  if (!flow) return;
  flow->pyramidLevelCount = levels;
  flow->pyramidFormat = format;
  (void)base::Store(bytes, *flow, offsetof(q6isp::sMetaData, flow));
}

}  // namespace flow_meta
