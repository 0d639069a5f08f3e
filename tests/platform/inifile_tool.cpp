// Reads and writes keys of a settings file as whoever runs it: the settings file's tests start
// it as another user than their own, whose permissions the file and its folder are set up
// against, and start two at once to save over each other as two closing windows do.
//
// usage: inifile_tool <file> <section> <key> <value>
//        inifile_tool --repeat <n> <file> <section> <key> <value> [<section> <key> <value>]...
//        inifile_tool --read <file> <section> <key> <default>
// The second form writes the keys in the order given, each a write of its own as the window's
// close makes them, and does that n times. The third prints the value read, as the window's
// opening reads it.
// Exit code 0 when written or read; 1 with the error's message on standard error when refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/inifile.h"

namespace {

int Usage() {
    std::fputs(
        "usage: inifile_tool <file> <section> <key> <value>\n"
        "       inifile_tool --repeat <n> <file> <section> <key> <value> "
        "[<section> <key> <value>]...\n"
        "       inifile_tool --read <file> <section> <key> <default>\n",
        stderr);
    return 2;
}

QString Argument(const char* text) {
    return QString::fromLocal8Bit(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--read") == 0) {
        if (argc != 6) {
            return Usage();
        }
        const TIniFile ini(Argument(argv[2]));
        const int value = ini.ReadInteger(Argument(argv[3]), Argument(argv[4]),
                                          static_cast<int>(std::strtol(argv[5], nullptr, 10)));
        std::printf("%d\n", value);
        return 0;
    }
    long repeat = 1;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--repeat") == 0) {
        if (argc < 3) {
            return Usage();
        }
        repeat = std::strtol(argv[2], nullptr, 10);
        first = 3;
    }
    // The file, then at least one section, key and value.
    const int keys = argc - first - 1;
    if (repeat < 1 || keys < 3 || keys % 3 != 0 || (first == 1 && keys != 3)) {
        return Usage();
    }
    try {
        TIniFile ini(Argument(argv[first]));
        for (long round = 0; round < repeat; ++round) {
            for (int at = first + 1; at < argc; at += 3) {
                ini.WriteInteger(Argument(argv[at]), Argument(argv[at + 1]),
                                 std::strtoll(argv[at + 2], nullptr, 10));
            }
        }
    } catch (const EIniFileException& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
