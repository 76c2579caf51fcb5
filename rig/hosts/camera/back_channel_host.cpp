/*
 * Takes records from the image one at a time, checks them, keeps a copy and writes the answer into
 * the record in shared memory. Serve drives it: a new record is judged, logged and given a release
 * time, and is then held until the board reaches that time, when Answer fills it in and returns
 * its slot. While one record is held, repeated offers neither judge nor log it again. Scenario
 * settings kept in maps by record id or stream change the timing, content or slot of an answer.
 * Remote procedures branch further, to the file table, the remote-request executors or a fixed
 * text.
 */
#include "rig/hosts/camera/back_channel_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/wire.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = ::q6isp::wire;

// Pairs a record id with the one length accepted for it; Judge refuses shorter and longer records
// alike.
struct RecordKind {
  uint16_t id;
  uint32_t length;
};

// What the image may send; a trace record travels only inside a batch.
constexpr RecordKind kRecordKinds[] = {
    {wire::CISP_CMD_CH_FRAMEDONE_TIMEOUT, sizeof(wire::sControllerNotification)},
    {wire::CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED, sizeof(wire::sControllerNotification)},
    {wire::CISP_CMD_CH_ERROR_NOTIFICATION, sizeof(wire::sErrorNotification)},
    {wire::CISP_CMD_CH_POWER_CONTROL, sizeof(wire::sPowerControl)},
    {wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP, sizeof(wire::sTraceBatch)},
    {wire::CISP_CMD_MCACHE_REQUEST, sizeof(wire::sMCacheRequest)},
    {wire::CISP_CMD_MCACHE_UPDATE, sizeof(wire::sMCacheUpdate)},
    {wire::CISP_CMD_MCACHE_RELEASE, sizeof(wire::sMCacheRelease)},
    {wire::CISP_CMD_BACK_CHANNEL_RPC, sizeof(wire::sBackChannelRPC)},
};

constexpr uint32_t kIdOffset = offsetof(wire::CommandHeader, id);
constexpr uint32_t kStatusOffset = offsetof(wire::CommandHeader, status);
constexpr uint32_t kFileArea = sizeof(wire::sCIspCmdBackChannelDbgRPCFileInfo);

// The one buffer of the image's remote-procedure check, which runs the procedure the host names.
constexpr uint32_t kRpcCheckBuffer = 1024;

// What a file request's first buffer answers.
enum FileResult : uint32_t { kFileDone = 0, kNoSuchFile = 1 };

}  // namespace

BackChannelHost::BackChannelHost(VrnHost& host)
    : BackChannelHost(host.board(), host.memory(),
                      [&host] { host.channel(vrn::wire::kNotificationChannel).Poll(); }) {
  // The callback captures this, so the object has to stay at its address for as long as the
  // channel may call it.
  host.ServeWhenOpen(vrn::wire::kNotificationChannel,
                     [this](const Slot& request) { return Serve(request); });
}

BackChannelHost::BackChannelHost(Board& board, HostMemory& memory, std::function<void()> repoll)
    : board_(board), memory_(memory), repoll_(std::move(repoll)) {}

void BackChannelHost::RemoteAnswer(std::string text, uint32_t status) {
  if (status > wire::kRPCExeLastFailure)
    Fail("a remote procedure's status is 0 to 6, not %u", status);
  remote_text_ = std::move(text);
  remote_status_ = status;
}

// Returns nullopt until the release time, and the channel is expected to offer the request again.
// The held copy, not the argument, is what gets answered. With no delay, the first call both takes
// the record and answers it.
std::optional<Slot> BackChannelHost::Serve(const Slot& request) {
  if (!held_) {
    // The id lies in the header, so the length is checked before the id is read.
    if (request.length < sizeof(wire::CommandHeader)) {
      Fail("IO_T2H: a record of %u bytes at 0x%x", request.length, request.address);
    }
    const uint16_t id = memory_.Read<base::Le<uint16_t>>(request.address + kIdOffset);
    Judge(request, id);
    // Copied before Answer writes to the record, so the log keeps the bytes as the image sent
    // them.
    const std::span<std::byte> bytes = memory_.Bytes(request.address, request.length);
    records_.push_back({id, {bytes.begin(), bytes.end()}, board_.now()});
    held_ = Held{request, ReleaseOf(id, request)};
    // A release that is already due is answered below in this same call and needs no wake-up.
    if (held_->release > board_.now()) board_.At(held_->release, repoll_);
  }
  if (board_.now() < held_->release) return std::nullopt;
  const Slot held = held_->request;
  held_.reset();
  return Answer(held);
}

