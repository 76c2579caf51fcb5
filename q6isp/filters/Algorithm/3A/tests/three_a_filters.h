// The filters of the 3A test image, made as the processing graph will make them and wired to the
// stand-ins: "AE" (use case 5: channels 0, 1, 4 and 5), "AEIR" (use case 1: channel 3) and
// "AWBBRGB" (use case 4: channels 0, 1 and 4), each programmed as the command interface does
// after the clock is set (the board file's sensors and C0).
#pragma once

class CObject;

namespace test3a {

class CaptureStandIn;
class CommandStandIn;

/// The filters' priorities: each more urgent than the test controller.
inline constexpr int kExposurePriority = 40;
inline constexpr int kInfraredPriority = 43;
inline constexpr int kWhiteBalancePriority = 52;

void CreateExposureFilters(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands);
void CreateWhiteBalanceFilter(CObject* parent, CaptureStandIn& capture, CommandStandIn& commands);

}  // namespace test3a
