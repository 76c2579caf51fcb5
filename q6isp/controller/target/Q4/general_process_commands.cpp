// General processing: the host opens a session, then sends requests that each name an input, a
// parameter buffer, up to five outputs and an optional metadata buffer in host memory. A request
// links them into buffer objects of the controller's dummy pool, writes an I/O descriptor and
// posts both to the channel's general-process pipe, whose reader is the frame-history filter.
//
// Every host range passes the host-window check before it is linked; a range outside it counts as
// a failed link. The linked buffers of a failed request stay in the channel record until the next
// request or the last stop releases them. Strip requests (session type 1) are throttled: at most
// seven may be outstanding against the engine's count of finished strips.
#include <array>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/agent/CIspEngineAgent.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/general_process_descriptor.h"
#include "q6isp/controller/target/Q4/q4_rows_genproc.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/link/host_memory.h"

namespace q6isp::controller {
namespace {

constexpr const char* kLogSource = log_source::kQ4CmdProcess;

using RequestRecord = wire::sCIspCmdChGeneralProcess;
constexpr uint16_t kResource = RequestRecord::kFlagResource;
constexpr uint16_t kInvalid = RequestRecord::kFlagInvalid;

/// Strip requests that may be outstanding before the next one is refused.
constexpr uint32_t kMaxStripsInFlight = 7;
constexpr uint32_t kStripSessionType = 1;

/// Planes of an input format; 0 for a format that has none.
constexpr size_t InputPlanes(uint16_t format) {
  if (format == 0 || format == 2) return 2;
  if (format <= 8) return 1;
  return 0;
}

/// Planes of an output format; 0 for a format that has none.
constexpr size_t OutputPlanes(uint16_t format) {
  switch (format) {
    case 0x00:
    case 0x12:
      return 2;
    case 0x01:
    case 0x03:
    case 0x10:
    case 0x19:
      return 1;
    default:
      return 0;
  }
}

constexpr bool ValidEntrySize(uint16_t size) {
  return size == 16 || size == 32 || size == 64 || size == 128;
}

}  // namespace

/// One request, step by step. `flags` is the record's error-flag word.
class Q4GeneralProcessCommands::Steps {
 public:
  Steps(CDSControllerQ4& self, CommandCall& call)
      : self_(self),
        info_(*call.info),
        request_(call.As<RequestRecord>()),
        linked_(GeneralProcessLinks::Of(info_)) {}

  int Run() {
    self_.ReleaseGeneralProcessBuffers(info_);
    flags_ = 0;
    if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->QuickProfilingBegin();
    if (request_.outputCount >= 6) flags_ |= kInvalid;
    const bool strip = StripThrottle();
    if (flags_ == 0) LinkParameters();
    if (flags_ == 0) LinkMetadata();
    if (flags_ == 0) LinkInput();
    LinkOutputs();
    const int result = flags_ != 0 ? kFailed : Post(strip);
    request_.errorFlags = flags_;
    return result;
  }

 private:
  /// A strip session off the stream counts the requests the engine has not finished.
  bool StripThrottle() {
    const uint16_t session = request_.sessionId;
    if (info_.streaming || session >= CDSControllerQ4::kGeneralProcessSessions ||
        self_.generalProcessSessions[session].type != kStripSessionType) {
      return false;
    }
    uint32_t done = 0;
    if (self_.engineAgent_ != nullptr) (void)self_.engineAgent_->StripProcessingFrameCntGet(&done);
    // Unsigned on purpose: the engine's count may run ahead of ours after a wrap.
    if (self_.stripRequestCount - done >= kMaxStripsInFlight) flags_ |= kResource;
    return true;
  }

  /// A host buffer of `planes` planes as a buffer object, or null when a plane leaves the host
  /// window or the pool has no object left.
  CBuffer* Link(uint64_t handle, std::span<const vrn::Plane> planes) {
    for (const vrn::Plane& plane : planes) {
      if (!vrn::InHostWindow(plane.address, plane.size)) return nullptr;
    }
    return self_.dummyPool_ != nullptr ? self_.dummyPool_->BufferLink(handle, planes) : nullptr;
  }

  CBuffer* Link(const wire::sCIspGeneralProcessBufferDescr& descr, size_t planes) {
    const std::array<vrn::Plane, 2> both{{
        {.address = hal::Address(descr.plane0Address),
         .size = descr.plane0Size,
         .stride = descr.plane0Word},
        {.address = hal::Address(descr.plane1Address),
         .size = descr.plane1Size,
         .stride = descr.plane1Word},
    }};
    return Link(descr.handle, std::span(both).first(planes));
  }

