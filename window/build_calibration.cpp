// The calibration build: the window as its form description has it.
extern const bool CalibrationBuild = true;
