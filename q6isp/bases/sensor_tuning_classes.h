// The tuning classes of the sensor chips, one a chip. Each is its row of sensor_tuning_rows.cpp
// over CSensorTuningParamChip; the IMX353 family (IMX353, IMX356, IMX372) derives from the
// IMX343's class. `Create` is what the probe tables pair with the chip's sensor driver.
#pragma once

#include "q6isp/bases/sensor_tuning_row.h"

class CSensorTuningParamIMX229 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX229(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamOV9762 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamOV9762(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX303 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX303(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX314 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX314(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX343 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX343(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX353 : public CSensorTuningParamIMX343 {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX353(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamIMX343(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX354 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX354(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX356 : public CSensorTuningParamIMX353 {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX356(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamIMX353(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX372 : public CSensorTuningParamIMX353 {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX372(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamIMX353(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX403 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX403(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX405 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX405(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX414 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX414(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX503 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX503(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX505 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX505(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX514 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX514(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamIMX590 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamIMX590(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

class CSensorTuningParamVD56G0 : public CSensorTuningParamChip {
 public:
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParamVD56G0(const char* name, CObject* parent, uint32_t chipId)
      : CSensorTuningParamChip(name, parent, chipId) {}

 protected:
  const sensor_tuning::SensorTuningRow& Row() const override;
};

static_assert(sizeof(CSensorTuningParamIMX372) == sizeof(CSensorTuningParam));
