// The standard build: the calibration page and the real-signal group are hidden.
extern const bool CalibrationBuild = false;
