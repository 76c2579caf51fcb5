// The GPIOs that the system management controller drives, set by writing its 'gPnn' keys. On boards
// without the controller's GPIO 19 the hub's own GPIO 22 takes its place.
#include <cstring>
#include <optional>

#include "kernel/patchbay.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/links/smc.h"
#include "zizov/wire/smc.h"

namespace {

using spu::Status;

// Read afresh at every request for selector 2, the only selector that depends on it.
constexpr kernel::Patch<uint8_t> kHasRemoteGpio19{"pBSP"};
constexpr uint16_t kLocalStandIn = 22;
/// The local pin's configuration words: driven high, and driven low.
constexpr uint32_t kLocalHigh = 257, kLocalLow = 1;

/// The controller's words for a line.
constexpr uint32_t kOff = 0x3000000, kOn = 0x3000001, kOnSecond = 0x3000003;
// The second "on" bit counts only beside a low byte of 1. The reserved bits, 9 to 11, are checked
// only when the low byte is 0.
constexpr uint32_t kSecondOn = 1u << 8, kReservedBits = 0xE00;

/// The key of the controller's GPIO `number`: 'g', 'P' and two hexadecimal digits.
uint32_t GpioKey(uint32_t number) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Keeps 'gP' and replaces both zeros. The digits are hexadecimal, so GPIO 19 is 'gP13',
  // 0x67503133, and GPIO 6 is 'gP06', 0x67503036.
  return (spu::smc::KeyCode("gP00") & 0xFFFF0000u) |
         static_cast<uint32_t>(static_cast<uint8_t>(kDigits[number >> 4 & 15])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(kDigits[number & 15]));
}

// 1 gives 0x3000001, 0x101 gives 0x3000003, 0 and 0x100 give 0x3000000; 2 and 0x200 give nothing,
// which the caller turns into kBadArgument.
std::optional<uint32_t> ControllerWord(uint32_t value) {
  if ((value & 0xFF) == 1) return (value & kSecondOn) != 0 ? kOnSecond : kOn;
  if ((value & 0xFF) == 0 && (value & kReservedBits) == 0) return kOff;
  return std::nullopt;
}

void Finish(spu::smc::Completion completion, void* refcon, Status status) {
  if (completion != nullptr) completion(refcon, status, nullptr, 0);
}

// Takes the value without ControllerWord's checks: anything but 0 drives the pin high, so 0x101
// and 1 act alike here.
Status SetLocalStandIn(uint32_t value) {
  const MRL_status result =
      SPU_gpio_controller(kLocalStandIn)
          .Configure(spu::PinNumber(kLocalStandIn), value != 0 ? kLocalHigh : kLocalLow);
  return MRL_ST_IS_ERROR(result) ? spu::kError : spu::kOk;
}

}  // namespace

// Requests that end here run the completion before this function returns; one that the "smc"
// service accepts is completed by that service later.
void AOP_set_remote_gpio(uint16_t selector, uint32_t value, spu::smc::Completion completion,
                         void* refcon) {
  uint32_t number = 0;
  switch (selector) {
    case 0:
      number = 6;
      break;
    case 1:
      number = 5;
      break;
    case 2:
      // Leaves before the service lookup, so the local pin needs no "smc" service.
      if (kHasRemoteGpio19.Read() == 0) return Finish(completion, refcon, SetLocalStandIn(value));
      number = 19;
      break;
    default:
      SPU_ERROR("remote gpio: no line %u", static_cast<unsigned>(selector));
      return Finish(completion, refcon, spu::kBadArgument);
  }
  const std::optional<uint32_t> word = ControllerWord(value);
  if (!word) {
    SPU_ERROR("remote gpio: bad value %#x", static_cast<unsigned>(value));
    return Finish(completion, refcon, spu::kBadArgument);
  }
  SPUServiceDescriptor* smc = SPU_service_find_by_name("smc");
  if (smc == nullptr) {
    SPU_ERROR("remote gpio: no smc service");
    return Finish(completion, refcon, spu::kNotFound);
  }
  spu::smc::Request request{.completion = completion,
                            .refcon = refcon,
                            .key = GpioKey(number),
                            .is_write = 1,
                            .data = {},
                            .length = sizeof(uint32_t)};
  // Fixes the byte order of the key's value: 0x3000001 goes out as 01 00 00 03.
  const base::Le<uint32_t> little_endian = *word;
  std::memcpy(request.data, &little_endian, sizeof little_endian);
  const Status status = SPU_service_command(smc, spu::smc::kQueueRequest, base::BytesOf(request));
  // Only a refused command is completed here. After kOk the completion belongs to the service, and
  // a call here too would run it twice.
  if (status != spu::kOk) Finish(completion, refcon, status);
}
