// The last step of parking the lens: an actuator that answers the standby request without a delay
// is asked again until it reports standby, a bounded number of times.
#pragma once

class CAutoFocusDevice;

namespace q6isp::ic_focus {

/// The asks of one park, the first included, before a silent actuator is taken as parked.
inline constexpr int kParkPolls = 16;

/// Asks `focus` to go from infinity to standby until it reports done; `done` is the answer of the
/// ask already made. Past kParkPolls asks in all the park completes anyway, with the line
/// "<name>: lens park not confirmed after <asks> polls". Returns the asks made, the first included.
int ParkPollsUntilDone(CAutoFocusDevice& focus, const char* name, int done);

}  // namespace q6isp::ic_focus
