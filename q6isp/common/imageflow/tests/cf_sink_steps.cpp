// The "cf" sink steps: they post buffers of the named kinds to the sink on its own
// (cf_sink_fixture.h), keep other users' references, and answer what reached the host.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/common/imageflow/tests/cf_sink_fixture.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"

namespace flow_test {
namespace {

constexpr uint64_t kNone = 0xFFFF'FFFF;
/// Bits of the kinds mask of "cfskpost".
constexpr uint64_t kMeta = 1u << 0, kPreview = 1u << 1, kRaw = 1u << 3, kAnonymous = 1u << 4,
                   kHold = 1u << 8, kSameMeta = 1u << 9;
/// Where the steps place a host-metadata buffer's input section and checksum record.
constexpr uint32_t kInputOffset = 512, kChecksumOffset = 1024;
constexpr uint32_t kInputWords = 128;

SinkFixture* F() { return SinkBuilt(); }
std::vector<CBuffer*> held;
CBuffer* lastMeta = nullptr;

/// A host-metadata buffer: both offsets set, the input section's words i + 1 × 0x01010101, and a
/// checksum record of `length` bytes whose stored checksum is 0.
void FillMeta(CBuffer& buffer, uint32_t length) {
  const std::span<std::byte> bytes = buffer.DataGet(0);
  std::memset(bytes.data(), 0, bytes.size());
  q6isp::wire::sCIspMetaDataShared header{};
  header.sectionOffset[q6isp::wire::kSectionInput] = kInputOffset;
  header.sectionOffset[q6isp::wire::kSectionChecksum] = kChecksumOffset;
  std::memcpy(bytes.data(), &header, sizeof header);
  for (uint32_t i = 0; i < kInputWords; ++i) {
    const uint32_t word = (i + 1) * 0x01010101u;
    std::memcpy(bytes.data() + kInputOffset + 4 * i, &word, sizeof word);
  }
  const q6isp::wire::sCIspMetaDataSharedCRC crc{.checksum = 0,
                                                .length = static_cast<uint16_t>(length)};
  std::memcpy(bytes.data() + kChecksumOffset, &crc, sizeof crc);
}

/// (input, kinds, frame | checksum length << 16): a message of buffers of those kinds, in kind
/// order, on the input; kHold keeps another user's reference to each, kSameMeta sends the last
/// host-metadata buffer again. 1 when posted.
uint64_t Post(uint64_t input, uint64_t kinds, uint64_t frame) {
  SinkFixture* f = F();
  if (f == nullptr || input >= f->inputs.size()) return kNone;
  std::array<CBuffer*, 4> buffers{};
  size_t count = 0;
  if ((kinds & kMeta) != 0) {
    CBuffer* meta = (kinds & kSameMeta) != 0 && lastMeta != nullptr ? lastMeta : nullptr;
    if (meta != nullptr) {
      meta->Retain();
    } else {
      meta = f->meta->Get(os::kNoWait);
      if (meta == nullptr) return 0;
      FillMeta(*meta, static_cast<uint32_t>(frame >> 16));
    }
    lastMeta = meta;
    buffers[count++] = meta;
  }
  for (const auto& [bit, pool] : {std::pair{kPreview, f->preview}, std::pair{kRaw, f->raw},
                                  std::pair{kAnonymous, f->anonymous}}) {
    if ((kinds & bit) == 0) continue;
    CBuffer* buffer = pool->Get(os::kNoWait);
    if (buffer == nullptr) return 0;
    buffers[count++] = buffer;
  }
  if ((kinds & kHold) != 0) {
    for (size_t i = 0; i < count; ++i) {
      buffers[i]->Retain();
      held.push_back(buffers[i]);
    }
  }
  std::array<uint32_t, 10> data{};
  data[0] = static_cast<uint32_t>(frame & 0xFFFF);
  const vrnMsg message = vrnMsg::Buffers(0, std::span(buffers.data(), count), vrn::BytesOf(data));
  // The pipe holds its own reference for the sink: the poster's goes.
  const bool done = f->inputs[input]->Post(message, os::kNoWait) == 0;
  for (size_t i = 0; i < count; ++i) buffers[i]->Release();
  return done ? 1 : 0;
}

/// Releases the other users' references.
uint64_t Release(uint64_t, uint64_t, uint64_t) {
  for (CBuffer* buffer : held) buffer->Release();
  held.clear();
  return 0;
}

/// The next hand-over: pin | count << 8 | the first six kinds, 4 bits each, << 16 | word 0 << 40.
uint64_t Got(uint64_t, uint64_t, uint64_t) {
  Delivery delivery{};
  if (F() == nullptr || !F()->sink->Take(delivery)) return kNone;
  uint64_t kinds = 0;
  for (size_t i = 0; i < 6 && i < delivery.count; ++i)
    kinds |= uint64_t{delivery.kinds[i]} << (4 * i);
  return delivery.pin | uint64_t{delivery.count} << 8 | kinds << 16 |
         uint64_t{delivery.word0 & 0xFFFFFF} << 40;
}

/// Channel 0's queue size | water mark << 8 | drops << 16.
uint64_t Queue(uint64_t, uint64_t, uint64_t) {
  const CSyncSink* sink = F() != nullptr ? F()->sink : nullptr;
  if (sink == nullptr) return kNone;
  return sink->QueueSizeGet(0) | sink->WaterMarkGet(0) << 8 | sink->DropsGet(0) << 16;
}

/// The last host-metadata buffer's stored checksum.
uint64_t Checksum(uint64_t, uint64_t, uint64_t) {
  if (lastMeta == nullptr) return kNone;
  q6isp::wire::sCIspMetaDataSharedCRC crc{};
  std::memcpy(&crc, lastMeta->DataGet(0).data() + kChecksumOffset, sizeof crc);
  return crc.checksum;
}

uint64_t Stop(uint64_t, uint64_t, uint64_t) {
  return F() != nullptr ? static_cast<uint32_t>(F()->sink->ChannelStop(0)) : kNone;
}

uint64_t Start(uint64_t, uint64_t, uint64_t) {
  return F() != nullptr ? static_cast<uint32_t>(F()->sink->ChannelStart(0)) : kNone;
}

constexpr std::array<DrvStep, 7> kRows{{
    {"cfskpost", Post},
    {"cfskrel", Release},
    {"cfskgot", Got},
    {"cfskq", Queue},
    {"cfskcrc", Checksum},
    {"cfskstop", Stop},
    {"cfskgo", Start},
}};

}  // namespace
}  // namespace flow_test

DRV_STEPS(cf_sink, flow_test::kRows);
