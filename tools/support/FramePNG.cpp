#include "FramePNG.h"

namespace toolsupport {

platform::Expected<void> writeFramePNG(const platform::Expected<platform::GLImage>& frame, const std::string& path)
{
    if (!frame)
        return frame.error();
    return frame->writePNG(path);
}

} // namespace toolsupport
