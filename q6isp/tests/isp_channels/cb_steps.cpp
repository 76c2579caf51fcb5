// The base layer's steps: set-file images handed to the channel controller's loader as the
// set-file command would hand them.
#include <cstring>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/command.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

/// The set-file cases of "cbsetf".
enum SetFileCase : uint64_t {
  kEntryPastImage = 0,  ///< The one entry's length runs past the image.
  kEntryTooShort = 1,   ///< The one entry is 11 bytes: less than a channel header.
  kFirstFails = 2,      ///< Two commands, the first of an id that no row has.
};

/// Writes a little-endian u32 at `at`.
void Put(std::byte* image, size_t at, uint32_t value) { std::memcpy(image + at, &value, 4); }

/// "cbsetf" a = channel, b = a SetFileCase: SetFileLoad's result (as u32) for the case's image.
uint64_t SetFile(uint64_t channel, uint64_t which, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  if (info == nullptr) return kNone;
  alignas(8) static std::byte image[128];
  std::memset(image, 0, sizeof image);
  Put(image, 0, 0x5E7F);  // id
  Put(image, 4, 3);       // version
  constexpr size_t kEntries = 20;
  uint32_t size = 0;
  switch (which) {
    case kEntryPastImage:
      Put(image, 16, 1);
      Put(image, kEntries, 40);
      size = kEntries + 4 + 12;
      break;
    case kEntryTooShort:
      Put(image, 16, 1);
      Put(image, kEntries, 11);
      size = kEntries + 4 + 11;
      break;
    case kFirstFails: {
      Put(image, 16, 2);
      for (size_t n = 0; n < 2; ++n) {
        const size_t at = kEntries + n * 16;
        Put(image, at, 12);
        q6isp::wire::sCIspControllerCmdHdrCh command{};
        command.header.id = static_cast<uint16_t>(0x7FFE - n);
        std::memcpy(image + at + 4, &command, sizeof command);
      }
      size = kEntries + 2 * 16;
      break;
    }
    default:
      return kNone;
  }
  return static_cast<uint32_t>(controller->SetFileLoad(info, image, size));
}

constexpr DrvStep kRows[] = {
    {"cbsetf", &SetFile},
};

}  // namespace

DRV_STEPS(cb, kRows);
