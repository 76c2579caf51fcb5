// "aop-voicetrigger": the sensor hub's listener for the wake phrase. It hands the host's commands
// and properties to its controller, links the controller to the audio service at system-ready
// time, and sends the controller's events on its endpoint as reports that may wake the host.
#include <cstring>

#include "zizov/SPU/service/spu.h"
#include "zizov/aopfw/services.h"
#include "zizov/audio/core/DataClient.h"
#include "zizov/voicetrigger/engine/check_log.h"
#include "zizov/voicetrigger/service/VelmoAOPVoiceTriggerController.h"

namespace voicetrigger {
namespace {

constexpr const char* kAudioServiceName = "aop-audio";
/// Why a trigger woke the host.
constexpr uint32_t kWakeReason = 9;
constexpr uint16_t kProbeScore = 100;

class VelmoAOPVoiceTriggerSPUService final : public SPUService {
 public:
  VelmoAOPVoiceTriggerSPUService() = default;

 private:
  Status init(RunLoop& loop) override;
  Status probe(RunLoop&, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;

  static Status DataCallback(void* refcon, const void* packet, uint32_t size,
                             base::Micros timestamp, uint64_t sample_time);
  static Status _sSendTrigger(void* service, uint16_t type, std::span<const std::byte> payload,
                              uint16_t sequence);

  VelmoAOPVoiceTriggerController mController;
  RunLoop* start_argument_ = nullptr;
  SPUServiceDescriptor* audio_service_ = nullptr;
};

SPUService::Status VelmoAOPVoiceTriggerSPUService::init(RunLoop& loop) {
  SPU_TRY(SPUService::init(loop));
  mController.init();
  return spu::kOk;
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::probe(RunLoop&, uint16_t& score) {
  score = kProbeScore;
  return spu::kOk;
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::start(RunLoop& loop) {
  start_argument_ = &loop;
  return mController.start(_sSendTrigger, this);
}

/// Without the audio service there is nothing to listen to, and the controller stays in 'init'.
void VelmoAOPVoiceTriggerSPUService::systemReady(RunLoop& loop) {
  audio_service_ = SPU_service_find_by_name(kAudioServiceName);
  if (audio_service_ == nullptr) {
    SPU_INFO("failed to find %s service", kAudioServiceName);
    return;
  }
  const audio::AudioClientCallback registration{.callback = DataCallback, .refcon = this};
  (void)SPU_service_set_property(audio_service_, audio::controller_property::kDataCallback,
                                 base::BytesOf(registration));
  std::array<std::byte, sizeof(audio::KestilInfo)> format{};
  spu::Reply reply(format);
  if (SPU_service_get_property(audio_service_, audio::controller_property::kKestilInfoProperty,
                               reply) == spu::kOk &&
      reply.length() == format.size())
    (void)mController.setAudioFormat(format);
  mController.systemReady(&loop);
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::getProperty(uint32_t key, Reply& reply,
                                                               Context context) {
  const Status status = mController.getProperty(key, reply);
  return status == spu::kUnsupported ? SPUService::getProperty(key, reply, context) : status;
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::setProperty(uint32_t key, Bytes data,
                                                               Context context) {
  const Status status = mController.setProperty(key, data);
  return status == spu::kUnsupported ? SPUService::setProperty(key, data, context) : status;
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::handleCommand(uint32_t opcode, Bytes in,
                                                                 Reply& reply, Context context) {
  const Status status = mController.processCommand(opcode, in, reply);
  return status == spu::kUnsupported ? SPUService::handleCommand(opcode, in, reply, context)
                                     : status;
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::DataCallback(void* refcon, const void* packet,
                                                                uint32_t size,
                                                                base::Micros timestamp,
                                                                uint64_t sample_time) {
  if (refcon == nullptr) return spu::kOk;
  auto& service = *static_cast<VelmoAOPVoiceTriggerSPUService*>(refcon);
  return service.mController.enqueueAudio(static_cast<const std::byte*>(packet), size,
                                          static_cast<uint64_t>(timestamp.count()), sample_time);
}

SPUService::Status VelmoAOPVoiceTriggerSPUService::_sSendTrigger(void* context, uint16_t type,
                                                                 std::span<const std::byte> payload,
                                                                 uint16_t sequence) {
  if (context == nullptr)
    SPU_assert_failed_message(__FILE_NAME__, __LINE__,
                              "null service in VelmoAOPVoiceTriggerSPUService::_sSendTrigger()");
  auto& service = *static_cast<VelmoAOPVoiceTriggerSPUService*>(context);
  const SPUReportHeader header =
      SPU_report_header_init(type, payload.size(), spu::ReportClass::kData, sequence);
  const spu::Bytes pieces[] = {base::BytesOf(header), payload};
  (void)SPU_endpoint_send(service.endpoint(), service.descriptor(), pieces, spu::report_flag::kWake,
                          kWakeReason);
  return spu::kOk;
}

}  // namespace

void LogCheck(const char* source, CheckForm form, const char* text, const char* function, int line,
              spu::Status status) {
  const auto code = static_cast<unsigned>(status);
  switch (form) {
    case CheckForm::kNullPointer:
      return SPU_log(spu::kLogError, source, line,
                     "pointer \"%s\" is null, cannot continue, %s(), line %d, status: 0x%x", text,
                     function, line, code);
    case CheckForm::kCondition:
      return SPU_log(spu::kLogError, source, line,
                     "condition \"%s\" failed, %s() line %d, status: 0x%x", text, function, line,
                     code);
    case CheckForm::kExpression:
      return SPU_log(spu::kLogError, source, line,
                     "expression \"%s\" failed, %s(), line %d, status: 0x%x", text, function, line,
                     code);
    case CheckForm::kFailed:
      return SPU_log(spu::kLogError, source, line, "failed, status: 0x%x, %s(), line %d: %s", code,
                     function, line, text);
  }
}

}  // namespace voicetrigger

SPUService* aopfw::CreateVoiceTriggerService() {
  return spu::MakeStatic<voicetrigger::VelmoAOPVoiceTriggerSPUService>();
}
