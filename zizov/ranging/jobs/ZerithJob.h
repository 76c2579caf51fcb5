// A ranging job: the supervisor's object for one service request of the host. It owns a copy of
// the request, asks the scheduler for chip sessions, starts them at the right chip time, reacts to
// the chip's results, completions and errors, and reports to the host with 146-byte event reports.
//
// Jobs live in the supervisor's static slots and run under the supervisor's lock.
#pragma once

#include <cstdint>

#include "zizov/ranging/supervisor/ZerithScheduler.h"
#include "zizov/ranging/supervisor/ZerithTimeConverter.h"
#include "zizov/wire/zerith_supervisor.h"

namespace zerith {

/// What the supervisor gives its jobs.
class ZerithJobSupport {
 public:
  /// A 146-byte event report of the supervisor, stamped with `time`.
  virtual void sendReport(spu::Bytes payload, base::Micros time) = 0;
  virtual void sendNotification(const spu::wire::zerith_supervisor::Notification& record) = 0;
  /// "RH": chip ticks against always-on µs; "RB": chip ticks against Bluetooth µs.
  virtual AOPZerithTimeConverter& hubConverter() = 0;
  virtual AOPZerithTimeConverter& bluetoothConverter() = 0;
  virtual AOPZerithServiceHandle& handle() = 0;
  /// The chip-sleep vote's job counter.
  virtual void jobCreated() = 0;
  virtual void jobDestroyed() = 0;

 protected:
  ~ZerithJobSupport() = default;
};

class AOPZerithJob : public ZerithTaskOwner {
 public:
  using ServiceRequest = spu::wire::zerith_supervisor::ServiceRequest;
  using RangeResultRecord = spu::wire::zerith_supervisor::RangeResultRecord;
  /// The 128-byte message record: 16 zero bytes, then the chip's message.
  using MessageRecord =
      std::span<const std::byte, spu::wire::zerith_supervisor::kMessageRecordBytes>;

  AOPZerithJob(const ServiceRequest& request, ZerithJobSupport& support,
               AOPZerithScheduler& scheduler);
  virtual ~AOPZerithJob();
  AOPZerithJob(const AOPZerithJob&) = delete;
  AOPZerithJob& operator=(const AOPZerithJob&) = delete;

  uint16_t ticket() const { return request_.ticket; }

  [[nodiscard]] virtual spu::Status stop() = 0;
  [[nodiscard]] virtual spu::Status rangeResult(RangeResultRecord& record) = 0;
  [[nodiscard]] virtual spu::Status sessionEnded(MessageRecord record) = 0;
  /// A session response of the chip; fails when it carries an error.
  [[nodiscard]] virtual spu::Status chipResponse(MessageRecord record);
  [[nodiscard]] virtual spu::Status singleSessionFrameComplete(MessageRecord) { return spu::kOk; }
  [[nodiscard]] virtual spu::Status multiSessionFrameComplete(MessageRecord) { return spu::kOk; }

 protected:
  /// The chip's parts of a response and of a session end, from their message records.
  struct Response {
    uint16_t opcode;
    uint16_t error;
    uint16_t session;
  };
  struct SessionEnd {
    uint16_t session;
    uint16_t code;
  };
  static Response ResponseOf(MessageRecord record);
  static SessionEnd SessionEndOf(MessageRecord record);

  void SendJobStatus(uint8_t status, uint32_t reason);
  /// Event kind 224 with the record, its ticket set to the job's, stamped with its time.
  void ReportRangeResult(RangeResultRecord& record);
  void Notify(uint16_t code, uint16_t detail, uint64_t value1 = 0, uint64_t value2 = 0);
  /// The start-command field of the base MAC address.
  static void SetBaseAddress(ZerithTask& task, uint64_t address);
  /// Frees a task that the job drops for good (invalidating it first).
  void DropTask(ZerithTask& task);

  const ServiceRequest request_;
  ZerithJobSupport& support_;
  AOPZerithScheduler& scheduler_;
};

}  // namespace zerith
