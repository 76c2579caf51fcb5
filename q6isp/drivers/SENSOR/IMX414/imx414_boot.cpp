// The IMX414's secure boot: the host's upload and keys, the boot itself, the state word and the
// status dump.
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414";

namespace boot = imx414::boot;
using secure_boot::Section;

constexpr uint32_t kBootStartEvent = 432;  ///< GOSSEL_BOOTSEQ_START
constexpr uint32_t kBootDoneEvent = 433;   ///< GOSSEL_BOOTSEQ_DONE
constexpr uint64_t kPairNs = 25'000;
constexpr int kCompletionPolls = 101;
constexpr uint32_t kSkipKeys = 2;  ///< BootSequence flag: leave the sensor's keys unread.
constexpr uint32_t kTimeCodePerMicrosecond = 6;

}  // namespace

uint32_t CImageSensorIMX414::SecureBootSeqSet(void* sequence, unsigned int bytes) {
  if (boot.Uploaded()) {
    VRN_ERROR("boot sequence already uploaded.\n");
    return 1;
  }
  if (!boot.Provisioned()) VRN_WARNING("attempt to secure boot a non-provisioned sensor!\n");
  switch (boot.SequenceSet(sequence, bytes)) {
    case imx4x4::SecureBoot::Upload::kTaken:
      return 0;
    case imx4x4::SecureBoot::Upload::kAlreadyUploaded:
      VRN_ERROR("boot sequence already uploaded.\n");
      return 1;
    case imx4x4::SecureBoot::Upload::kMalformed:
      break;
  }
  VRN_ERROR("boot sequence does not fit its size (%u bytes).\n", bytes);
  return 1;
}

uint32_t CImageSensorIMX414::PublicKeySet(unsigned char* key, unsigned int length,
                                          unsigned long long value, unsigned char*, unsigned int) {
  boot.PublicKeySet(key, length, value);
  return 0;
}

uint32_t CImageSensorIMX414::PublicKeyGet(unsigned char* keys, unsigned int length,
                                          unsigned char* extra, unsigned int extraLength) {
  if (extra != nullptr) std::memset(extra, 0, extraLength);
  const uint32_t copied = boot.PublicKeyGet(keys, length);
  if (copied == 0) {
    VRN_ERROR("PublicKeyGet: Not Available. %d %d %d\n", length, boot.Provisioned(),
              boot.KeysRead());
  }
  return copied;
}

uint64_t CImageSensorIMX414::GetSensorState() { return StateRead(4); }

uint64_t CImageSensorIMX414::StateRead(unsigned progressBytes) {
  uint8_t state[12] = {};
  uint8_t progress[8] = {};
  (void)port.Read(boot::kState, state, sizeof(state));
  (void)port.Read(boot::kProgress, progress, progressBytes);
  return imx4x4::StateWord(state, progress, progressBytes);
}

void CImageSensorIMX414::TraceBoot(uint32_t event) const {
  if (CTimeProfiler::instance != nullptr) {
    const char* label = GetString_eKTraceEventLog(event);
    CTimeProfiler::instance->Profiling(label != nullptr ? label : "UNKNOWN_EVENT");
  }
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, event, static_cast<uint32_t>(KS_inqtask()), 0, 0);
  }
}

uint32_t CImageSensorIMX414::BootSequence(uint32_t flags) {
  const uint64_t start = IspTimeCodeGet();
  if (busController->IsDummy()) return 1;
  uint32_t result = 0;
  {
    imx4x4::BootLock lock(bootLock);
    if (!boot.Uploaded()) {
      const uint64_t state = GetSensorState();
      if (boot.Provisioned()) {
        VRN_ERROR("IMX414: no boot sequence available! %016llx\n",
                  static_cast<unsigned long long>(state));
      } else if (boot::kAlreadyBooted.in(state)) {
        CLogger::Print("IMX414 %s: sensor already boot up.  %016llx\n", "BootSequence",
                       static_cast<unsigned long long>(state));
        result = 1;
      } else {
        CLogger::Print("IMX414 Reset %016llx\n", static_cast<unsigned long long>(state));
        (void)Reset();
        result = 1;
      }
    } else {
      TraceBoot(kBootStartEvent);
      if (imx4x4::BootComplete(GetSensorState(), boot.Provisioned())) {
        result = 1;
      } else {
        SecureLinkTablesSet();
        for (Section section : {secure_boot::kClock, secure_boot::kCertificate, secure_boot::kPatch,
                                secure_boot::kVtPatch}) {
          const sSensorBootSection& pairs = boot.Sections()[section];
          if (pairs.count == 0) continue;
          sendSensorConfig(pairs.count, pairs.pairs);
          WaitNs(pairs.count * kPairNs);
          if (section == secure_boot::kClock) ISP_delay(0, 20);
        }
        if (boot.Provisioned()) {
          uint64_t state = 0;
          for (int poll = 0; poll < kCompletionPolls && result == 0; ++poll) {
            ISP_delay(0, 10);
            state = GetSensorState();
            if (imx4x4::BootComplete(state, true)) result = 1;
          }
          if (result == 0) {
            VRN_ERROR("IMX414 timeout! %016llx\n", static_cast<unsigned long long>(state));
          }
          if ((flags & kSkipKeys) == 0) {
            const bool first = port.Read(boot::kFirstKey, boot.SensorKey(0), boot::kKeyBytes) == 0;
            const bool second =
                first && port.Read(boot::kSecondKey, boot.SensorKey(1), boot::kKeyBytes) == 0;
            if (second) boot.KeysReadSet(true);
          }
        } else {
          result = 1;
        }
      }
    }
    TraceBoot(kBootDoneEvent);
  }
  const uint64_t state = GetSensorState();
  CLogger::Print(
      "IMX414 bootseq syscfg %016llx tm %llu\n", static_cast<unsigned long long>(state),
      static_cast<unsigned long long>((IspTimeCodeGet() - start) / kTimeCodePerMicrosecond));
  streaming = 0;
  if (result == 0) StatusRegistersDump();
  return result;
}

void CImageSensorIMX414::StatusRegistersDump() {
  const int level = DbgLevelSet(255);
  (void)GetSensorState();
  (void)DbgLevelSet(level);
  uint8_t buffer[128] = {};
  (void)port.Read(boot::kState, buffer, 61);
  CLogger::Print("\nstatus dump:\n");
  auto lines = [](const uint8_t* bytes, uint16_t address, int count) {
    for (int line = 0; line < count; ++line) {
      const uint8_t* b = bytes + 8 * line;
      CLogger::Print("%04x : %02x %02x %02x %02x %02x %02x %02x %02x\n", address + 8 * line, b[0],
                     b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
      if (line % 4 == 3) ISP_delay(0, 5);
    }
  };
  lines(buffer, boot::kState, 8);
  std::memset(buffer, 0, sizeof(buffer));
  (void)port.Read(boot::kSecondKey, buffer + 64, 64);
  (void)port.Read(boot::kFirstKey, buffer, 64);
  lines(buffer, boot::kFirstKey, 16);
}
