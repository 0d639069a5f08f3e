// The program entry of both builds, kept in the window library so that main.cpp stays one line
// and the resources of the static library can be registered from one place.
#pragma once

// Registers the pictures and form resources compiled into the window library; safe to call
// more than once. The program entry calls it before the application object loads its icon,
// the main window's constructor calls it for programs (tests) that have no program entry.
void InitTuneResources();

// Starts the application, shows the main window and runs the message loop until it has closed.
// An exception that reaches here is shown in the standard exception box. Where no window can be
// shown (no display, or one that cannot be opened) one line on standard error says so and how
// to run the program. Always ends with exit code 0.
int RunProgram(int argc, char** argv);
