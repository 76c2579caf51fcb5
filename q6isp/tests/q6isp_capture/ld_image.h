// What the capture test image with steps shares with its steps.
#pragma once

class CDSControllerBase;

namespace led_test {

/// The channel controller that "ISP"'s power-on made; null before.
CDSControllerBase* ChannelController();

}  // namespace led_test
