// The IMX514's secure boot: from the host's upload on a provisioned sensor, from the built-in
// clock and certificate sections on one that is not.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// BootSequence decides, with bootLock held, whether anything has to be sent; BootSectionsSend
// sends the sections and, on a provisioned sensor, polls the progress word until it reports
// completion. Both return 1 for success and 0 for failure, the reverse of the port calls, where 0
// is success. A finished BootSequence also clears streaming, and a failed one dumps the status
// registers.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514";

namespace boot = imx414::boot;
using secure_boot::Section;

constexpr uint32_t kBootStartEvent = 432;  ///< GOSSEL_BOOTSEQ_START
constexpr uint32_t kBootDoneEvent = 433;   ///< GOSSEL_BOOTSEQ_DONE
constexpr unsigned kProgressBytes = 8;
constexpr uint64_t kSectionNs = 500'000;  ///< Wait after a section: 0.5 ms ...
constexpr uint64_t kPairNs = 10'000;      ///< ... plus 10 µs a pair.
constexpr int kCompletionPolls = 101;
constexpr uint32_t kSkipKeys = 2;  ///< BootSequence flag: leave the sensor's keys unread.
constexpr uint64_t kTimeCodePerMicrosecond = 6;

}  // namespace

uint32_t CImageSensorIMX514::BootSequence(uint32_t flags) {
  const uint64_t start = IspTimeCodeGet();
  if (busController->IsDummy()) return 1;
  uint32_t result = 0;
  {
    imx4x4::BootLock lock(bootLock);
    if (!boot.Uploaded() && boot.Provisioned()) {
      VRN_ERROR("IMX514: no boot sequence available! %016llx\n",
                static_cast<unsigned long long>(StateRead(kProgressBytes)));
    } else {
      TraceBoot(kBootStartEvent);
      // A sensor whose progress word already reads complete counts as booted, so a repeated call
      // sends nothing.
      result = imx4x4::BootComplete(StateRead(kProgressBytes), boot.Provisioned())
                   ? 1
                   : BootSectionsSend(flags);
    }
    TraceBoot(kBootDoneEvent);
  }
  const uint64_t state = StateRead(kProgressBytes);
  // Each time is divided down before the subtraction: 6,000 ticks give 1,000 µs.
  const uint64_t startUs = start / kTimeCodePerMicrosecond;
  CLogger::Print(
      "IMX514 bootseq syscfg %016llx %llu ~ %llu\n", static_cast<unsigned long long>(state),
      static_cast<unsigned long long>(startUs),
      static_cast<unsigned long long>(IspTimeCodeGet() / kTimeCodePerMicrosecond - startUs));
  streaming = 0;
  if (result == 0) StatusRegistersDump();
  return result;
}

uint32_t CImageSensorIMX514::BootSectionsSend(uint32_t flags) {
  SecureLinkTablesSet514();
  for (Section section : {secure_boot::kClock, secure_boot::kCertificate, secure_boot::kPatch,
                          secure_boot::kVtPatch}) {
    const sSensorBootSection& pairs = boot.Sections()[section];
    if (pairs.count == 0) continue;
    sendSensorConfig(pairs.count, pairs.pairs);
    // The wait grows with the section: 1,455 pairs take 500,000 + 14,550,000 ns, about 15 ms.
    WaitNs(kSectionNs + pairs.count * kPairNs);
    if (section == secure_boot::kClock) ISP_delay(0, 2);
  }
  // Completion is not polled here, so the 1 means only that the sections were sent.
  if (!boot.Provisioned()) {
    ISP_delay(0, 20);
    return 1;
  }
  uint32_t result = 0;
  uint64_t state = 0;
  // The delay comes before each read, and the loop ends at the first complete state or after 101
  // reads.
  for (int poll = 0; poll < kCompletionPolls && result == 0; ++poll) {
    ISP_delay(0, 10);
    state = StateRead(kProgressBytes);
    if (imx4x4::BootComplete(state, true)) result = 1;
  }
  if (result == 0) VRN_ERROR("IMX514 timeout! %016llx\n", static_cast<unsigned long long>(state));
  // The second key is read only if the first read succeeded, and the keys are marked as read only
  // when both did.
  if ((flags & kSkipKeys) == 0) {
    const bool first = port.Read(boot::kFirstKey, boot.SensorKey(0), boot::kKeyBytes) == 0;
    const bool second =
        first && port.Read(boot::kSecondKey, boot.SensorKey(1), boot::kKeyBytes) == 0;
    if (second) boot.KeysReadSet(true);
  }
  return result;
}
