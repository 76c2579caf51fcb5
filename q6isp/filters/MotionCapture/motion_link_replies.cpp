// The control and Halvex endpoints' read passes, the ping reply every endpoint gives, and the
// presence-scan states. A reply is taken only when it carries the sequence of the request that
// waits for it: a late reply to an earlier request signals nothing.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/filters/MotionCapture/motion_link_wire.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "zizov/wire/camera_link.h"

using namespace motion_capture;
namespace cam = spu::camera_link;
namespace wire = motion_link;

namespace {

constexpr int kLevelHalvex = 40;
/// A subscription that the always-on side already holds: accepted, no flag changes.
constexpr uint32_t kAlreadySubscribed = 0xE00002BC;
constexpr size_t kBrevantReplyOffset = wire::kReplyDataOffset;  ///< In reply 162.
constexpr size_t kBrevantStateOffset = wire::kHeaderSize;       ///< In message 234.
// Bit 4 of a presence state, mask 0x10; TakeBrevantState tests it to decide whether to log the
// pocket state.
constexpr uint8_t kPocketBit = 1u << 4;

/// The bytes a message on the control endpoint must hold for what the camera reads.
uint64_t ControlBytesRead(const wire::Received& header) {
  const uint16_t type = header.report.type;
  // An I2C reply needs 44 bytes, header plus status. The data of a read may be shorter than asked,
  // because ProcessControlData cuts its copy to what arrived.
  if (type == cam::type::kI2cReadReply || type == cam::type::kI2cWriteReply) {
    return wire::kStatusEnd;
  }
  return type == cam::type::kPing ? wire::PingBytesRead(header) : wire::kHeaderSize;
}

/// The same on the Halvex endpoint; a detection-mode subscription's reply carries a state after
/// its status when the status is 0.
uint64_t HalvexBytesRead(const wire::Received& header) {
  const uint16_t type = header.report.type;
  if (type == cam::type::kPing) return wire::PingBytesRead(header);
  if (type == cam::type::kScannerState) return kBrevantStateOffset + sizeof(sBrevantState);
  // This test stands before the range test because a refused subscription carries no state: with a
  // non-zero status it falls through and needs only the 44 bytes up to the end of the status.
  if (type == cam::type::kHalvexSubscribeDetectionReply && header.status == 0) {
    return kBrevantReplyOffset + sizeof(sBrevantState);
  }
  if (type >= cam::type::kHalvexSubscribeReportReply &&
      type <= cam::type::kHalvexUnsubscribeDetectionReply) {
    return wire::kStatusEnd;
  }
  return wire::kHeaderSize;
}

// Finds the key by comparing pointers with the writer slots, so AnswerPing needs no endpoint
// argument. A writer that is in neither slot 1 nor slot 2 gets the motion key.
uint32_t EndpointKey(const CIOPRingBuffer* writer, CIOPRingBuffer* const (&writers)[3]) {
  if (writer == writers[1]) return cam::key::kControl;
  if (writer == writers[2]) return cam::key::kHalvex;
  return cam::key::kMotion;
}

}  // namespace

// Builds the reply in place: only the header in `receive_` is rewritten, so the payload goes back
// as it came and the sequence stays that of the ping. The caller must first have checked that the
// message holds the payload its header claims, as PingBytesRead computes it. A failed write is
// dropped.
void CMotionCaptureAOP::AnswerPing(const Received& message, CIOPRingBuffer* writer) {
  VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
             "VUZ Ping Cmd for Loopback, Expected only for VUZ Testing");
  if (writer == nullptr) return;
  wire::Received ping = wire::HeaderOf(receive_);
  // Keeps the low nibble and replaces the class nibble: 0x13, a request, becomes 0x23, a reply.
  ping.report.flags = static_cast<uint8_t>((ping.report.flags & 0x0F) | wire::kClassReply << 4);
  ping.report.type = cam::type::kPingReply;
  ping.report.timestamp = SystemCounterMicroSecondGet();
  wire::PutHeader(receive_, ping.message, ping.report);
  (void)writer->WriteMessage(std::span(receive_, message.length),
                             EndpointKey(writer, pAopRingBufferWriterLoop));
}

