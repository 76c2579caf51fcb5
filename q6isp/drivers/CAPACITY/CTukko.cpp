// The temperature chip through the always-on link: presence, baseline, the pipelined and the
// blocking conversion, status and the debug functions.
#include "q6isp/drivers/CAPACITY/CTukko.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/wire/tukko.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/CAPACITY/CTukko";
// The blocking read gives up after this many busy answers, with one delay before each.
constexpr int kPolls = 20;
/// Debug function 2 reads at most this many bytes.
constexpr uint8_t kDebugReadBytes = 32;
/// The ISP time code runs at six ticks a microsecond.
constexpr uint64_t kTicksPerUs = 6;

bool IsIdentity(const uint8_t* bytes) {
  return bytes[0] == tukko::kIdentity[0] && bytes[1] == tukko::kIdentity[1];
}

}  // namespace

// An absent chip still gets its object, with present_ at 0, so that a later access can find it.
// The object comes first because the identity read goes through its own Read.
CTukko* CTukko::IsAttached(CSMBusController*, const char* name, CObject* parent) {
  if (CMotionCaptureAOP::instance == nullptr) {
    CLogger::Print("QX not detected.\n");
    return nullptr;
  }
  auto* chip = new CTukko(name, parent);
  uint8_t identity[2] = {0xFF, 0xFF};
  if (chip->Read(tukko::reg::kIdentity, identity, sizeof identity) < 0) {
    // A failed transfer may have stored part of its bytes, so both are put back before the
    // comparison.
    identity[0] = 0xFF;
    identity[1] = 0xFF;
  }
  chip->present_ = IsIdentity(identity) ? 1 : 0;
  // This first call fetches the baseline and starts a conversion, so the next pipelined call has
  // one to collect. Its own result belongs to no conversion started here and is dropped.
  if (chip->Present()) (void)chip->GetTemperature(true);
  return chip;
}

CTukko::CTukko(const char* name, CObject* parent) : CDeviceDriverPeripheral(name, parent, 0UL) {}

uint64_t CTukko::NowUs() { return IspTimeCodeGet() / kTicksPerUs; }

// Relies on the link instance that IsAttached checked before it created the chip; it is not tested
// again here.
int CTukko::Read(uint16_t reg, uint8_t* data, uint8_t count) const {
  return CMotionCaptureAOP::instance->SendI2CReadMsgToAOP(0, tukko::kLinkBus, tukko::kAddress, reg,
                                                          count, data);
}

int CTukko::Write(uint16_t reg, uint8_t value) const {
  return CMotionCaptureAOP::instance->SendI2CWriteMsgToAOP(0, tukko::kLinkBus, tukko::kAddress, reg,
                                                           1, &value);
}

// Presence is sticky: once the identity has matched it is not read again. Until then each access
// costs one identity read, which lets a chip that answers late come into use.
bool CTukko::CheckPresence() {
  if (Present()) return true;
  uint8_t identity[2] = {0xFF, 0xFF};
  if (Read(tukko::reg::kIdentity, identity, sizeof identity) >= 0 && IsIdentity(identity)) {
    present_ = 1;
  }
  return Present();
}

int CTukko::Celsius(uint8_t code) const {
  // Both codes become int before the subtraction, so a code below the baseline gives a negative
  // difference: 10 codes below reads as kBaselineCelsius - 10 x kDegreesPerCode. The baseline must
  // have been read first, which GetTemperature sees to.
  const double celsius = (static_cast<int>(tukko::kCode.in(code)) - static_cast<int>(baseline_)) *
                             tukko::kDegreesPerCode +
                         tukko::kBaselineCelsius;
  return base::SaturateCast<int>(celsius);
}

int CTukko::ReadPresent(uint16_t reg, uint8_t* byte) {
  return CheckPresence() ? Read(reg, byte, 1) : -1;
}

int CTukko::WritePresent(uint16_t reg, uint8_t value) {
  return CheckPresence() ? Write(reg, value) : -1;
}

