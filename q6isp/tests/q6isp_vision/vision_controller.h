// The vision test image's camera controller "ISP" on "IO", as the image's: its channel controller
// is the interim one (CDSControllerInterim), which holds the neural-engine client once a maker
// hands it over, so that the host's CISP_CMD_IPC_ENDPOINT_SET and _UNSET reach the client.
#pragma once

class COmbrelClient;

namespace vision_test {

/// Builds "ISP" on the image's channels, powered on; once, from target_task.
void MakeController();
/// The interim channel controller holds `client` from now on, also after a power cycle makes it
/// anew. The client's maker calls it.
void HoldOmbrelClient(COmbrelClient* client);
/// What the channel controller holds now; null before power-on or a maker's hand-over.
COmbrelClient* HeldOmbrelClient();

}  // namespace vision_test