// Drains the ring until ReadOne has nothing more. Every message lands in the same `receive_`, so
// whatever must outlive the loop turn is copied into members under the lock of the request it
// answers.
void CMotionCaptureAOP::ProcessControlData(CIOPRingBuffer* reader, CIOPRingBuffer* writer) {
  Received message{};
  while (ReadOne(reader, message)) {
    const wire::Received reply = wire::HeaderOf(receive_);
    const uint16_t type = reply.report.type;
    const uint16_t sequence = reply.report.argument;
    const int32_t status = reply.status;
    if (message.length < ControlBytesRead(reply)) {
      // Too short for what its type reads: unknown, and nothing it lacks is taken.
      VRN_ERROR("Got an unknown Control packet here type: %d", type);
    } else if (type == cam::type::kI2cReadReply) {
      // The requester sets `i2cReadPending_` under this same lock, so the comparison, the stored
      // result and the signal cannot interleave with a new request. If request 7 timed out and
      // request 8 is pending, reply 7 leaves here without touching the result of 8.
      ResourceGuard guard(i2cReadLock_);
      if (sequence != i2cReadPending_) continue;
      controlStatus_ = status;
      if (status == 0) {
        // The header's length counts the status and the data, so 4 comes off, and a length under 4
        // gives 0 instead of wrapping. With a length of 12 in a 50-byte message, 8 bytes are
        // claimed but 50 - 44 = 6 arrived, so 6 are copied. The buffer size is the last bound.
        const uint32_t said = reply.report.length;
        const size_t received =
            message.length > wire::kReplyDataOffset ? message.length - wire::kReplyDataOffset : 0;
        const size_t count =
            std::min({size_t{said >= 4 ? said - 4 : 0}, received, sizeof controlData_});
        std::memcpy(controlData_, receive_ + wire::kReplyDataOffset, count);
        controlLength_ = static_cast<uint32_t>(count);
      }
      // Signalled after the status, data and length are stored, so the woken requester finds them
      // complete.
      KS_signal(i2cReadReply_);
    } else if (type == cam::type::kI2cWriteReply) {
      // Writes have their own lock, pending sequence and semaphore, so a read and a write can be
      // outstanding together without taking each other's reply.
      ResourceGuard guard(i2cWriteLock_);
      if (sequence != i2cWritePending_) continue;
      i2cWriteStatus_ = status;
      KS_signal(i2cWriteReply_);
    } else if (type == cam::type::kPing) {
      AnswerPing(message, writer);
    } else {
      VRN_ERROR("Got an unknown Control packet here type: %d", type);
    }
  }
}

void CMotionCaptureAOP::ProcessHalvexData(CIOPRingBuffer* reader, CIOPRingBuffer* writer) {
  Received message{};
  while (ReadOne(reader, message)) {
    const wire::Received received = wire::HeaderOf(receive_);
    const uint16_t type = received.report.type;
    const uint16_t sequence = received.report.argument;
    if (message.length < HalvexBytesRead(received)) {
      // Too short for what its type reads: unknown, and nothing it lacks is taken.
      if (DbgLevelGet() >= kLevelHalvex) {
        CLogger::Log("VUZ Rec an unknown Halvex packet here type: %d", type);
      }
      continue;
    }
    // Zero means there is no earlier sequence to compare with, so this message only sets the
    // starting point.
    if (halvexContinuity_ == 0) {
      // The cast keeps the comparison in 16 bits: after 65535 the expected sequence is 0, not
      // 65536, which no sequence could equal.
      halvexContinuity_ = 1;
    } else if (sequence != static_cast<uint16_t>(lastHalvexSequence_ + 1)) {
      VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "VUZ Halvex: discontinuous packet from VUZ");
    }
    lastHalvexSequence_ = sequence;
    // A reply carries the sequence of its command, which has a counter of its own, so the message
    // after a reply starts the comparison afresh.
    if ((type & spu::report_type::kReplyBit) != 0) halvexContinuity_ = 0;

    if (type >= cam::type::kHalvexSubscribeReportReply &&
        type <= cam::type::kHalvexUnsubscribeDetectionReply) {
      HandleHalvexReply(type, static_cast<uint32_t>(int32_t{received.status}), sequence);
    } else if (type == cam::type::kScannerState) {
      TakeBrevantState(receive_ + kBrevantStateOffset, false);
    } else if (type == cam::type::kPing) {
      AnswerPing(message, writer);
    } else if (DbgLevelGet() >= kLevelHalvex) {
      CLogger::Log("VUZ Rec an unknown Halvex packet here type: %d", type);
    }
  }
}

