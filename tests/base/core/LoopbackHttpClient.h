#pragma once

// A few lines of HTTP/1.0 over a loopback socket, for asking the local game server's test
// control what it received ("GET /__control/reports") without the code under test.

#include "platform/foundation/Value.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace loopback_http {

// The reply's body, or empty when there was no reply.
inline std::string request(int port, const std::string& method, const std::string& path, const std::string& body = {})
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval limit { 10, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string text = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!body.empty())
            text += "Content-Type: application/json\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    size_t headersEnd = reply.find("\r\n\r\n");
    return headersEnd == std::string::npos ? std::string() : reply.substr(headersEnd + 4);
}

// A test control call ("reports", "requests", "rules"); the parsed JSON reply.
inline platform::Value control(int port, const std::string& path, const std::string& postBody = {})
{
    std::string reply = request(port, postBody.empty() ? "GET" : "POST", "/__control/" + path, postBody);
    auto value = platform::parseJSON(reply);
    return value ? *value : platform::Value();
}

} // namespace loopback_http
