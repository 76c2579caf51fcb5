// "tilvarcontrol": the host's handle on the camera's three links. The first word of what it passes
// on selects the link.
#include <array>

#include "zizov/SPU/camera_link/IspLinkService.h"
#include "zizov/aopfw/services.h"

namespace {

namespace link = spu::camera_link;
using spu::Status;

constexpr const char* kLinks[] = {"tilvar", "ispcontrol", "isphalvex"};

class IspLinkControl final : public SPUService {
 private:
  static SPUServiceDescriptor* Link(uint32_t index) {
    return index < std::size(kLinks) ? SPU_service_find_by_name(kLinks[index]) : nullptr;
  }
  static SPUServiceDescriptor* Halvex() { return Link(std::to_underlying(link::Link::kFaceDepth)); }

  Status getProperty(uint32_t key, Reply& reply, Context context) override {
    if (key == link::property::kLatency) return Latencies(reply);
    if (key == link::property::kLastPayload)
      return SPU_service_get_property(Halvex(), key, reply, context.ForwardedBy(this));
    return SPUService::getProperty(key, reply, context);
  }

  /// Motion, face depth, control, at 0, 12 and 24.
  Status Latencies(Reply& reply) {
    std::array<std::byte, 3 * sizeof(link::Latency)> all{};
    constexpr uint32_t kOrder[] = {0, 2, 1};
    for (size_t slot = 0; slot < std::size(kOrder); ++slot) {
      SPUServiceDescriptor* target = Link(kOrder[slot]);
      if (target == nullptr) continue;
      Reply part(std::span(all).subspan(slot * sizeof(link::Latency), sizeof(link::Latency)));
      SPU_service_get_property(target, link::property::kLatency, part, this);
    }
    return reply.SetBytes(all);
  }

  Status setProperty(uint32_t key, Bytes data, Context context) override {
    switch (key) {
      case link::property::kStreaming:
      case link::property::kRings:
      case link::property::kMotionRate: {
        const std::optional<uint32_t> index = base::Load<uint32_t>(data);
        SPUServiceDescriptor* target = index ? Link(*index) : nullptr;
        if (target == nullptr) return SPU_FAIL(spu::kBadArgument);
        return SPU_service_set_property(target, key, data, context.ForwardedBy(this));
      }
      case link::property::kDisabled:
        return spu::kOk;
      case link::property::kHexDump:
        return SPU_service_set_property(Halvex(), key, data, context.ForwardedBy(this));
      case link::property::kLatency:
        for (uint32_t index = 0; index < std::size(kLinks); ++index) {
          if (SPUServiceDescriptor* target = Link(index))
            SPU_service_set_property(target, key, base::BytesOf(uint32_t{0}), this);
        }
        return spu::kOk;
      default:
        return SPUService::setProperty(key, data, context);
    }
  }

  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override {
    if (opcode != link::command::kPing && opcode != link::command::kPingRecord)
      return SPUService::handleCommand(opcode, in, reply, context);
    if (in.empty()) return SPU_FAIL(spu::kBadArgument);
    SPUServiceDescriptor* target = Link(static_cast<uint32_t>(in[0]));
    if (target == nullptr) return SPU_FAIL(spu::kBadArgument);
    const Bytes passed = opcode == link::command::kPing ? in.subspan(1) : in;
    return SPU_service_command(target, opcode, passed, &reply, context.ForwardedBy(this));
  }
};

}  // namespace

SPUService* aopfw::CreateLinkControlService() { return spu::MakeStatic<IspLinkControl>(); }