// The subscription flags follow every successful reply, even a late one, because they record what
// the other side now holds. Only the status and the signal at the end are reserved for the request
// that is still pending.
void CMotionCaptureAOP::HandleHalvexReply(uint16_t type, uint32_t status, uint16_t sequence) {
  const bool logs = DbgLevelGet() >= kLevelHalvex;
  const bool ok = status == 0, accepted = status == kAlreadySubscribed;
  switch (type) {
    case cam::type::kHalvexSubscribeReportReply:
      if (ok) {
        brevantReportSubscribed_ = 1;
      } else if (!accepted && logs) {
        CLogger::Log("VUZ Sub. to Proximity %s %x", "\033[31mFail\033[39m", status);
      }
      break;
    case cam::type::kHalvexUnsubscribeReportReply:
      if (ok) {
        brevantReportSubscribed_ = 0;
      } else if (logs) {
        CLogger::Log("VUZ Unsub. Proximity Fail %x", status);
      }
      break;
    case cam::type::kHalvexSubscribeDetectionReply:
      if (ok) {
        // HalvexBytesRead has already required the whole state for a reply with status 0, so this
        // read stays within the message.
        TakeBrevantState(receive_ + kBrevantReplyOffset, true);
        brevantDetectionSubscribed_ = 1;
      } else if (!accepted && logs) {
        CLogger::Log("VUZ Sub. Detection Mode %s %x", "\033[31mFail\033[39m", status);
      }
      break;
    default:
      if (ok) {
        brevantDetectionSubscribed_ = 0;
      } else if (logs) {
        CLogger::Log("VUZ Unsub. Detection Mode Fail %x", status);
      }
      break;
  }
  if (sequence != halvexPending_) return;  // A late reply: its request has given up.
  halvexStatus_ = static_cast<int32_t>(status);
  KS_signal(halvexReply_);
}

void CMotionCaptureAOP::TakeBrevantState(const std::byte* bytes, bool fromReply) {
  sBrevantState state;
  // Copied out because the bytes sit at an arbitrary offset in the receive buffer, with no promise
  // of alignment for the struct.
  std::memcpy(&state, bytes, sizeof state);
  if (fromReply) {
    if (state.messageType != kBrevantMessageDetectionMode) {
      VRN_ERROR("VUZ: expect message type to be DETECTION_MODE (1)");
      state.messageType = kBrevantMessageDetectionMode;
    }
  } else if (state.messageType >= 2) {
    // Types of 2 and above are turned into a report, so a value such as 7 is neither stored nor
    // used to ask the service for its latest state.
    VRN_ERROR("Unrecognized Brevant message type");
    state.messageType = kBrevantMessageReport;
  }
  // Stamped before the service is looked up, so the time is kept even when there is no service to
  // take the state.
  lastBrevantHandled_ = IspTimeCodeGet();
  CMotionService* service = CMotionService::instance;
  if (service == nullptr) {
    if (!fromReply) VRN_ERROR("VUZ ISP motion service not available");
    return;
  }
  if (fromReply) {
    (void)service->AddBrevantState(state);
    if ((latestBrevant_.state & kPocketBit) != 0) LogPocketState();
    return;
  }
  (void)service->DbgLevelSet(DbgLevelGet());
  (void)service->AddBrevantState(state);
  (void)service->GetLatestBrevantState(latestBrevant_, state.messageType);
  if ((latestBrevant_.state & kPocketBit) != 0) LogPocketState();
}

// The number printed is the time in µs since the last state was handled, not a state code. The
// difference is cut to 32 bits before it is converted.
void CMotionCaptureAOP::LogPocketState() const {
  const uint64_t now = IspTimeCodeGet();
  CLogger::Log("%s: pocket state detected %d\n", NameGet(),
               static_cast<int>(
                   ClockToMicroSecondConvert(static_cast<uint32_t>(now - lastBrevantHandled_))));
}
