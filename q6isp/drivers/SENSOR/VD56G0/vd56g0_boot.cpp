// The VD56G0's secure boot: the host's upload, the boot sequence with its state checks, the
// public-key exchange, the key-derivation input and the secure streaming start.
//
// No key, key-derivation input or nonce is ever printed.
#include <algorithm>
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/SecureBoot/authentication_settings.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0";

namespace reg = vd56g0::reg;
namespace command = vd56g0::command;
using secure_boot::kPairWords;

constexpr uint32_t kBootEvent = 0x167;      ///< KTRACE_EVENT_IC_Dobrelboot
constexpr uint32_t kBootDoneEvent = 0x168;  ///< KTRACE_EVENT_IC_DobrelBootDone
constexpr uint64_t kBufferSlack = 64;       ///< Room for the three closing commands.

/// Appends (0x0100, done) unless the section already ends with a boot command.
uint32_t Close(unsigned short* pairs, uint32_t count, uint8_t done, bool emptyStaysEmpty) {
  if (count == 0 && emptyStaysEmpty) return 0;
  if (count > 0 && secure_boot::PairRegister(pairs, count - 1) == reg::kBootCommand) return count;
  pairs[kPairWords * count] = reg::kBootCommand;
  pairs[kPairWords * count + 1] = done;
  return count + 1;
}

}  // namespace

CImageSensorVD56G0::BootLock::BootLock(intptr_t lock) : lock_(lock) {
  if (lock_ != 0) (void)KS_lockw(static_cast<RESOURCE>(lock_));
}

CImageSensorVD56G0::BootLock::~BootLock() {
  if (lock_ != 0) (void)KS_unlock(static_cast<RESOURCE>(lock_));
}

void CImageSensorVD56G0::TracePost(uint32_t event) const {
  if (CTimeProfiler::instance != nullptr) {
    const char* label = GetString_eKTraceEventLog(event);
    CTimeProfiler::instance->Profiling(label != nullptr ? label : "UNKNOWN_EVENT");
  }
  if (CRPCClient::instance != nullptr) {
    CRPCClient::instance->TracePost2Host(8, 8, event, static_cast<uint32_t>(KS_inqtask()), 0, 0);
  }
}

uint32_t CImageSensorVD56G0::SecureBootSeqSet(void* sequence, unsigned int bytes) {
  if (upload != nullptr) {
    VRN_ERROR("boot sequence already uploaded.\n");
    return 1;
  }
  // An upload whose lengths run past its size is refused before anything is kept.
  const std::optional<secure_boot::UploadLayout> layout = secure_boot::ParseUpload(sequence, bytes);
  if (!layout) {
    VRN_ERROR("boot sequence does not fit its size (%u bytes).\n", bytes);
    return 1;
  }
  const uint64_t bufferBytes = uint64_t{bytes} * 4 / 3 + kBufferSlack;
  upload = std::make_unique<unsigned short[]>(bufferBytes / sizeof(unsigned short));
  BootSeqLoad();
  unsigned short* cursor = upload.get();
  uint32_t count = Close(cursor, secure_boot::ExpandRecords(layout->certificate, cursor),
                         command::kCertificateDone, false);
  sections.Set(secure_boot::kCertificate, cursor, static_cast<uint16_t>(count));
  cursor += kPairWords * count;
  count =
      Close(cursor, secure_boot::ExpandRecords(layout->patch, cursor), command::kPatchDone, false);
  sections.Set(secure_boot::kPatch, cursor, static_cast<uint16_t>(count));
  cursor += kPairWords * count;
  count = Close(cursor, secure_boot::ExpandRecords(layout->vtPatch, cursor),
                command::kSecondPatchDone, true);
  sections.Set(secure_boot::kVtPatch, cursor, static_cast<uint16_t>(count));
  uploadPairs = sections.Total();
  return 0;
}

