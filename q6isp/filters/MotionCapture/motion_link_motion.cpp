// The motion endpoint's read pass: every message on endpoint 0's reader, its sequence, checksum
// and interval checks, and the decoding of each motion sample into a motion record.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/crc.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/filters/MotionCapture/motion_link_wire.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/motion_packet.h"

using namespace motion_capture;
namespace cam = spu::camera_link;
namespace wire = motion_link;

namespace {

constexpr uint32_t kShortestInterval = 2001, kLongestInterval = 9999;  // µs.
constexpr uint32_t kLogArrivals = 1u << 1;

/// The trailing CRC of a format-6 message.
uint16_t TrailingCrc(const std::byte* message, size_t length) {
  base::Le<uint16_t> crc;
  std::memcpy(&crc, message + length - sizeof crc, sizeof crc);
  return crc;
}

}  // namespace

/// Once a ring of endpoint 0 is found corrupt it is counted as one packet error: the requests
/// that break the writer run on other tasks, so the count is taken here, on the filter's.
void CMotionCaptureAOP::CountBrokenMotionRings() {
  CIOPRingBuffer* const rings[] = {
      pAopRingBuffer[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA],
      pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]};
  for (size_t r = 0; r < std::size(rings); ++r) {
    if (rings[r] != nullptr && rings[r]->corrupt() && brokenCounted_[r] == 0) {
      brokenCounted_[r] = 1;
      ++packetErrStat;
    }
  }
}

bool CMotionCaptureAOP::ReadOne(CIOPRingBuffer* reader, Received& out) {
  const auto message = reader->ReadMessage(receive_);
  if (!message) return false;
  out.length = std::min<size_t>(message->length, kReceiveSize);
  out.format = static_cast<uint32_t>(message->format);
  // What a short message leaves of the previous one reads as zero.
  std::fill(receive_ + out.length, receive_ + kReceiveSize, std::byte{0});
  lastLength_ = out.length;
  return true;
}

void CMotionCaptureAOP::ProcessMotionData(CIOPRingBuffer* reader, CIOPRingBuffer* writer) {
  const uint64_t passTime = IspTimeCodeGet();
  debugBefore_[0] = reader->DebugInfo();
  if (writer != nullptr) debugBefore_[1] = writer->DebugInfo();
  Received message{};
  bool first = true;
  while (ReadOne(reader, message)) {
    ++receivedFrames;
    if (!first) ++detectContinousFrame;
    first = false;
    if (loopBackTest != 0 && writer != nullptr) {
      ResourceGuard guard(motionWriterLock_);
      (void)writer->WriteMessage(std::span(receive_, message.length), cam::key::kMotion);
    }
    HandleMotionMessage(message, writer, passTime);
  }
  CountBrokenMotionRings();
  debugAfter_[0] = reader->DebugInfo();
  if (writer != nullptr) debugAfter_[1] = writer->DebugInfo();
}

void CMotionCaptureAOP::HandleMotionMessage(const Received& message, CIOPRingBuffer* writer,
                                            uint64_t passTime) {
  const bool legacy = message.format == 6;
  const size_t headerSize = legacy ? wire::kLegacySampleOffset : wire::kHeaderSize;
  const size_t trailer = legacy ? wire::kLegacyCrcSize : 0;
  // What a message lacks is never read: the buffer's older bytes are not its own.
  if (message.length < headerSize + trailer) {
    RefuseShortMotionMessage(message, 0);
    return;
  }
  uint16_t type;
  uint32_t sequence = 0;
  uint64_t needed = headerSize + trailer;
  if (legacy) {
    if (base::Crc16(std::span(receive_, message.length - trailer), base::kCrc16ModbusStart) !=
        TrailingCrc(receive_, message.length)) {
      VRN_ERROR("Got a bad packet here\n");
      ++packetErrStat;
      return;
    }
    type = std::to_integer<uint8_t>(receive_[wire::kLegacyTypeOffset]);
    sequence = std::to_integer<uint8_t>(receive_[wire::kLegacySequenceOffset]);
  } else {
    const wire::Received header = wire::HeaderOf(receive_);
    type = header.report.type;
    sequence = header.report.argument;
    if (type == cam::type::kPing) needed = wire::PingBytesRead(header);
  }
  const size_t sample = type == cam::type::kMotionSample
                            ? wire::SampleIn(receive_, message.length, headerSize, trailer)
                            : 0;
  if (type == cam::type::kMotionRateSetReply) needed = wire::kStatusEnd;
  if (type == cam::type::kMotionRateGetReply) needed = wire::kRateReplyEnd;
  if ((type == cam::type::kMotionSample && sample == 0) || message.length < needed) {
    RefuseShortMotionMessage(message, type);
    return;
  }
  lastType_ = type;
  if (type == cam::type::kMotionSample && (logFlag & kLogArrivals) != 0) {
    CLogger::Log(legacy ? "VUZ === Received a Pellum %d byte Type(%d) Packet with "
                          "Sequence(%d) here === \n"
                        : "VUZ === Received a VUZ V2 %d byte Type(%d) Packet with "
                          "Sequence(%d) here === \n",
                 static_cast<int>(message.length), type, static_cast<int>(sequence));
    CLogger::Log("Current Packet Size is %zu\n", legacy ? size_t{104} : size_t{134});
  }
  switch (type) {
    case cam::type::kPing:
      AnswerPing(message, writer);
      return;
    case cam::type::kMotionRateSetReply: {
      ResourceGuard guard(rateSetLock_);
      if (wire::HeaderOf(receive_).status == 0 &&
          static_cast<uint16_t>(sequence + 1) == motionSequence_) {
        KS_signal(rateSetReply_);
      }
      return;
    }
    case cam::type::kMotionRateGetReply: {
      ResourceGuard guard(rateGetLock_);
      const wire::Received reply = wire::HeaderOf(receive_);
      if (reply.status == 0 && static_cast<uint16_t>(sequence + 1) == motionSequence_) {
        rateReply_ = reply.word;
        KS_signal(rateGetReply_);
      }
      return;
    }
    case cam::type::kMotionSample: {
      cam::OISMotionPacket packet{};
      std::memcpy(&packet, receive_ + headerSize, std::min(sample, sizeof packet));
      CheckSample(sequence, message.format, passTime, wire::Widened(packet.attitude));
      DecodeSample(receive_ + headerSize, sample, passTime);
      return;
    }
    default:
      VRN_ERROR("Got an unknown Motion packet here type: %d\n", type);
      ++packetErrStat;
      return;
  }
}

