// The runtime resource manager's fixed assignment, for the front-end test image until the
// processing graph builds the real one: front-end processor n for sensor interface n (0-3),
// statistics engine 0 for channels 0 and 3 and engine 1 for the others, each engine with one
// driver for channels 0 and 3 and one for the others. Any other call stops the run.
#pragma once

class CSystemConfiguratorDouble;

namespace frontend_test {

/// Creates the manager and its four statistics drivers under `parent`.
void CreateStatisticsDrivers(CSystemConfiguratorDouble* parent);

}  // namespace frontend_test
