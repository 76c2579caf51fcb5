// The front-end statistics driver's hook into the platform's resume. Declared here for the
// controller's suspend hook, which calls it when it is set; the driver sets it when it is built,
// and until then it stays null.
#pragma once

class CFEStatsDrv {
 public:
  using PowerFunction = void (*)();

  /// After a resume, before the back-end processing driver's.
  static inline PowerFunction resumeFunc = nullptr;
};
