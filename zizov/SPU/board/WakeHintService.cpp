// "wakehint": the events by which the hub tells the host why it woke it.
#include <array>

#include "zizov/SPU/app/AnalyticsExtension.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"

namespace {

/// One 8-bit input field on the vendor page.
constexpr std::array<uint8_t, 20> kReportDescriptor = {0x06, 0x00, 0xFF, 0x0A, 0xFF, 0x00, 0xA1,
                                                       0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
                                                       0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};

class WakeHintService final : public SPUService {
 public:
  WakeHintService() { addExtension(analytics_); }

 private:
  Status getNamedProperty(std::string_view name, Reply& reply, SPUClient* client) override {
    if (name == "AOPSupportsTallyset") return reply.Set(uint32_t{1});
    return SPUService::getNamedProperty(name, reply, client);
  }
  Status getReportDescriptor(Reply& reply) override {
    return reply.SetBytes(std::as_bytes(std::span(kReportDescriptor)));
  }

  AnalyticsExtension analytics_;
};

}  // namespace

SPUService* aopfw::CreateWakeHintService() { return spu::MakeStatic<WakeHintService>(); }
