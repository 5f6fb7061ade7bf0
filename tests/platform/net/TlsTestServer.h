/*
 * Gives tests a real TLS peer by running openssl as a child process for the lifetime of one
 * object. The constructor makes the key and certificate, start() picks a port, forks and reads the
 * child's output through a pipe until it reports that it is listening, and the destructor stops
 * the child. A failed step shows only as false from start(), so check that before using port() or
 * url().
 */
#pragma once

// An https peer for tests: a self-signed certificate made for the test, served
// by "openssl s_server -www" on a loopback port. It answers every request with
// an HTTP/1.0 status page and closes the connection.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

class TlsTestServer {
public:
    // Whether the openssl program is there to make certificates and serve them.
    static bool available() { return std::system("openssl version > /dev/null 2>&1") == 0; }

    // A certificate for `name` (an IP address or a DNS name) in `folder`.
    TlsTestServer(const std::filesystem::path& folder, const std::string& name)
        : m_certificate(folder / (name + ".pem"))
        , m_key(folder / (name + ".key"))
    {
        std::filesystem::create_directories(folder);
        std::string altName = name.find_first_not_of("0123456789.") == std::string::npos ? "IP:" + name : "DNS:" + name;
        // With -nodes the key is written unencrypted, so the server can load it without stopping
        // to ask for a passphrase.
        std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN="
            + name + " -addext subjectAltName=" + altName + " -keyout " + m_key.string() + " -out "
            + m_certificate.string() + " > /dev/null 2>&1";
        m_made = std::system(command.c_str()) == 0;
    }

    ~TlsTestServer()
    {
        // The test matters because kill() with -1, the value before a start or after a failed
        // fork, would signal every process this user may signal. waitpid then reaps the child so
        // that no zombie is left.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    // A copy would stop the same child and close the same descriptor a second time.
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // Starts serving and waits until the server accepts connections.
    bool start()
    {
        if (!m_made)
            return false;
        m_port = freePort();
        int pipeEnds[2];
        if (m_port == 0 || ::pipe(pipeEnds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            // Error output is dropped; standard output goes to the pipe, where waitForAccept looks
            // for the ready line.
            int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDERR_FILENO);
            std::string accept = "127.0.0.1:" + std::to_string(m_port);
            ::execlp("openssl", "openssl", "s_server", "-www", "-cert", m_certificate.c_str(), "-key", m_key.c_str(),
                "-accept", accept.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // With the parent's write end closed, only the child holds one. If openssl cannot be run,
        // the child exits with 127 and the reader sees end of file at once.
        m_output = pipeEnds[0];
        return m_pid > 0 && waitForAccept();
    }

    int port() const { return m_port; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    const std::filesystem::path& certificate() const { return m_certificate; }

private:
    static int freePort()
    {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(socket);
        return port;
    }

    // s_server prints "ACCEPT" once it listens.
    bool waitForAccept()
    {
        // Output is gathered over reads because the word may arrive in pieces, such as "ACC" and
        // then "EPT".
        std::string seen;
        // At most 100 polls of 100 ms each, so a silent child is given up after about 10 seconds.
        for (int attempt = 0; attempt < 100 && seen.find("ACCEPT") == std::string::npos; ++attempt) {
            pollfd ready { m_output, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            ssize_t count = ::read(m_output, buffer, sizeof buffer);
            if (count <= 0)
                return false;
            seen.append(buffer, size_t(count));
        }
        return seen.find("ACCEPT") != std::string::npos;
    }

    std::filesystem::path m_certificate;
    std::filesystem::path m_key;
    bool m_made = false;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_port = 0;
};