void BackChannelHost::Judge(const Slot& request, uint16_t id) {
  const auto kind = std::ranges::find(kRecordKinds, id, &RecordKind::id);
  if (kind == std::end(kRecordKinds)) Fail("IO_T2H: a record of unknown id 0x%04x", id);
  if (request.length != kind->length) {
    Fail("IO_T2H: record 0x%04x of %u bytes, not %u", id, request.length, kind->length);
  }
  if (id == wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP) JudgeBatch(request);
  if (id == wire::CISP_CMD_BACK_CHANNEL_RPC) JudgeRemoteProcedure(request);
}

void BackChannelHost::JudgeBatch(const Slot& request) {
  const auto batch = memory_.Read<wire::sTraceBatch>(request.address);
  // Checked before the loop, because the count indexes the fixed array of records; Traces relies
  // on it too.
  if (batch.count < 1 || batch.count > wire::sTraceBatch::kCapacity) {
    Fail("IO_T2H: a trace batch of %u records", batch.count.get());
  }
  for (uint32_t i = 0; i < batch.count; ++i) {
    if (batch.records[i].id != wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION) {
      Fail("IO_T2H: trace record %u of a batch has id 0x%04x", i, batch.records[i].id.get());
    }
  }
}

// Checks the buffer count first, then each buffer's place in host memory, then the shape that the
// sub-command asks for. The later steps rely on the earlier ones: BuffersOf and the answering code
// use just the low address word, which is enough because a nonzero high word fails here.
void BackChannelHost::JudgeRemoteProcedure(const Slot& request) {
  const auto rpc = memory_.Read<wire::sBackChannelRPC>(request.address);
  if (rpc.entry_count > wire::sBackChannelRPC::kMaxEntries) {
    Fail("IO_T2H: a remote procedure with %u buffers", rpc.entry_count.get());
  }
  for (uint32_t i = 0; i < rpc.entry_count; ++i) {
    const wire::sBackChannelRPCEntry& entry = rpc.entries[i];
    // Below the host's memory the offset wraps and does not fit either.
    const uint64_t offset = uint64_t{entry.address_low} - memory_.base();
    if (entry.address_high != 0 || !base::Fits(offset, entry.size, memory_.size())) {
      Fail("IO_T2H: remote-procedure buffer %u at 0x%x:%08x, %u bytes, is not host memory", i,
           entry.address_high.get(), entry.address_low.get(), entry.size.get());
    }
  }
  const uint32_t sub_command = rpc.sub_command;
  // The check's single buffer does not have a remote request's own layout, so it bypasses that
  // judge and is refused later with a status instead of failing the run.
  if (RemoteRequests::IsRemoteRequest(sub_command) && !IsRpcCheck(rpc)) {
    return RemoteRequests::Judge(sub_command, BuffersOf(rpc));
  }
  if (!IsFileSubCommand(sub_command) || IsFileRequest(rpc) || IsRpcCheck(rpc)) return;
  Fail("IO_T2H: file request %u with %u buffers, the first of %u bytes", sub_command,
       rpc.entry_count.get(), rpc.entries[0].size.get());
}

bool BackChannelHost::IsFileSubCommand(uint32_t sub_command) {
  return sub_command >= wire::kRPCFileInfo && sub_command <= wire::kRPCFileWrite;
}

bool BackChannelHost::IsFileRequest(const wire::sBackChannelRPC& rpc) {
  const uint32_t sub_command = rpc.sub_command;
  if (!IsFileSubCommand(sub_command)) return false;
  // An info request has the area alone; a read or write adds a data buffer, which ServeFile uses
  // as entries[1] without a further check.
  const uint32_t buffers = sub_command == wire::kRPCFileInfo ? 1 : 2;
  return rpc.entry_count == buffers && rpc.entries[0].size == kFileArea;
}

bool BackChannelHost::IsRpcCheck(const wire::sBackChannelRPC& rpc) {
  return rpc.entry_count == 1 && rpc.entries[0].size == kRpcCheckBuffer;
}

std::vector<RemoteRequests::Buffer> BackChannelHost::BuffersOf(const wire::sBackChannelRPC& rpc) {
  std::vector<RemoteRequests::Buffer> buffers;
  // The record is read again from shared memory when it is answered, so the count is capped here
  // as well to stay inside the entries array.
  for (uint32_t i = 0; i < std::min<uint32_t>(rpc.entry_count, wire::sBackChannelRPC::kMaxEntries);
       ++i) {
    const wire::sBackChannelRPCEntry& entry = rpc.entries[i];
    buffers.push_back({memory_.Bytes(entry.address_low, entry.size), entry.attributes});
  }
  return buffers;
}

