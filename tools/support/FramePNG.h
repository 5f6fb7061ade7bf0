#pragma once

// Writing a frame read back from GL (a director's or a context's) as a PNG.

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace toolsupport {

// The frame written to `path`; the read's own error when there is no frame.
platform::Expected<void> writeFramePNG(const platform::Expected<platform::GLImage>& frame, const std::string& path);

// The frames a probe writes at chosen seconds of its run, as
// "<outDir>/<prefix>-<seconds, two decimals>.png", each said on standard output.
class TimedFrames {
public:
    TimedFrames(const char* program, std::string outDir, std::string prefix, std::vector<double> seconds);

    // Writes every frame due by `time` (read with `readFrame`): 0, or the exit status of the
    // first that could not be written (said after the program's name).
    int writeDue(double time, const std::function<platform::Expected<platform::GLImage>()>& readFrame);

private:
    const char* m_program;
    std::string m_outDir;
    std::string m_prefix;
    std::vector<double> m_seconds;
    size_t m_next = 0;
};

} // namespace toolsupport