  /// The parameter buffer, and its operation list.
  void LinkParameters() {
    const vrn::Plane plane{
        .address = hal::Address(request_.paramAddress), .size = request_.paramSize, .stride = 1};
    linked_.param = Link(request_.paramHandle, std::span(&plane, 1));
    if (linked_.param == nullptr) {
      flags_ |= kResource;
      Error(__LINE__, "%s: pGenProcessInputParamBuffer == 0\n");
      return;
    }
    CheckParameterList();
  }

  /// The operation list inside the parameter buffer: counts, operations and sizes within the
  /// engine's tables, and the whole list within the buffer.
  void CheckParameterList() {
    using List = wire::sCIspGeneralProcessParamList;
    // Reachable for the check, and written back for the engine.
    vrn::ScopedHostRecord record(hal::Address(request_.paramAddress), request_.paramSize);
    const std::optional<std::span<std::byte>> buffer =
        record ? std::optional(record.bytes()) : std::nullopt;
    const auto offsetWord = buffer ? base::Load<base::Le<uint32_t>>(buffer->subspan(
                                         std::min(buffer->size(), List::kOffsetWord)))
                                   : std::nullopt;
    if (!offsetWord) {
      flags_ |= kInvalid;
      return;
    }
    const uint32_t offset = *offsetWord;
    if (offset == 0) return;
    if (offset > buffer->size() || buffer->size() - offset < offsetof(List, entries)) {
      flags_ |= kInvalid;
      return;
    }
    const std::span<std::byte> list = buffer->subspan(offset);
    List& header = *base::View<List>(list);
    if (header.count > List::kMaxEntries) {
      flags_ |= kInvalid;
      return;
    }
    header.inputFormat = static_cast<uint8_t>(request_.inputFormat & 0xFF);
    header.outputFormat = static_cast<uint8_t>(request_.outputs[0].Format() & 0xFF);
    const size_t entries = header.count;
    if (list.size() - offsetof(List, entries) < entries * sizeof(List::Entry)) {
      flags_ |= kInvalid;
      return;
    }
    for (size_t n = 0; n < entries; ++n) {
      const auto entry =
          *base::Load<List::Entry>(list.subspan(offsetof(List, entries) + n * sizeof(List::Entry)));
      if (entry.operation > List::kMaxOperation || !ValidEntrySize(entry.size)) flags_ |= kInvalid;
    }
  }

  /// The metadata buffer, when the request names one.
  void LinkMetadata() {
    LinkedSlot& meta = linked_.meta;
    if (request_.metaAddress == 0) {
      meta = nullptr;
      return;
    }
    const vrn::Plane plane{
        .address = hal::Address(request_.metaAddress), .size = request_.metaSize, .stride = 1};
    meta = Link(request_.metaHandle, std::span(&plane, 1));
    if (meta == nullptr) {
      flags_ |= kResource;
      Error(__LINE__, "%s: pGenProcessOutputMetaDataBuffer == 0\n");
    }
  }

  /// The input, by its format's planes. A format past the table is invalid, and the input is
  /// then missing too.
  void LinkInput() {
    LinkedSlot& input = linked_.input;
    const size_t planes = InputPlanes(request_.inputFormat);
    if (planes == 0) {
      flags_ = kInvalid;
    } else {
      input = Link(request_.input, planes);
    }
    if (input == nullptr) {
      flags_ |= kResource;
      Error(__LINE__, "%s: pGenProcessInputBuffer == 0\n");
    }
  }

  /// Each output, by its format's planes.
  void LinkOutputs() {
    const size_t count = std::min<size_t>(request_.outputCount, RequestRecord::kMaxOutputs);
    for (size_t n = 0; n < count && flags_ == 0; ++n) {
      const wire::sCIspGeneralProcessOutputDescr& output = request_.outputs[n];
      LinkedSlot linked = linked_.Output(n);
      const size_t planes = OutputPlanes(output.Format());
      if (planes == 0) {
        flags_ = kInvalid;
      } else {
        linked = Link(output.buffer, planes);
      }
      if (linked == nullptr) {
        flags_ |= kResource;
        Error(__LINE__, "%s: pGenProcessOutputBuffer[%d] == 0\n", static_cast<int>(n));
      }
    }
  }

  /// The descriptor, the post, and the buffers that the pipe now holds.
  int Post(bool strip) {
    CBufferPoolStatic* pool = self_.GenProIODescrPoolGet();
    CBuffer* descr = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    if (descr == nullptr) {
      flags_ |= kResource;
      Error(__LINE__, "%s: pIODescrBuffer == 0\n");
      return kFailed;
    }
    int result = kDone;
    if (!FillDescriptor(*descr) || !PostMessage(descr)) {
      flags_ |= kResource;
      Error(__LINE__, "%s: hGeneralProcessPipe full\n");
      result = kFailed;
    } else {
      if (strip) ++self_.stripRequestCount;
      ReleaseLinked();
    }
    descr->Release();
    return result;
  }

