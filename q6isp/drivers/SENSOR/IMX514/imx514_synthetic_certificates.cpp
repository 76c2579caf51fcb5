// SYNTHETIC built-in certificate sections of the IMX514, generated here in place of the sensor
// maker's: replace this file with the real data. Each variant's table has the section's size
// (1,455 pairs) over a run of consecutive registers, with a byte pattern of its own so that the
// two variants can be told apart on the bus.
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX514/imx514_certificates.h"

namespace imx514 {
namespace {

/// First register of the stand-in run (synthetic: the real sections name their own).
constexpr uint16_t kFirstRegister = 0x2000;

consteval CertificateSection MakeSection(unsigned step, unsigned seed) {
  CertificateSection section{};
  for (unsigned i = 0; i < kCertificatePairs; ++i) {
    section[2 * i] = static_cast<unsigned short>(kFirstRegister + i);
    section[2 * i + 1] = static_cast<unsigned short>((i * step + seed) & 0xFF);
  }
  return section;
}

}  // namespace

constinit const CertificateSection kYbCertificate = MakeSection(7, 0x5A);
constinit const CertificateSection kUwCertificate = MakeSection(11, 0xA5);

}  // namespace imx514
