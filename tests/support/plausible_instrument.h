// Values an instrument in service might hold, for rendered pictures that look like one.
#pragma once

#include <QString>

#include "platform/sysutils.h"
#include "simulated_instrument.h"

inline void SeedPlausibleInstrument(sim::SimulatedInstrument& instrument) {
    instrument.SetFloat(0x0A00, 0.5f);   // dead zone, %
    instrument.SetFloat(0x0A02, 80.0f);  // set point
    instrument.SetFloat(0x0A04, 0.0f);   // demanded range
    instrument.SetFloat(0x0A06, 100.0f);
    instrument.SetFloat(0x0A08, 4.0f);  // real electric signal, mA
    instrument.SetFloat(0x0A0A, 20.0f);
    instrument.SetRegister(0x0A0C, 1);  // 999.9
    instrument.SetRegister(0x0A0D, 1);
    instrument.SetText(0x0A0E, ToCp1251(QStringLiteral("°C")).toStdString(), 3);
    instrument.SetRegister(0x0A11, 0);
    instrument.SetRegister(0x0A12, 1);
    instrument.SetRegister(0x0800, 1);
    instrument.SetRegister(0x0801, 3);
    instrument.SetRegister(0x0802, 0);
    instrument.SetRegister(0x0803, 0);
    instrument.SetText(0x0100, "2.14", 10);
    instrument.SetText(0x0B00, ToCp1251(QStringLiteral("Печь 3, зона 1")).toStdString(), 10);
    instrument.SetText(0x0007, "  25.4", 3);
    instrument.SetRegister(0x0005, 0);
    instrument.SetRegister(0x0006, 0);
}
