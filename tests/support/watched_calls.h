// A program run with some of its system calls held, each until the test has looked at it: a
// seccomp filter of the child's own hands its listener to the test before the program starts,
// and each held call goes on once the test has seen what its descriptor names at that moment.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/seccomp_filter.h"

namespace sim {

// A call as it was made: its number, what its first argument's descriptor named then, and
// that file's mode at that moment.
struct SeenCall {
    long number;
    std::string target;
    mode_t mode;
};

// One byte over a socket carrying one descriptor beside it.
class DescriptorMessage {
public:
    DescriptorMessage() {
        message_.msg_iov = &data_;
        message_.msg_iovlen = 1;
        message_.msg_control = control_;
        message_.msg_controllen = sizeof control_;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;

    bool Send(int socket, int fd) {
        cmsghdr* header = CMSG_FIRSTHDR(&message_);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof fd);
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        return ::sendmsg(socket, &message_, 0) == 1;
    }
    // The descriptor received, -1 where none came.
    int Receive(int socket) {
        int fd = -1;
        if (::recvmsg(socket, &message_, MSG_CMSG_CLOEXEC) == 1) {
            if (const cmsghdr* header = CMSG_FIRSTHDR(&message_)) {
                std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            }
        }
        return fd;
    }

private:
    char byte_ = 'l';
    iovec data_{&byte_, 1};
    alignas(cmsghdr) char control_[CMSG_SPACE(sizeof(int))] = {};
    msghdr message_{};
};

// The descriptor a process passes to a call, as /proc shows it from outside.
inline SeenCall Look(pid_t pid, long number, unsigned long long fd) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    struct stat st {};
    ::stat(link.c_str(), &st);
    return {number, n > 0 ? std::string(target, n) : std::string(), st.st_mode};
}

// Runs the program with umask 0, its calls of `watched` held each until it has been looked at,
// and returns them in the order made once it has ended well. Nothing where no listener can be
// set up here; a failure where the program failed.
inline std::optional<std::vector<SeenCall>> RunWatched(const QString& program,
                                                       const QStringList& arguments,
                                                       const std::vector<long>& watched) {
    std::vector<std::string> words{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments) {
        words.push_back(QFile::encodeName(argument).toStdString());
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(0);
        // The program's own copy of the listener closes at exec.
        const int listener = FilterCalls(watched, SECCOMP_RET_USER_NOTIF);
        DescriptorMessage message;
        if (listener < 0 || !message.Send(channel[1], listener)) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    DescriptorMessage message;
    const int listener = pid > 0 ? message.Receive(channel[0]) : -1;
    ::close(channel[0]);
    std::vector<SeenCall> seen;
    // The listener hangs up once the program has ended.
    for (bool going = listener >= 0; going;) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) {
            ADD_FAILURE() << "the program neither called nor ended";
            ::kill(pid, SIGKILL);
            break;
        }
        if ((p.revents & POLLIN) != 0) {
            seccomp_notif call{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
                continue;  // the caller went
            }
            seen.push_back(Look(static_cast<pid_t>(call.pid), call.data.nr, call.data.args[0]));
            seccomp_notif_resp answer{};
            answer.id = call.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
        going = (p.revents & (POLLHUP | POLLERR)) == 0;
    }
    if (listener >= 0) {
        ::close(listener);
    }
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (listener < 0) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the program failed: status " << status;
        return std::nullopt;
    }
    return seen;
}

}  // namespace sim