/// A message shorter than its type reads is a packet error and changes nothing else.
void CMotionCaptureAOP::RefuseShortMotionMessage(const Received& message, uint16_t type) {
  VRN_ERROR("Got a short packet here: %zu bytes of type %d\n", message.length, type);
  ++packetErrStat;
}

void CMotionCaptureAOP::CheckSample(uint32_t sequence, uint32_t format, uint64_t passTime,
                                    const _sQuaternion& attitude) {
  attitude_ = attitude;
  const uint32_t mask = format == 6 ? 0xFF : 0xFFFF;
  if (receivedReport == 0) {
    packetErrStat = 0;
    receivedReport = 1;
  } else if (sequence != ((lastSequence_ + 1) & mask)) {
    ++packetErrStat;
    ++frameSkipped;
    CLogger::Log("Lost one sample here\n");
    if (DbgLevelGet() >= vrn::kErrorLevel) DumpSequenceGap(lastSequence_, sequence, format);
  } else {
    // In 64 bits: a pause of any length stays a long interval, saturated for the conversion.
    const uint64_t elapsed = passTime - lastTime;
    const auto micros =
        static_cast<float>(ClockToMicroSecondConvert(base::SaturateCast<uint32_t>(elapsed)));
    maxInterval = std::max(maxInterval, micros);
    minInterval = std::min(minInterval, micros);
    if (micros < kShortestInterval || micros > kLongestInterval) ++packetErrStat;
  }
  lastSequence_ = sequence;
  previousAttitude_ = attitude_;
}

void CMotionCaptureAOP::DumpSequenceGap(uint32_t last, uint32_t sequence, uint32_t version) const {
  CLogger::Log("MC: Drop Frame : (%d  %d)\n", static_cast<int>(last), static_cast<int>(sequence));
  CLogger::Log(
      "CMotionCaptureAOP::ProcessMotionData version:%d motionData_sequencNum:%d   "
      "reportSequence: %d \n",
      static_cast<int>(version), static_cast<int>(sequence), static_cast<int>(last));
  for (uint32_t r = 0; r < 2; ++r) {
    CLogger::Log("rd %u wr %u read %u written %u interrupts %u\n", debugBefore_[r].read_index,
                 debugBefore_[r].write_index, debugBefore_[r].messages_read,
                 debugBefore_[r].messages_written, debugBefore_[r].interrupts);
  }
  for (uint32_t e = 0; e < kEndpoints; ++e) {
    if (pAopRingBuffer[e] != nullptr) (void)pAopRingBuffer[e]->Info();
    if (pAopRingBufferWriterLoop[e] != nullptr) (void)pAopRingBufferWriterLoop[e]->Info();
  }
  (void)Info();
  for (uint32_t r = 0; r < 2; ++r) {
    CLogger::Log("rd %u wr %u read %u written %u interrupts %u\n", debugAfter_[r].read_index,
                 debugAfter_[r].write_index, debugAfter_[r].messages_read,
                 debugAfter_[r].messages_written, debugAfter_[r].interrupts);
  }
  CLogger::Log("Current: Attitude   ( %8.8f %8.8f %8.8f %8.8f )\n", attitude_.w, attitude_.x,
               attitude_.y, attitude_.z);
  CLogger::Log("Previous: Attitude   ( %8.8f %8.8f %8.8f %8.8f )\n", previousAttitude_.w,
               previousAttitude_.x, previousAttitude_.y, previousAttitude_.z);
  CLogger::Log("End of CMotionCaptureAOP debug! \n\n\n");
}
