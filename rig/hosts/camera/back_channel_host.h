// The host's side of the camera's back channel on "IO_T2H": the judge of what the image sends.
// Every record is kept with the board time of its arrival. A record with an unknown id or the
// wrong length, a trace batch with a count outside 1-64, or a remote procedure whose buffers lie
// outside host memory fails the run. The host answers notifications with status 0, grants
// memory-cache requests as it is told, serves file requests from an in-memory file table and
// runs the focus filters' remote requests through RemoteRequests, and answers any other remote
// procedure with a text. It answers at once unless a face says otherwise: later, never, or
// wrongly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/wire/back_channel.h"
#include "rig/board/board.h"
#include "rig/hosts/camera/remote_requests.h"
#include "rig/hosts/vrn/host_channel.h"
#include "rig/hosts/vrn/host_memory.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig::camera {

class BackChannelHost {
 public:
  struct Record {
    uint16_t id;
    std::vector<std::byte> bytes;
    Time arrival;  ///< When the host took it from the ring.
  };

  /// How a memory-cache request or update is answered.
  struct MCacheGrant {
    enum class Kind { kAll, kPart, kNothing };
    Kind kind = Kind::kAll;
    uint32_t part = 0;          ///< Bytes granted with kPart, if fewer than asked.
    std::vector<uint32_t> ids;  ///< The data streams answered; empty: the stream's own number.
  };

  /// How an answer is spoiled.
  enum class WrongAnswer {
    kOtherAddress,  ///< Names a record 64 bytes further on.
    kTooLong,       ///< A length above the largest reply that the image allowed.
  };

  /// Serves "IO_T2H" of `host` from the moment the image opens its channels.
  explicit BackChannelHost(VrnHost& host);
  /// Serves what is handed to Serve; `repoll` makes the channel offer a held request again.
  BackChannelHost(Board& board, HostMemory& memory, std::function<void()> repoll);

  /// The channel's server: an answer, or none yet while the answer is held.
  std::optional<Slot> Serve(const Slot& request);

  // Faces for scenarios. Each one-shot face applies to the next record of `id`.
  /// Every answer comes `delay` after its record arrived.
  void Delay(Duration delay) { delay_ = delay; }
  /// The next record of `id` gets no answer: its slot comes back naming no record.
  void DropNext(uint16_t id) { drops_[id] = true; }
  /// The next record of `id` is answered `after` its arrival; the records behind it wait.
  void AnswerLate(uint16_t id, Duration after) { late_[id] = after; }
  void AnswerWrong(uint16_t id, WrongAnswer how) { wrong_[id] = how; }
  void GrantMCache(uint32_t stream, MCacheGrant grant) { grants_[stream] = std::move(grant); }
  /// What a remote procedure other than a file request gets: a text in its first buffer and a
  /// status of 0 to 6.
  void RemoteAnswer(std::string text, uint32_t status);
  /// The executors of the pixel-engine and blur-metric requests, with their faces.
  RemoteRequests& remote() { return remote_; }

  std::map<std::string, std::vector<std::byte>>& files() { return files_; }
  /// How many file requests named a file that the table does not hold.
  size_t files_refused() const { return files_refused_; }
  const std::vector<Record>& records() const { return records_; }
  std::vector<const Record*> RecordsOf(uint16_t id) const;
  /// The trace records of every batch, in arrival order.
  std::vector<q6isp::wire::sTraceRecord> Traces() const;

 private:
  struct Held {
    Slot request;
    Time release;
  };

  void Judge(const Slot& request, uint16_t id);
  void JudgeBatch(const Slot& request);
  void JudgeRemoteProcedure(const Slot& request);
  Time ReleaseOf(uint16_t id, const Slot& request);
  std::vector<RemoteRequests::Buffer> BuffersOf(const q6isp::wire::sBackChannelRPC& rpc);
  Slot Answer(const Slot& request);
  void AnswerMCache(uint32_t record, uint16_t id);
  void AnswerRemoteProcedure(uint32_t record);
  void WriteText(const q6isp::wire::sBackChannelRPCEntry& buffer);
  static bool IsFileSubCommand(uint32_t sub_command);
  /// Whether `rpc` is a file request as the back channel builds one: its information area, then
  /// the data buffer for a read or a write.
  static bool IsFileRequest(const q6isp::wire::sBackChannelRPC& rpc);
  /// Whether `rpc` has the one buffer of the image's remote-procedure check, whose sub-command the
  /// host named.
  static bool IsRpcCheck(const q6isp::wire::sBackChannelRPC& rpc);
  void ServeFile(uint32_t sub_command, const q6isp::wire::sBackChannelRPC& request);

  Board& board_;
  HostMemory& memory_;
  std::function<void()> repoll_;
  std::optional<Held> held_;
  Duration delay_{};
  std::map<uint16_t, bool> drops_;
  std::map<uint16_t, Duration> late_;
  std::map<uint16_t, WrongAnswer> wrong_;
  std::map<uint32_t, MCacheGrant> grants_;
  std::string remote_text_ = "back channel host";
  uint32_t remote_status_ = 0;
  RemoteRequests remote_;
  std::map<std::string, std::vector<std::byte>> files_;
  size_t files_refused_ = 0;
  std::vector<Record> records_;
};

}  // namespace rig::camera