// Adds the general delay and, for a remote request, its executor's own delay. A one-shot lateness
// replaces that sum: with a general delay of 5 and a lateness of 20, the release is 20 after now,
// not 25. The lateness is used up when the record arrives, not when it is answered.
Time BackChannelHost::ReleaseOf(uint16_t id, const Slot& request) {
  Time release = board_.now() + delay_;
  if (id == wire::CISP_CMD_BACK_CHANNEL_RPC) {
    const auto sub_command = memory_.Read<base::Le<uint32_t>>(
        request.address + offsetof(wire::sBackChannelRPC, sub_command));
    if (RemoteRequests::IsRemoteRequest(sub_command)) release += remote_.DelayOf(sub_command);
  }
  if (const auto late = late_.find(id); late != late_.end()) {
    release = board_.now() + late->second;
    late_.erase(late);
  }
  return release;
}

Slot BackChannelHost::Answer(const Slot& request) {
  const uint16_t id = memory_.Read<base::Le<uint16_t>>(request.address + kIdOffset);
  // Leaves before anything is written or run: the status stays as the image set it, a remote
  // procedure has no effect, and a pending wrong answer waits for the next record of this id.
  if (drops_.erase(id) != 0) return {};
  memory_.Write(request.address + kStatusOffset, base::Le<uint16_t>(0));
  if (id == wire::CISP_CMD_MCACHE_REQUEST || id == wire::CISP_CMD_MCACHE_UPDATE) {
    AnswerMCache(request.address, id);
  }
  if (id == wire::CISP_CMD_BACK_CHANNEL_RPC) AnswerRemoteProcedure(request.address);
  Slot answer = request;
  // Spoils just the returned slot; the record itself has already been answered correctly. The
  // too-long case goes one past request.argument.
  if (const auto wrong = wrong_.find(id); wrong != wrong_.end()) {
    if (wrong->second == WrongAnswer::kOtherAddress) answer.address += 64;
    if (wrong->second == WrongAnswer::kTooLong) answer.length = request.argument + 1;
    wrong_.erase(wrong);
  }
  return answer;
}

void BackChannelHost::AnswerMCache(uint32_t record, uint16_t id) {
  // An update has the request's first 20 bytes: stream, size asked and size granted.
  auto request = memory_.Read<wire::sMCacheRequest>(record);
  const MCacheGrant grant =
      grants_.contains(request.stream) ? grants_.at(request.stream) : MCacheGrant{};
  uint32_t granted = request.requested;
  // A partial grant never exceeds the request: with 4096 asked, a part of 1024 grants 1024 and a
  // part of 8192 grants 4096.
  if (grant.kind == MCacheGrant::Kind::kPart) granted = std::min(grant.part, granted);
  if (grant.kind == MCacheGrant::Kind::kNothing) granted = 0;
  request.granted = granted;
  // The layouts agree only in their first fields, so an update gets the granted word alone;
  // writing the whole request structure would overwrite what follows in the update.
  if (id == wire::CISP_CMD_MCACHE_UPDATE) {
    memory_.Write(record + offsetof(wire::sMCacheRequest, granted), request.granted);
    return;
  }
  const std::vector<uint32_t> ids =
      grant.ids.empty() ? std::vector<uint32_t>{request.stream} : grant.ids;
  request.data_stream_count = static_cast<uint32_t>(ids.size());
  for (size_t i = 0; i < std::min<size_t>(ids.size(), wire::sMCacheRequest::kMaxDataStreams); ++i) {
    request.data_streams[i] = ids[i];
  }
  memory_.Write(record, request);
}

