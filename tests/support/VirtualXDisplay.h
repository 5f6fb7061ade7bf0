#pragma once
// A virtual X display of a test's own, for what must be seen through a real X server
// (a window's context made through GLX).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// A virtual X display of the test's own (Xvfb on the first free display number),
// stopped with it; no name when Xvfb cannot start here.
class VirtualXDisplay {
public:
    VirtualXDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string writeEnd = std::to_string(fds[1]);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", writeEnd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the display's number once it listens.
        std::string number;
        pollfd ready { fds[0], POLLIN, 0 };
        char byte = 0;
        while (m_pid > 0 && ::poll(&ready, 1, 20000) == 1 && ::read(fds[0], &byte, 1) == 1 && byte != '\n')
            number += byte;
        ::close(fds[0]);
        if (!number.empty() && byte == '\n')
            m_name = ":" + number;
    }
    ~VirtualXDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    VirtualXDisplay(const VirtualXDisplay&) = delete;
    VirtualXDisplay& operator=(const VirtualXDisplay&) = delete;
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace testsupport
