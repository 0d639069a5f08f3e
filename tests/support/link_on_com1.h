// Opens a CAdapter on COM1 as the window's Start does: 19200 bit/s, no parity, one stop bit, no
// constant read time-out of its own; marks it connected when the port opened.
#pragma once

#include "link/adapter.h"

inline bool OpenOnCom1(CAdapter& link) {
    link.PortNumber = 0;
    link.SpeedNumber = 4;
    link.Parity = 0;
    link.StopBits = 0;
    link.TimeOut = 0;
    if (link.OpenPort() != 0)
        return false;
    link.Connected = 1;
    return true;
}