// The order of the cases matters. A well-formed file request is served first; then the check's
// form of a file or remote sub-command is refused, before the remote branch could run it with a
// buffer of the wrong shape. Any other sub-command gets the configured text and status. Just the
// status field is written back here.
void BackChannelHost::AnswerRemoteProcedure(uint32_t record) {
  auto rpc = memory_.Read<wire::sBackChannelRPC>(record);
  const uint32_t sub_command = rpc.sub_command;
  if (IsFileRequest(rpc)) {
    ServeFile(sub_command, rpc);
    rpc.status = wire::kRPCExeSuccess;
  } else if (IsFileSubCommand(sub_command) ||
             (RemoteRequests::IsRemoteRequest(sub_command) && IsRpcCheck(rpc))) {
    // The image's remote-procedure check on a file or remote-request sub-command that the host
    // named: a request without the buffers of its own, refused without touching its buffer.
    rpc.status = wire::kRPCExeParameter;
  } else if (RemoteRequests::IsRemoteRequest(sub_command)) {
    rpc.status = remote_.Run(sub_command, BuffersOf(rpc));
  } else {
    if (rpc.entry_count > 0) WriteText(rpc.entries[0]);
    rpc.status = remote_status_;
  }
  memory_.Write(record + offsetof(wire::sBackChannelRPC, status), rpc.status);
}

void BackChannelHost::WriteText(const wire::sBackChannelRPCEntry& buffer) {
  // A terminated text, cut to the buffer.
  std::vector<std::byte> text(buffer.size);
  // One byte is kept for the terminator: a buffer of 8 takes 7 characters and a zero. The entire
  // buffer is written, so the space behind a short text becomes zeros, and an empty buffer takes
  // nothing.
  const size_t length = std::min(remote_text_.size(), text.empty() ? 0 : text.size() - 1);
  std::memcpy(text.data(), remote_text_.data(), length);
  memory_.WriteBytes(buffer.address_low, text);
}

// Works on a copy of the information area and writes it back at the end with the result. The
// meaning of word196 and word200 depends on the sub-command: info returns the size in word196, a
// read takes its offset and length from the two, and a write takes its length from word196.
void BackChannelHost::ServeFile(uint32_t sub_command, const wire::sBackChannelRPC& request) {
  const uint32_t area_address = request.entries[0].address_low;
  auto area = memory_.Read<wire::sCIspCmdBackChannelDbgRPCFileInfo>(area_address);
  // The name is bounded by its stored length and by the array, so it needs no terminator.
  const std::string name(area.name, std::min<uint32_t>(area.name_length, sizeof(area.name)));
  const auto file = files_.find(name);
  area.result = kFileDone;
  switch (sub_command) {
    case wire::kRPCFileInfo:
      area.word196 = file != files_.end() ? static_cast<uint32_t>(file->second.size()) : 0;
      if (file == files_.end()) area.result = kNoSuchFile;
      break;
    case wire::kRPCFileRead: {
      if (file == files_.end()) {
        area.result = kNoSuchFile;
        break;
      }
      const std::vector<std::byte>& bytes = file->second;
      // Clamping the offset first keeps the subtraction below from wrapping. In a 10-byte file,
      // offset 8 with 4 asked gives 2 bytes; offset 12 gives none, and the result is still
      // kFileDone.
      const size_t offset = std::min<size_t>(area.word196, bytes.size());
      const size_t length =
          std::min<size_t>({area.word200, bytes.size() - offset, request.entries[1].size});
      memory_.WriteBytes(request.entries[1].address_low, std::span(bytes).subspan(offset, length));
      break;
    }
    case wire::kRPCFileWrite: {
      const size_t length = std::min<uint32_t>(area.word196, request.entries[1].size);
      const std::span<std::byte> data = memory_.Bytes(request.entries[1].address_low, length);
      // Creates the entry if the name is new, so a write is never refused for a missing file. With
      // word200 zero the old content is replaced; otherwise the data goes at the end.
      std::vector<std::byte>& target = files_[name];
      if (area.word200 == 0) target.clear();
      target.insert(target.end(), data.begin(), data.end());
      break;
    }
  }
  if (area.result == kNoSuchFile) ++files_refused_;
  memory_.Write(area_address, area);
}

// The pointers refer into records_ and become invalid once another record is taken, so they should
// not be kept across board time.
std::vector<const BackChannelHost::Record*> BackChannelHost::RecordsOf(uint16_t id) const {
  std::vector<const Record*> found;
  for (const Record& record : records_) {
    if (record.id == id) found.push_back(&record);
  }
  return found;
}

// Reads the logged copies, so later changes to the shared memory do not show. Just the first count
// records of each batch are taken, not its full capacity.
std::vector<wire::sTraceRecord> BackChannelHost::Traces() const {
  std::vector<wire::sTraceRecord> traces;
  for (const Record* record : RecordsOf(wire::CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP)) {
    const auto batch = base::Load<wire::sTraceBatch>(record->bytes);
    if (!batch) continue;
    traces.insert(traces.end(), batch->records, batch->records + batch->count);
  }
  return traces;
}

}  // namespace rig::camera
