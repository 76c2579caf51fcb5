// The back-end processing driver's hooks into the platform's suspend and resume. Declared here for
// the controller's suspend hook, which calls each one that is set; the driver sets them when it
// is built, and until then both stay null.
#pragma once

class CISPBESProcDrv {
 public:
  using PowerFunction = void (*)();

  /// Before the processor suspends, after the lenses are parked.
  static inline PowerFunction suspendFunc = nullptr;
  /// After a resume, once the sensors have been stepped through their reset.
  static inline PowerFunction resumeFunc = nullptr;
};