uint32_t CImageSensorVD56G0::PublicKeySet(unsigned char* key, unsigned int length,
                                          unsigned long long nonce_, unsigned char* kdf,
                                          unsigned int kdfLength_) {
  if (key != nullptr && length == vd56g0::kKeyBytes) {
    std::memcpy(hostKey, key, sizeof(hostKey));
    hostKeySet = 1;
  }
  if (nonce_ != 0) nonce = nonce_;
  if (kdf != nullptr && kdfLength_ != 0) {
    // The template holds 32 values: a longer input is refused and the old one kept.
    if (kdfLength_ > vd56g0::kKdfBytes) {
      VRN_ERROR("key-derivation input too long (%u bytes).\n", kdfLength_);
      return 1;
    }
    std::memset(kdfInput, 0, sizeof(kdfInput));
    std::memcpy(kdfInput, kdf, kdfLength_);
    kdfLength = kdfLength_;
  }
  return 0;
}

uint32_t CImageSensorVD56G0::EmbeddedDataSet(eImageSensorEmbeddedDataType type, void* data,
                                             unsigned int) {
  if (type == 0 && data != nullptr) std::memcpy(&nonce, data, sizeof(nonce));
  return 1;
}

uint32_t CImageSensorVD56G0::PublicKeyGet(unsigned char* key, unsigned int length,
                                          unsigned char* status, unsigned int statusLength) {
  if (length < vd56g0::kKeyBytes || !Provisioned()) {
    VRN_WARNING("PublicKeyGet: Not Available. %d\n", length);
    return 0;
  }
  if (sensorKeyValid == 0) {
    CLogger::Print("%s %s reading ...\n", NameGet(), "PublicKeyGet");
    WaitMs(5);
    if (!BootSequence(kNoDump)) return 0;
    // A chip found booted keeps its key unread: no key is better than a zero one.
    if (sensorKeyValid == 0) {
      VRN_WARNING("PublicKeyGet: Not Available. %d\n", length);
      return 0;
    }
  }
  std::memcpy(key, sensorKey, vd56g0::kKeyBytes);
  if (status != nullptr) {
    std::memset(status, 0, statusLength);
    const bool allSet = std::all_of(keyCheck, keyCheck + 4, [](uint8_t b) { return b == 0xFF; });
    const bool allClear = std::all_of(keyCheck, keyCheck + 4, [](uint8_t b) { return b == 0; });
    if (allSet || allClear) {
      VRN_ERROR("PublicKeyGet: Invalid nvm rev & kcv status. %x %x %x %x\n", keyCheck[0],
                keyCheck[1], keyCheck[2], keyCheck[3]);
      return 0;
    }
    if (statusLength >= 8) {
      status[3] = keyCheck[0];
      status[7] = keyCheck[1];
      status[6] = keyCheck[2];
      status[5] = keyCheck[3];
    }
  }
  return vd56g0::kKeyBytes;
}

uint32_t CImageSensorVD56G0::Boot() {
  bootDone = 0;
  return BootSequence(kPartialBoot | kSkipExchange) ? 1 : 0;
}

void CImageSensorVD56G0::KDF_HMACBoot() {
  const secure_boot::AuthenticationSettings& settings = secure_boot::Authentication();
  unsigned short pairs[vd56g0::kKdfBytes * kPairWords];
  for (unsigned i = 0; i < vd56g0::kKdfBytes; ++i) {
    pairs[kPairWords * i] = static_cast<unsigned short>(vd56g0::kKdfTemplate + i);
    pairs[kPairWords * i + 1] = settings.kdfTemplate[i];
  }
  const bool hostGave = std::any_of(kdfInput, kdfInput + 8, [](uint8_t b) { return b != 0; });
  const uint8_t* input = hostGave ? kdfInput : settings.kdfInput;
  const uint32_t length = hostGave ? kdfLength : vd56g0::kKdfBytes;
  for (uint32_t i = 0; i < std::min<uint32_t>(length, vd56g0::kKdfBytes); ++i) {
    pairs[kPairWords * i + 1] = input[i];
  }
  sendSensorConfig(vd56g0::kKdfBytes, pairs);
}