  bool FillDescriptor(CBuffer& buffer) {
    const auto bytes = hal::Resolve(buffer.AddressGet(0), sizeof(sGeneralProcessIODescriptor));
    if (!bytes) return false;
    sGeneralProcessIODescriptor descr{};
    descr.sessionId = request_.sessionId;
    descr.stripRequestCount = self_.stripRequestCount;
    for (size_t n = 0; n < 5; ++n) descr.requestWords[n] = request_.requestWords[n];
    descr.inputFormat = request_.inputFormat;
    descr.half30 = request_.half38;
    descr.word32 = request_.word40;
    descr.outputCount = request_.outputCount;
    const size_t count = std::min<size_t>(request_.outputCount, RequestRecord::kMaxOutputs);
    for (size_t n = 0; n < count; ++n) {
      const wire::sCIspGeneralProcessOutputDescr& from = request_.outputs[n];
      sGeneralProcessIODescriptor::Output& to = descr.outputs[n];
      for (size_t w = 0; w < 6; ++w) to.words[w] = from.words[w];
      to.half24 = from.half24;
      to.half26 = from.half26;
      to.word28 = from.word28;
      to.buffer = linked_.Output(n);
    }
    std::memcpy(bytes->data(), &descr, sizeof(descr));
    return true;
  }

  bool PostMessage(CBuffer* descr) {
    if (info_.generalProcessPipe == nullptr) return false;
    const std::array<CBuffer*, 4> references{linked_.input, linked_.param, linked_.meta, descr};
    // The pipe retains what it carries: the link's own references go after the post.
    const int posted = info_.generalProcessPipe->Post(vrnMsg::Buffers(0, references), os::kNoWait);
    return posted == 0;
  }

  /// After the post the pipe holds the input, parameter and metadata buffers; the outputs belong to
  /// the descriptor.
  void ReleaseLinked() {
    for (LinkedSlot* slot : {&linked_.input, &linked_.param, &linked_.meta}) {
      CBuffer* buffer = *slot;
      if (buffer != nullptr) buffer->Release();
      *slot = nullptr;
    }
    for (size_t n = 0; n < GeneralProcessLinks::kOutputs; ++n) linked_.Output(n) = nullptr;
  }

  template <typename... Values>
  void Error(int line, const char* format, Values... values) const {
    if (self_.DbgLevelGet() < vrn::kErrorLevel) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
    CLogger::Error(vrn::prefix::kError, kLogSource, line, format, self_.NameGet(), values...);
#pragma clang diagnostic pop
  }

  CDSControllerQ4& self_;
  sDSCChannelInfo& info_;
  RequestRecord& request_;
  GeneralProcessLinks linked_;
  uint16_t flags_ = 0;
};

int Q4GeneralProcessCommands::SessionStart(CDSControllerQ4& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChGeneralProcessStart>();
  const uint16_t type = command.sessionType;
  if (type > wire::sCIspCmdChGeneralProcessStart::kMaxSessionType || self.chronel_ == nullptr) {
    return kFailed;
  }
  uint16_t session = 0;
  const int started = self.chronel_->GeneralProcessSessionStart(type, &session);
  command.sessionId = session;
  if (started != 0) return started;
  // The frame-history filter numbers sessions; only the table's ten are kept.
  if (session >= CDSControllerQ4::kGeneralProcessSessions) return kFailed;
  self.generalProcessSessions[session] = {.type = type, .active = true};
  return self.imageFlow_ != nullptr ? self.imageFlow_->GeneralProcessStart(call.channel) : kFailed;
}

int Q4GeneralProcessCommands::SessionStop(CDSControllerQ4& self, CommandCall& call) {
  const uint16_t session = call.Copy<wire::sCIspCmdChGeneralProcessStop>().sessionId;
  if (self.chronel_ == nullptr) return kFailed;
  uint16_t remaining = 0;
  const int stopped = self.chronel_->GeneralProcessSessionStop(session, &remaining);
  if (stopped != 0) return stopped;
  if (session < CDSControllerQ4::kGeneralProcessSessions) {
    self.generalProcessSessions[session].active = false;
  }
  if (remaining != 0) return kDone;
  int result = kFailed;
  if (self.imageFlow_ != nullptr) {
    (void)self.imageFlow_->GeneralProcessStop(0);
    result = self.imageFlow_->GeneralProcessStop(1);
  }
  self.ReleaseGeneralProcessBuffers(*call.info);
  return result;
}

int Q4GeneralProcessCommands::Request(CDSControllerQ4& self, CommandCall& call) {
  return Steps(self, call).Run();
}

int Q4GeneralProcessCommands::CompressConfig(CDSControllerQ4& self, CommandCall& call) {
  if (self.engineAgent_ == nullptr) return kFailed;
  return self.engineAgent_->StripProcessingCompressConfigSet(
      &call.As<wire::sCIspCmdChGeneralProcessCompressConfig>());
}

}  // namespace q6isp::controller
