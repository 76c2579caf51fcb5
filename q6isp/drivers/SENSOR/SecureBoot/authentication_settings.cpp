// The device-authentication settings: placeholders until provisioning sets them.
#include "q6isp/drivers/SENSOR/SecureBoot/authentication_settings.h"

namespace secure_boot {
namespace {
constinit AuthenticationSettings settings{};
}  // namespace

const AuthenticationSettings& Authentication() { return settings; }

void AuthenticationSet(const AuthenticationSettings& replacement) { settings = replacement; }

}  // namespace secure_boot
