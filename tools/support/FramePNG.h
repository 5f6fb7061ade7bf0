#pragma once

// Writing a frame read back from GL (a director's or a context's) as a PNG.

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

#include <string>

namespace toolsupport {

// The frame written to `path`; the read's own error when there is no frame.
platform::Expected<void> writeFramePNG(const platform::Expected<platform::GLImage>& frame, const std::string& path);

} // namespace toolsupport