uint32_t CImageSensorVD56G0::SecureStreamingStart() {
  uint8_t state = 0;
  (void)port.Read(reg::kState, &state, 1);
  if ((debugFlags & 0x4000) != 0) CLogger::Print("VD56G0 state %02x\n", state);
  if (state != vd56g0::state::kSoftwareStandby && state != vd56g0::state::kStreaming) {
    VRN_ERROR("SecureStreamingStart: Unexpected sensor state %x\n", state);
  }
  if (state == vd56g0::state::kStreaming) {
    CLogger::Print("VD56G0 is streaming\n");
    if (!WaitForState(reg::kState, vd56g0::state::kSoftwareStandby, 0xFF, 50, nullptr)) {
      uint8_t again = 0;
      (void)port.Read(reg::kState, &again, 1);
      VRN_ERROR("Wait for streaming off time out %x\n", again);
    }
  }
  unsigned short table[9 * kPairWords];
  for (unsigned i = 0; i < 8; ++i) {
    table[kPairWords * i] = static_cast<unsigned short>(reg::kNonce + i);
    table[kPairWords * i + 1] =
        nonce == 0 ? 0xFF : static_cast<unsigned short>(nonce >> (8 * (7 - i)) & 0xFF);
  }
  table[16] = reg::kStreamCommand;
  table[17] = vd56g0::stream::kNonceUpdate;
  sendSensorConfig(9, table);
  if (WaitForState(reg::kStreamCommand, 0, vd56g0::stream::kNonceUpdate, 20, nullptr)) {
    CLogger::Print("VD56G0 %c streaming on @%llu\n", 'S',
                   static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    return port.Write(reg::kStreamCommand, vd56g0::stream::kStartSecure);
  }
  VRN_ERROR("Wait for nonce update time out %x\n", state);
  CLogger::Print("VD56G0 %c streaming on @%llu\n", 'N',
                 static_cast<unsigned long long>(IspTimeCodeGet() / 6));
  return port.Write(reg::kStreamCommand, vd56g0::stream::kStart);
}

// The B revisions.

uint32_t CImageSensorVD56G0B0::Preboot() {
  if (!WaitForState(reg::kState, 4, 4, 20, nullptr)) {
    VRN_ERROR("sensor not ready!\n");
    return 0;
  }
  uint8_t status = 0;
  uint8_t version = 0;
  (void)port.Read(reg::kSystemStatus, &status, 1);
  (void)port.Read(reg::kVersion, &version, 1);
  return uint32_t{version} << 8 | status;
}

uint32_t CImageSensorVD56G0B0::QueryBootStatus(uint32_t) {
  uint8_t bytes[2] = {};
  if (port.Read(reg::kBootStatus, bytes, 2) != 0) return 0;
  return uint32_t{bytes[0]} << 8 | bytes[1];
}

bool CImageSensorVD56G0B0::SendSection(secure_boot::Section section) {
  const sSensorBootSection& pairs = sections[section];
  if (pairs.count == 0) return false;
  SensorConfigUpdate(pairs.pairs, pairs.count);
  return true;
}

bool CImageSensorVD56G0B0::BootSections(uint8_t state) {
  if (state <= 3 && sections[secure_boot::kClock].count != 0) {
    sensorKeyValid = 0;
    secureStreaming = 0;
    (void)SendSection(secure_boot::kClock);
    if (!WaitForState(reg::kState, vd56g0::state::kClockConfigured, 0xFF, 20, nullptr)) {
      VRN_ERROR("VD56G0_Bx_DEV_0_clock_config time out\n");
      return false;
    }
  }
  if ((QueryBootStatus(0) & 0x6) != 0x6 && SendSection(secure_boot::kCertificate) &&
      !WaitForState(reg::kBootProgress, 0x02, 0x02, 100, nullptr)) {
    VRN_ERROR("VD56G0_Bx_DEV_0_patch_header time out\n");
    return false;
  }
  if ((QueryBootStatus(0) & 0x7B7E) != 0x7B7E && SendSection(secure_boot::kPatch) &&
      !WaitForState(reg::kBootStatus, 0x40, 0x40, 100, nullptr)) {
    VRN_ERROR("VD56G0_Bx_DEV_0_patch_header time out\n");
    return false;
  }
  (void)QueryBootStatus(0);
  (void)SendSection(secure_boot::kVtPatch);
  return true;
}

bool CImageSensorVD56G0B0::BootSequence(uint32_t flags) {
  TracePost(kBootEvent);
  if (busController->IsDummy()) return true;
  BootLock lock(bootLock);
  if (chipStatus == 0) {
    chipStatus = uint32_t{revision & 0xFFFU} << 20 | Preboot();
    CLogger::Print("VD56G0 chip status: %08x %s\n", chipStatus,
                   Provisioned() ? "provisioned" : "non-provisioned");
  }
  ++bootAttempts;
  CLogger::Print("VD56G0 %s(%d) started %x %llu\n", "BootSequence", bootAttempts, flags,
                 static_cast<unsigned long long>(IspTimeCodeGet() / 6));
  bool ok = true;
  bool already = false;
  uint8_t state = 0;
  (void)port.Read(reg::kState, &state, 1);
  if ((debugFlags & 0x4000) != 0) CLogger::Print("VD56G0 state %02x\n", state);
  if (state == vd56g0::state::kHalted) {
    VRN_ERROR("Sensor in Halt state! A power cycle is needed.\n");
    ok = false;
  } else if (state >= vd56g0::state::kSoftwareStandby) {
    bootDone = 1;
    CLogger::Print("Morvath already boot up.\n");
    already = true;
  }
  if (ok && !already) {
    if (upload != nullptr) {
      if (!Provisioned()) VRN_WARNING("attempt to secure boot a non-provisioned sensor!!!\n");
    } else if (Provisioned()) {
      ok = false;
    } else {
      BootSeqLoad();
    }
  }
  if (ok && !already && !WaitForState(reg::kSystemStatus, 1, 1, 20, nullptr)) {
    VRN_ERROR("system not up!\n");
    ok = false;
  }
  if (ok && !already) ok = BootSections(state);
  if (ok && !already && (flags & kSkipExchange) == 0) {
    secureStreaming = 0;
    ok = PublicKeyExchange(flags) == 0;
  }
  if (ok && !already && (flags & kPartialBoot) == 0) {
    (void)port.Write(reg::kBootCommand, command::kStartFirmware);
    if (!WaitForState(reg::kState, vd56g0::state::kSoftwareStandby, 0xFF, 45, nullptr)) {
      VRN_ERROR("VD56G0_Bx_VT_patch time out\n");
      uint8_t again = 0;
      (void)port.Read(reg::kState, &again, 1);
      if ((debugFlags & 0x4000) != 0) CLogger::Print("VD56G0 state %02x\n", again);
      VRN_ERROR("sensorStatus %d\n", again);
      ok = false;
    } else {
      (void)port.Read(reg::kNvmRevision, keyCheck, 1);
      (void)port.Read(reg::kKeyCheck, keyCheck + 1, 3);
      TracePost(kBootDoneEvent);
      bootDone = 1;
    }
  }
  if (!ok) {
    CLogger::Print("VD56G0 boot up(%d) failed. %x\n", bootAttempts, flags);
    if ((flags & kNoDump) == 0) StatusRegistersDump();
    return false;
  }
  CLogger::Print("VD56G0 %s boot up(%d). %x %d\n",
                 (flags & kPartialBoot) != 0 ? "partially" : "successfully", bootAttempts, flags,
                 bootDone);
  return true;
}

uint32_t CImageSensorVD56G0B0::PublicKeyExchange(uint32_t flags) {
  if ((flags & kNoDump) != 0 && Provisioned()) {
    const unsigned short request[] = {reg::kBootCommand, command::kSecondPatchDone,
                                      reg::kBootCommand, command::kKeyRequest};
    sendSensorConfig(2, request);
    if (!WaitForState(reg::kKeyStatus, 0x04, 0x04, 100, nullptr)) {
      VRN_ERROR("Wait for sensor public keys time out\n");
    } else if (port.Read(reg::kSensorKey, sensorKey, sizeof(sensorKey)) == 0) {
      sensorKeyValid = 1;
    } else {
      VRN_ERROR("PublicKey Read fail!\n");
    }
  }
  if ((flags & kSkipExchange) != 0) return 0;
  KDF_HMACBoot();
  if (secureStreaming != 0 || !Provisioned()) return 0;
  const uint8_t* key = hostKeySet != 0 ? hostKey : secure_boot::Authentication().defaultHostKey;
  unsigned short list[(vd56g0::kKeyBytes + 1) * kPairWords];
  for (unsigned i = 0; i < vd56g0::kKeyBytes; ++i) {
    list[kPairWords * i] = static_cast<unsigned short>(reg::kHostKey + i);
    list[kPairWords * i + 1] = key[i];
  }
  list[kPairWords * vd56g0::kKeyBytes] = reg::kBootCommand;
  list[kPairWords * vd56g0::kKeyBytes + 1] = command::kHostKeyWritten;
  sendSensorConfig(vd56g0::kKeyBytes + 1, list);
  if (!WaitForState(reg::kKeyStatus, 0x10, 0x10, 10, nullptr)) {
    VRN_ERROR("Wait for host public keys time out\n");
    return 1;
  }
  if (!WaitForState(reg::kBootProgress, 0x10, 0x10, 100, nullptr)) {
    VRN_ERROR("Wait for EPOCH time out\n");
    return 1;
  }
  secureStreaming = hostKeySet != 0 ? 1 : 0;
  return 0;
}

uint32_t CImageSensorVD56G0BA::PublicKeyExchange(uint32_t flags) {
  if ((flags & kNoDump) != 0 && Provisioned()) {
    const unsigned short request[] = {reg::kBootCommand, command::kSecondPatchDone,
                                      reg::kBootCommand, command::kKeyRequest};
    sendSensorConfig(2, request);
    (void)port.Read(reg::kSensorKey, sensorKey, sizeof(sensorKey));
    sensorKeyValid = 1;
  }
  if ((flags & kSkipExchange) != 0) return 0;
  KDF_HMACBoot();
  if (secureStreaming != 0 || !Provisioned() || hostKeySet == 0) return 0;
  unsigned short list[(vd56g0::kKeyBytes + 1) * kPairWords];
  for (unsigned i = 0; i < vd56g0::kKeyBytes; ++i) {
    list[kPairWords * i] = static_cast<unsigned short>(reg::kHostKey + i);
    list[kPairWords * i + 1] = hostKey[i];
  }
  list[kPairWords * vd56g0::kKeyBytes] = reg::kBootCommand;
  list[kPairWords * vd56g0::kKeyBytes + 1] = command::kHostKeyWritten;
  sendSensorConfig(vd56g0::kKeyBytes + 1, list);
  if (!WaitForState(reg::kKeyStatus, 0x10, 0x10, 100, nullptr)) {
    VRN_ERROR("Wait for host public keys time out\n");
    return 1;
  }
  if (!WaitForState(reg::kBootProgress, 0x10, 0x10, 100, nullptr)) {
    VRN_ERROR("Wait for EPOCH time out\n");
    return 1;
  }
  secureStreaming = 1;
  return 0;
}
