/*
 * Writes GL frames as PNG files, either one at a time or from a sorted list of times walked by a
 * cursor as the run's time moves on.
 */
#include "FramePNG.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cstdio>

namespace toolsupport {

platform::Expected<void> writeFramePNG(const platform::Expected<platform::GLImage>& frame, const std::string& path)
{
    if (!frame)
        return frame.error();
    return frame->writePNG(path);
}

TimedFrames::TimedFrames(const char* program, std::string outDir, std::string prefix, std::vector<double> seconds)
    : m_program(program)
    , m_outDir(std::move(outDir))
    , m_prefix(std::move(prefix))
    , m_seconds(std::move(seconds))
{
    // writeDue() stops at the first time not yet due, so the list must ascend.
    std::sort(m_seconds.begin(), m_seconds.end());
}

int TimedFrames::writeDue(double time, const std::function<platform::Expected<platform::GLImage>()>& readFrame)
{
    // The 1e-9 absorbs rounding: ten steps of 0.1 sum to 0.9999999999999999, which still counts as
    // 1.0. A failed write returns before ++m_next, so that frame stays due.
    for (; m_next < m_seconds.size() && time + 1e-9 >= m_seconds[m_next]; ++m_next) {
        const double at = m_seconds[m_next];
        const std::string path = m_outDir + "/" + platform::stringWithFormat("%@-%.2f.png", m_prefix, at);
        platform::Expected<platform::GLImage> image = readFrame();
        if (platform::Expected<void> written = writeFramePNG(image, path); !written)
            return platform::CommandLine::fail(m_program, path + ": " + written.error().description());
        std::printf("frame %.2f s: %s (%u x %u)\n", at, path.c_str(), image->width, image->height);
    }
    return 0;
}

} // namespace toolsupport
