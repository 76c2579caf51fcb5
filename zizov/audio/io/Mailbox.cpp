#include <cstring>

#include "zizov/SPU/service/spu.h"
#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/io/audio_packet.h"

namespace audio {

namespace ap = audio_property;
namespace mp = mailbox_property;
using spu::audio::LiveRecordHead;

namespace {
constexpr FourCC kMailboxClass = Code("mbox");
constexpr base::Micros kFailureLogInterval{7'000'000};
}  // namespace

VelmoAOPAudioMailbox::VelmoAOPAudioMailbox(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                           AudioNodeList& upstream, std::byte* record,
                                           uint32_t recordBytes, uint32_t maxPayloadBytes,
                                           FourCC sourceNode,
                                           VelmoAOPAudioLocalCircularBuffer* history)
    : VelmoAOPAudioNode(identifier, kMailboxClass, table, false, nullptr, nullptr, &upstream),
      record_(record),
      recordBytes_(recordBytes),
      history_(history) {
  SPU_ASSERT(recordBytes >= kRecordOverhead + maxPayloadBytes);
  setValue(mp::kMaxPayloadBytes, maxPayloadBytes);
  setValue(mp::kSourceNode, sourceNode);
}

Status VelmoAOPAudioMailbox::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  SPU_TRY(VelmoAOPAudioNode::init(provider, runLoop));
  AUDIO_REQUIRE(value(ap::kDeviceDownstreamDeviceCount) == 0, kUnsupported);
  AUDIO_REQUIRE(value(ap::kDeviceUpstreamDeviceCount) == 1, kUnsupported);
  if (history_ != nullptr) history_->setUp(provider->serviceDescriptor());
  return kOk;
}

Status VelmoAOPAudioMailbox::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id == mp::kMaxPayloadBytes && data != nullptr && size == sizeof(uint32_t)) {
    // Blocks are built in the record buffer: no more than it holds.
    uint32_t bytes;
    std::memcpy(&bytes, data, sizeof bytes);
    AUDIO_REQUIRE(bytes <= recordBytes_ - kRecordOverhead, kBadArgument);
  }
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

Status VelmoAOPAudioMailbox::_performStateChange(uint32_t type, bool* outPending) {
  if (type == change::kDownToPowered && history_ != nullptr) history_->clear();
  if (type == change::kUpToRunning) failureLogged_ = false;
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

uint32_t VelmoAOPAudioMailbox::_outputFrameCapacity() {
  const uint32_t frame = upstreamFormat().frameSize();
  return frame != 0 ? value(mp::kMaxPayloadBytes) / frame : 0;
}

Status VelmoAOPAudioMailbox::_dispatchLiveData(const std::byte* record, size_t length) {
  AudioGraphProvider* provider = getProvider();
  AUDIO_REQUIRE_PTR(provider, kInternal);
  LiveRecordHead head;
  std::memcpy(&head, record, sizeof head);
  SPU_service_dispatch_data(provider->serviceDescriptor(), spu::audio::kReportAudio, 0,
                            base::Micros(static_cast<int64_t>(head.timestamp.get())),
                            spu::Bytes(record, length));
  return kOk;
}

Status VelmoAOPAudioMailbox::WriteBlock(const void* frames, uint32_t n, base::Micros timeStamp,
                                        uint64_t sampleTime, std::byte*& packet) {
  const uint32_t frameSize = upstreamFormat().frameSize();
  const uint32_t bytes = n * frameSize;
  AUDIO_REQUIRE_PTR(frames, kInternal);
  setValue(ap::kIOCycleCount, value(ap::kIOCycleCount) + 1);
  ++blockCounter_;
  packet = record_ + sizeof(LiveRecordHead);
  const uint32_t room = value(mp::kMaxPayloadBytes) + sizeof(spu::audio::AudioPacketHeader);
  AUDIO_REQUIRE(bytes + sizeof(spu::audio::AudioPacketHeader) <= room, kNoMemory);
  std::memcpy(packet + sizeof(spu::audio::AudioPacketHeader), frames, bytes);
  const auto* header =
      BuildAudioPacket(packet, room, value(mp::kSourceNode), blockCounter_, timeStamp, bytes);
  AUDIO_REQUIRE_PTR(header, kNoMemory);
  LiveRecordHead head;
  head.timestamp = static_cast<uint64_t>(timeStamp.count());
  head.position = sampleTime * frameSize;
  head.length = header->length + static_cast<uint32_t>(sizeof head);
  std::memcpy(record_, &head, sizeof head);
  setValue(ap::kBytesOut, value(ap::kBytesOut) + bytes);
  SPU_TRY(_dispatchLiveData(record_, head.length));
  if (history_ != nullptr)
    history_->write(packet + sizeof(spu::audio::AudioPacketHeader), bytes, timeStamp,
                    head.position);
  return kOk;
}

Status VelmoAOPAudioMailbox::_writeOutputFrames(const void* frames, uint32_t n,
                                                base::Micros timeStamp, uint64_t sampleTime,
                                                bool /*end*/) {
  std::byte* packet = nullptr;
  const Status status = WriteBlock(frames, n, timeStamp, sampleTime, packet);
  if (status != kOk) {
    const base::Micros now = SPU_get_current_timestamp();
    if (!failureLogged_ || now - lastFailureLog_ >= kFailureLogInterval) {
      AUDIO_LOG("%s::%s(%p %d %lld %lld) {pckt %p} fail, st %#x", "Mbox", "_writeOutputFrames",
                frames, static_cast<int>(n), static_cast<long long>(timeStamp.count()),
                static_cast<long long>(sampleTime), static_cast<void*>(packet), status);
      lastFailureLog_ = now;
      failureLogged_ = true;
    }
  }
  return status;
}

Status VelmoAOPAudioMailbox::notificationCallback(SPUEndpoint* endpoint, uint32_t type,
                                                  uint32_t first, uint32_t /*second*/) {
  if (type != static_cast<uint32_t>(spu::EndpointEvent::kState) || first != spu::kEndpointWaking)
    return kOk;
  return SendHistory(endpoint);
}

Status VelmoAOPAudioMailbox::SendHistory(SPUEndpoint* endpoint) {
  AUDIO_REQUIRE_PTR(endpoint, kBadArgument);
  VelmoAOPAudioLocalCircularBuffer::Pieces pieces{};
  base::Micros newest{};
  uint64_t position = 0;
  if (history_ != nullptr) {
    pieces = history_->pieces();
    newest = history_->newestTimeStamp();
    position = history_->newestPosition();
  }
  const uint32_t historyBytes = pieces.firstBytes + pieces.secondBytes;
  spu::audio::HistoryHead head;
  head.timestamp = static_cast<uint64_t>(newest.count());
  head.position = position;
  head.length = historyBytes + static_cast<uint32_t>(sizeof head);
  const SPUReportHeader header =
      SPU_report_header_init(spu::audio::kReportAudio, historyBytes + sizeof head);
  const spu::Bytes message[] = {base::BytesOf(header), base::BytesOf(head),
                                spu::Bytes(pieces.first, pieces.firstBytes),
                                spu::Bytes(pieces.second, pieces.secondBytes)};
  AudioGraphProvider* provider = getProvider();
  AUDIO_REQUIRE_PTR(provider, kInternal);
  return SPU_endpoint_send(endpoint, provider->serviceDescriptor(), message, 0x11, 0);
}

}  // namespace audio
