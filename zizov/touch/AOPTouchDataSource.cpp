#include "zizov/touch/AOPTouchDataSource.h"

#include "zizov/SPU/service/log.h"
#include "zizov/touch/AOPTouchService.h"
#include "zizov/wire/proximity_reports.h"

namespace touch {
namespace {

constexpr uint8_t kMostOrientation = 2;
constexpr uint8_t kFaceUp = 5;  ///< The motion service's gross orientation that gives class 1.

}  // namespace

void AOPTouchDataSource::start(AOPTouchService& service, RunLoop& loop) {
  service_ = &service;
  init<&AOPTouchDataSource::Run>(this);
  attach(loop);
  enable();
  bool held = false;
  {
    const kernel::LockGuard guard(lock_);
    held = held_;
  }
  if (held) Run();
}

void AOPTouchDataSource::Update(uint8_t value) {
  {
    const kernel::LockGuard guard(lock_);
    if (held_ && value == value_) return;
    held_ = true;
    value_ = value;
  }
  signal();
}

void AOPTouchDataSource::Resend() {
  bool held = false;
  {
    const kernel::LockGuard guard(lock_);
    held = held_;
  }
  if (held) signal();
}

void AOPTouchDataSource::Run() {
  uint8_t value = 0;
  {
    const kernel::LockGuard guard(lock_);
    value = value_;
  }
  if (service_ != nullptr) sendValue(value);
}

// Proximity.

void ProximityDataSource::systemReady() {
  peer_ = SPU_service_find_by_name("prox");
  const Status status = SPU_service_register_data_callback(peer_, &OnReport, this, this);
  SPU_ASSERT_VALUE(status == spu::kOk, status);
}

void ProximityDataSource::OnReport(void* self, SPUServiceDescriptor*, const spu::Report& report) {
  // Only the state word is read, so a report cut short after it still counts.
  constexpr size_t kStateAt = offsetof(spu::proximity::StateReport, state);
  const spu::Bytes payload = report.payload;
  if (payload.size() < kStateAt + sizeof(uint16_t) ||
      payload[0] != std::byte{spu::proximity::event::kState})
    return;
  const uint16_t state = *base::Load<base::Le<uint16_t>>(payload, kStateAt);
  static_cast<ProximityDataSource*>(self)->Update(state & 1);
}

void ProximityDataSource::sendValue(uint8_t value) { service_->SendProximity(value != 0); }

// Orientation.

void OrientationDataSource::systemReady() { peer_ = SPU_service_find_by_name("tza"); }

/// {gross orientation, face, vertical}.
spu::Status OrientationDataSource::notification(spu::Bytes data) {
  if (data.size() != 3) return spu::kUnsupported;
  const auto gross = std::to_integer<uint8_t>(data[0]);
  const auto vertical = std::to_integer<uint8_t>(data[2]);
  uint8_t orientation = 2;
  if (gross != 0 && vertical == 2) orientation = gross == kFaceUp ? 1 : 0;
  Update(orientation);
  return spu::kOk;
}

spu::Status OrientationDataSource::property(uint64_t first, uint64_t second) {
  if (first != 0) return spu::kUnsupported;
  if (second <= kMostOrientation) Update(static_cast<uint8_t>(second));
  return spu::kOk;
}

void OrientationDataSource::sendValue(uint8_t value) { service_->SendOrientation(value); }

}  // namespace touch
