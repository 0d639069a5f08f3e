// The processes a test started, as /proc lists them: their names and their children, so that a
// test finds the port's guardian among its own processes' children and signals only those.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace sim {

inline std::string Comm(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// Every process but this one, as /proc lists them.
inline std::vector<pid_t> OtherProcesses() {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end == '\0' && pid > 0 && pid != ::getpid())
            pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

inline pid_t ParentOf(pid_t pid) {
    // "pid (comm) state ppid ...", and comm may hold spaces and parentheses.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    return std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : -1;
}

// The children of a process, zombies included: a child not yet reaped is still listed.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const pid_t pid : OtherProcesses()) {
        if (ParentOf(pid) == parent)
            children.push_back(pid);
    }
    return children;
}

// The guardians of the ports this process holds open.
inline std::vector<pid_t> OwnGuardians() {
    std::vector<pid_t> guardians;
    for (const pid_t pid : ChildrenOf(::getpid())) {
        if (Comm(pid) == "comport-guard")
            guardians.push_back(pid);
    }
    return guardians;
}

}  // namespace sim
