// Writes one key of a settings file as whoever runs it: the settings file's tests start it as
// another user than their own, whose permissions the file and its folder are set up against.
//
// usage: inifile_writer <file> <section> <key> <value>
// Exit code 0 when written; 1 with the error's message on standard error when refused.
#include <cstdio>
#include <cstdlib>

#include "platform/inifile.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: inifile_writer <file> <section> <key> <value>\n", stderr);
        return 2;
    }
    try {
        TIniFile(QString::fromLocal8Bit(argv[1]))
            .WriteInteger(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          std::strtoll(argv[4], nullptr, 10));
    } catch (const EIniFileException& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