int CTukko::GetTemperature(bool pipelined) {
  const uint64_t entryUs = NowUs();
  int link = 0;
  // 0xFF marks a baseline not yet read. A failed read leaves it so, and the next call tries again.
  if (baseline_ == 0xFF) {
    uint8_t byte = 0;
    link = ReadPresent(tukko::reg::kBaseline, &byte);
    if (link >= 0) baseline_ = static_cast<uint8_t>(tukko::kCode.in(byte));
  }
  if (link >= 0) {
    // An empty result means the link failed and leads to the message below. A time-out arrives as
    // the value kNoTemperature, already logged by Blocking, and returns here.
    const std::optional<int> celsius = pipelined ? Pipelined(&link) : Blocking(entryUs, &link);
    if (celsius.has_value()) return *celsius;
  }
  VRN_ERROR("Cannot access tukko (%d). %d\n", link, static_cast<int>(NowUs() - entryUs));
  return kNoTemperature;
}

// The old result must be read before the new start is written, because both use the conversion
// register.
std::optional<int> CTukko::Pipelined(int* link) {
  uint8_t byte = 0;
  *link = ReadPresent(tukko::reg::kConversion, &byte);
  if (*link < 0) return std::nullopt;
  // Busy is only logged: waiting here would stall the frame.
  if (tukko::kBusy.in(byte)) {
    VRN_ERROR("QX temperature read BUSY. %02x (started @%llu - %d)\n", unsigned{byte},
              static_cast<unsigned long long>(startUs_), static_cast<int>(NowUs() - startUs_));
  }
  *link = WritePresent(tukko::reg::kConversion, tukko::kStart);
  // If the start fails, the code just read is given up too, and startUs_ keeps the time of the
  // last start that went through.
  if (*link < 0) return std::nullopt;
  startUs_ = NowUs();
  return Celsius(byte);
}

std::optional<int> CTukko::Blocking(uint64_t entryUs, int* link) {
  *link = WritePresent(tukko::reg::kConversion, tukko::kStart);
  if (*link < 0) return std::nullopt;
  startUs_ = NowUs();
  uint8_t byte = 0;
  for (int poll = 0; poll < kPolls; ++poll) {
    // The delay comes before the read, so the chip has some time even ahead of the first poll.
    ISP_delay(0, 1);
    *link = ReadPresent(tukko::reg::kConversion, &byte);
    if (*link < 0) return std::nullopt;
    if (!tukko::kBusy.in(byte)) return Celsius(byte);
  }
  VRN_ERROR("QX temperature read timeout. %02x (started @%llu %llu - %d)\n", unsigned{byte},
            static_cast<unsigned long long>(entryUs), static_cast<unsigned long long>(startUs_),
            static_cast<int>(NowUs() - startUs_));
  return kNoTemperature;
}

// A register byte is 0 to 255, so -1 cannot be mistaken for a status.
int CTukko::Status() {
  if (!CheckPresence()) return -1;
  uint8_t status = 0;
  if (Read(tukko::reg::kStatus, &status, 1) < 0) return -1;
  return status;
}

// Debug entry. Function 1 reports status (a = 4) or temperature (a = 5), function 2 reads up to 32
// bytes from register a, and function 3 writes the low byte of b to register a.
uint64_t CTukko::SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t) {
  switch (fn) {
    case 1:
      if (a == 4) {
        const int status = Status();
        InfoPrint("TUKKO status: %02x\n", static_cast<unsigned>(status));
        // Widening through int64_t keeps the sign, so -1 returns as all ones and the caller can
        // cast it back.
        return static_cast<uint64_t>(static_cast<int64_t>(status));
      }
      if (a == 5) {
        // b = 1 selects the blocking read. Any other value collects the running conversion and
        // starts another, so it takes the result that the next frame's read would have had.
        const int celsius = GetTemperature(b != 1);
        InfoPrint("TUKKO temp: %d C.\n", celsius);
        return static_cast<uint64_t>(static_cast<int64_t>(celsius));
      }
      return 0;
    case 2:
      if (CheckPresence()) {
        uint8_t buffer[kDebugReadBytes] = {};
        // The limit is applied in 64 bits before narrowing: b = 256 gives 32, where a cast first
        // would give 0.
        const auto count = static_cast<uint8_t>(std::min<uint64_t>(b, kDebugReadBytes));
        (void)Read(static_cast<uint16_t>(a), buffer, count);
        // Four bytes are printed whatever the count; the zeroed buffer makes those not asked for
        // show as 00.
        InfoPrint("TUKKO read: %02x %02x %02x %02x\n", unsigned{buffer[0]}, unsigned{buffer[1]},
                  unsigned{buffer[2]}, unsigned{buffer[3]});
      }
      return 0;
    case 3:
      if (CheckPresence()) (void)Write(static_cast<uint16_t>(a), static_cast<uint8_t>(b));
      return 0;
    default:
      return 0;
  }
}
