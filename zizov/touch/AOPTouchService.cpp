#include "zizov/touch/AOPTouchService.h"

#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/touch.h"

namespace touch {
namespace {

namespace property = spu::touch::property;
namespace report = spu::touch::report;

constexpr uint32_t kTouchFlags = 0x00180002;
constexpr uint32_t kAnalyticsCommand = 5, kTapRegionKey = 56;
constexpr uint64_t kSentId = 0x74747730, kReceivedId = 0x74747731;  // 'ttw0', 'ttw1'

// Two digitizer collections (0x90, 0x92) of a state and X and Y, the vendor status (0x93) and the
// orientation (0xD0) on the sensor page.
#define TOUCH_POINT(usage, id)                                                                   \
  0x09, usage, 0xA1, 0x00, 0x85, id, 0x09, 0x42, 0x15, 0x00, 0x25, 0x01, 0x75, 0x08, 0x95, 0x01, \
      0x81, 0x06, 0x05, 0x01, 0x09, 0x30, 0x15, 0x00, 0x27, 0x00, 0x80, 0x00, 0x00, 0x35, 0x00,  \
      0x47, 0x00, 0x80, 0x00, 0x00, 0x65, 0x00, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0x09, 0x31,  \
      0x15, 0x00, 0x27, 0x00, 0x80, 0x00, 0x00, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02, 0xC0
constexpr uint8_t kDescriptor[] = {0x05,
                                   0x0D,
                                   0x09,
                                   0x01,
                                   0xA1,
                                   0x01,
                                   TOUCH_POINT(0x35, 0x90),
                                   0x05,
                                   0x0D,
                                   TOUCH_POINT(0x02, 0x92),
                                   0x06,
                                   0x60,
                                   0xFF,
                                   0x09,
                                   0x03,
                                   0xA1,
                                   0x00,
                                   0x85,
                                   0x93,
                                   0x09,
                                   0x01,
                                   0x15,
                                   0x00,
                                   0x25,
                                   0x01,
                                   0x75,
                                   0x08,
                                   0x95,
                                   0x01,
                                   0x81,
                                   0x06,
                                   0xC0,
                                   0x05,
                                   0x20,
                                   0x09,
                                   0x01,
                                   0xA1,
                                   0x00,
                                   0x85,
                                   0xD0,
                                   0x09,
                                   0x01,
                                   0x15,
                                   0x00,
                                   0x26,
                                   0xFF,
                                   0x00,
                                   0x75,
                                   0x08,
                                   0x95,
                                   0x01,
                                   0x82,
                                   0x22,
                                   0x01,
                                   0xC0,
                                   0xC0};
#undef TOUCH_POINT
static_assert(sizeof(kDescriptor) == 174);

/// Bounds in 1/65,536 of the plane; 0 and 65,536 stand for no bound.
struct Region {
  uint32_t y_from, y_below, x_from, x_below;
};
constexpr uint32_t kNone = 65'536;
constexpr Region kRegions[] = {
    {0, 4369, 0, 9362},          {0, 4369, 9362, 23406},      {0, 4369, 23406, kNone},
    {4369, 28399, 0, 4681},      {4369, 28399, 4681, 9362},   {4369, 28399, 9362, 23406},
    {4369, 28399, 23406, 28087}, {4369, 28399, 28087, kNone}, {28399, kNone, 0, 9362},
    {28399, 30583, 9362, 23406}, {30583, kNone, 9362, 23406}, {28399, kNone, 23406, kNone}};

int RegionOf(uint16_t x, uint16_t y) {
  for (size_t i = 0; i < std::size(kRegions); ++i) {
    const Region& r = kRegions[i];
    if (y >= r.y_from && y < r.y_below && x >= r.x_from && x < r.x_below)
      return static_cast<int>(i);
  }
  return -1;
}

/// The controller's second coordinate counts the other way.
uint16_t Flip(uint16_t y) { return static_cast<uint16_t>(0x8000 - y); }

}  // namespace

AOPTouchService::AOPTouchService() = default;

LinkCallbacks AOPTouchService::Callbacks() {
  return {
      .context = this,
      .resend =
          [](void* self) {
            auto& service = *static_cast<AOPTouchService*>(self);
            for (AOPTouchDataSource* source : service.sources_) source->Resend();
            service.Count(service.received_, kResends);
          },
      .status_event =
          [](void* self) {
            auto& service = *static_cast<AOPTouchService*>(self);
            service.SendStatusEvent();
          },
      .tap = [](void* self, uint16_t x,
                uint16_t y) { static_cast<AOPTouchService*>(self)->OnTap(x, y); },
      .second_touch = [](void* self, uint16_t x,
                         uint16_t y) { static_cast<AOPTouchService*>(self)->OnSecondTouch(x, y); },
      .spare_four =
          [](void* self) {
            auto& service = *static_cast<AOPTouchService*>(self);
            service.Count(service.received_, kSpareFour);
          },
      .spare_five =
          [](void* self) {
            auto& service = *static_cast<AOPTouchService*>(self);
            service.Count(service.received_, kSpareFive);
          },
      .controller_state =
          [](void* self, uint8_t bit) {
            auto& service = *static_cast<AOPTouchService*>(self);
            for (AOPTouchDataSource* source : service.sources_) {
              if (source->spare(bit) != spu::kUnsupported) break;
            }
            service.Count(service.received_, kControllerStates);
          }};
}

spu::Status AOPTouchService::AddCounters() {
  if (counters_added_) return spu::kOk;
  const auto sent = [](void* argument, uint32_t index) -> uint64_t {
    auto* self = static_cast<AOPTouchService*>(argument);
    const kernel::LockGuard guard(self->counter_lock_);
    return index < kCounters ? self->sent_[index] : 0;
  };
  const auto received = [](void* argument, uint32_t index) -> uint64_t {
    auto* self = static_cast<AOPTouchService*>(argument);
    const kernel::LockGuard guard(self->counter_lock_);
    return index < kCounters ? self->received_[index] : 0;
  };
  const MRL_status a = MRL_ioreport_add_array_channel({.id = kSentId,
                                                       .group = "AOPTouchService",
                                                       .subgroup = "Sent Message",
                                                       .value_count = kCounters},
                                                      sent, this);
  const MRL_status b = MRL_ioreport_add_array_channel({.id = kReceivedId,
                                                       .group = "AOPTouchService",
                                                       .subgroup = "Received Message",
                                                       .value_count = kCounters},
                                                      received, this);
  // Without the host's buffer yet, the channels are added at system-ready.
  if (a == MRL_ST_NOT_READY || b == MRL_ST_NOT_READY) return spu::kOk;
  if (a != MRL_ST_OK || b != MRL_ST_OK) return spu::kError;
  counters_added_ = true;
  return spu::kOk;
}

spu::Status AOPTouchService::init(RunLoop& loop) {
  SPU_TRY(SPUService::init(loop));
  SPU_TRY(AddCounters());
  if (!link_.start(loop, Callbacks())) return spu::kError;
  for (AOPTouchDataSource* source : sources_) source->start(*this, loop);
  return spu::kOk;
}

void AOPTouchService::systemReady(RunLoop&) {
  (void)AddCounters();
  for (AOPTouchDataSource* source : sources_) source->systemReady();
}

spu::Status AOPTouchService::getReportDescriptor(Reply& reply) {
  if (reply.capacity() < sizeof(kDescriptor)) return spu::kOverrun;
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

spu::Status AOPTouchService::setProperty(uint32_t key, Bytes data, Context context) {
  switch (key) {
    case property::kSecondTouch:
      if (data.size() != 1) return spu::kBadArgument;
      second_touch_ = data[0] != std::byte{0};
      return spu::kOk;
    case property::kOrientation: {
      const std::optional<std::array<uint64_t, 2>> values =
          spu::LoadExactly<std::array<uint64_t, 2>>(data);
      if (!values) return spu::kBadArgument;
      Status status = spu::kUnsupported;
      for (AOPTouchDataSource* source : sources_) {
        status = source->property((*values)[0], (*values)[1]);
        if (status != spu::kUnsupported) break;
      }
      return status;
    }
    case property::kStatusEvent:
      SendStatusEvent();
      return spu::kOk;
    case property::kAutomaticSend:
      if (data.size() != 1) return spu::kBadArgument;
      automatic_ = data[0] != std::byte{0};
      link_.setAutomaticSend(automatic_);
      return spu::kOk;
    default:
      return SPUService::setProperty(key, data, context);
  }
}

spu::Status AOPTouchService::notify(uint32_t, Bytes data, Context, spu::ReplyCallback) {
  for (AOPTouchDataSource* source : sources_) {
    const Status status = source->notification(data);
    if (status != spu::kUnsupported) return status;
  }
  return spu::kUnsupported;
}

void AOPTouchService::Count(std::array<uint64_t, kCounters>& group, size_t index) {
  const kernel::LockGuard guard(counter_lock_);
  ++group[index];
}

void AOPTouchService::SendProximity(bool near) {
  link_.setProximityBit(near);
  Count(sent_, kSentProximity);
}

void AOPTouchService::SendOrientation(uint8_t orientation) {
  const uint8_t payload[] = {report::kOrientation, orientation};
  SPU_service_dispatch_event(descriptor(), 0, SPU_get_current_timestamp(),
                             std::as_bytes(std::span(payload)));
  link_.setOrientationClass(orientation);
  Count(sent_, kSentOrientation);
}

void AOPTouchService::SendStatusEvent() {
  const uint8_t payload[] = {report::kStatus, 1};
  SPU_service_dispatch_event(descriptor(), kTouchFlags, SPU_get_current_timestamp(),
                             std::as_bytes(std::span(payload)));
  Count(received_, kStatusEvents);
}

void AOPTouchService::SendTouch(uint8_t id, uint16_t x, uint16_t y) {
  for (const uint8_t state : {uint8_t{1}, uint8_t{0}}) {
    const uint8_t payload[] = {id,
                               state,
                               static_cast<uint8_t>(x),
                               static_cast<uint8_t>(x >> 8),
                               static_cast<uint8_t>(y),
                               static_cast<uint8_t>(y >> 8)};
    SPU_service_dispatch_event(descriptor(), kTouchFlags, SPU_get_current_timestamp(),
                               std::as_bytes(std::span(payload)));
  }
}

void AOPTouchService::OnTap(uint16_t x, uint16_t first_y) {
  const uint16_t y = Flip(first_y);
  if (const int region = RegionOf(x, y); region >= 0) {
    const struct {
      uint32_t key;
      int32_t value;
    } sample{kTapRegionKey, region * 65'536};
    (void)SPU_service_command(descriptor(), kAnalyticsCommand, base::BytesOf(sample));
  }
  SendTouch(report::kTap, x, y);
  Count(received_, kTaps);
}

void AOPTouchService::OnSecondTouch(uint16_t x, uint16_t y) {
  if (second_touch_) SendTouch(report::kSecondTouch, x, Flip(y));
  Count(received_, kSecondTouches);
}

}  // namespace touch

SPUService* aopfw::CreateTouchWakeService() { return spu::MakeStatic<touch::AOPTouchService>(); }
