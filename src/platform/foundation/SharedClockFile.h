#pragma once

// A clock reading shared between two processes through a small file: one (a game in
// virtual time) writes its device time there as the time moves, the other (the local game
// server it started) reads it as its own, so both keep one time. The file holds one native
// double, seconds since 1970; a process reads and writes it through a shared mapping, so a
// reading is never torn.

#include "platform/foundation/Error.h"

#include <memory>
#include <string>

namespace platform {

class SharedClockFile {
public:
    // Makes (or rewrites) the file with a first reading and maps it for writing.
    static Expected<std::unique_ptr<SharedClockFile>> create(const std::string& path, double secondsSince1970);
    // Maps an existing file (one that create() made) for reading.
    static Expected<std::unique_ptr<SharedClockFile>> open(const std::string& path);

    ~SharedClockFile();
    SharedClockFile(const SharedClockFile&) = delete;
    SharedClockFile& operator=(const SharedClockFile&) = delete;

    void write(double secondsSince1970);
    double read() const;

private:
    explicit SharedClockFile(double* value)
        : m_value(value)
    {
    }
    double* m_value;
};

} // namespace platform
