// The IMX514's built-in certificate sections, one a module variant: sent at every boot of a
// sensor that is not provisioned, until the host uploads a sequence of its own. Each is a table
// of (register, value) pairs. Their contents come with the sensor;
// imx514_synthetic_certificates.cpp holds generated stand-ins of the right size.
#pragma once

#include <array>

namespace imx514 {

inline constexpr unsigned kCertificatePairs = 1455;

using CertificateSection = std::array<unsigned short, kCertificatePairs * 2>;

extern const CertificateSection kYbCertificate;
extern const CertificateSection kUwCertificate;

}  // namespace imx514
