// A live frame's way on: the SIFR image to its own consumer, the register bank and history
// marker of the frame message, the 10-buffer message to algorithm control with the evicted
// frame attached, the drop count of a full pipe and its report every 256 frames, and the host
// metadata to the sink.
#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_live";

namespace port {
inline constexpr size_t kOut = 0, kSink = 1, kSifr = 7;
}
/// Drops are reported once every this many frames.
constexpr uint32_t kDropWindowMask = 0xFF;
/// Bit 0 of the frame message's flags: the frame's history image is its output; bits 1 and 2
/// are the still passes' and cleared on the live path.
constexpr uint8_t kHistoryFlag = 0x01, kPassFlags = 0x06;

bool SinkSuppressed() {
  const CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  return configurator != nullptr && configurator->sinkSuppression != 0;
}

}  // namespace

void CChronel::OutputPreviewFrame(ChChronelDescr& d, std::span<CBuffer*> buffers,
                                  std::span<const std::byte> extra, const Evicted& evicted,
                                  size_t outputChannel) {
  using chronel::At;
  namespace in = chronel::input;
  q6isp::sMetaData* const r = chronel::RecordOf(At(buffers, in::kMetaData));

  // The SIFR image goes to its own consumer with the record and leaves the frame; without a
  // consumer it stays with the frame.
  CBuffer* const sifr = At(buffers, in::kSifr);
  const bool sifrTaken = sifr != nullptr && r != nullptr && r->history.sifrOutput != 0 &&
                         Port(d.channel, port::kSifr) != nullptr;
  if (sifrTaken) {
    const std::array<CBuffer*, 2> pair{sifr, At(buffers, in::kMetaData)};
    (void)PostBuffers(d.channel, port::kSifr, pair, {});
  }
  if (r != nullptr && !chronel::Synchronised(chronel::HistoryState(*r))) r->history.still = 1;

  q6isp::wire::sFrameExtraInfo info{};
  std::memcpy(&info, extra.data(), std::min(extra.size(), sizeof(info)));
  d.bankToggle = d.bankOpMode == 1 ? (d.bankToggle == 0 ? 1 : 0) : 0;
  info.bank = d.bankToggle;
  const bool fromHistory = At(buffers, in::kImage) != nullptr &&
                           At(buffers, in::kImage) == At(buffers, in::kHistoryImage) &&
                           d.depth != 0;
  info.historyMarker = fromHistory ? 1 : 0;
  info.option = static_cast<uint8_t>((info.option & ~(kHistoryFlag | kPassFlags)) |
                                     (fromHistory ? kHistoryFlag : 0));

  std::array<CBuffer*, sFrameDescriptor::kSlots> message{At(buffers, in::kImage),
                                                         At(buffers, in::kMetaData),
                                                         At(buffers, in::kHostMetaData),
                                                         d.hueMap,
                                                         At(buffers, in::kFour),
                                                         nullptr,
                                                         nullptr,
                                                         At(buffers, in::kHueMapInput),
                                                         sifrTaken ? nullptr : sifr,
                                                         At(buffers, in::kNine)};
  if (r != nullptr && chronel::SourceMode(*r) == chronel::kSourceHostRaw) {
    message[5] = At(buffers, in::kHistoryImage);
    message[6] = At(buffers, in::kSix);
  } else if (At(buffers, in::kImage) != At(buffers, in::kHistoryImage) && d.depth == 0) {
    message[5] = At(buffers, in::kHistoryImage);
  } else if (d.attachEvicted != 0 && evicted.image != At(buffers, in::kImage)) {
    message[5] = evicted.image;
    message[6] = evicted.hostMetaData;
  }

  const uint32_t frameNumber = info.frameNumber.get();
  if (frameNumber == 0 && r != nullptr) d.exemptFrames = r->head.frameRate.get() >> 8;
  const bool bound = Port(outputChannel, port::kOut) != nullptr;
  if (bound && !PostBuffers(outputChannel, port::kOut, message, vrn::BytesOf(info))) {
    CountDrop(d, frameNumber);
  }
  if ((frameNumber & kDropWindowMask) == 0 && d.windowDrops != 0) {
    VRN_ERROR("ch=%ld: %d frames dropped over last 256 frames", static_cast<long>(d.channel),
              static_cast<int>(d.windowDrops));
    d.windowDrops = 0;
  }

  if (!SinkSuppressed() && buffers.size() > 2) {
    const std::array<CBuffer*, 2> sink{At(buffers, in::kHostMetaData), sifrTaken ? sifr : nullptr};
    (void)PostBuffers(d.channel, port::kSink, sink, vrn::BytesOf(info));
  }
}

void CChronel::CountDrop(ChChronelDescr& d, uint32_t frameNumber) {
  ++d.frameDropped;
  if (frameNumber > d.exemptFrames) ++d.windowDrops;
}
