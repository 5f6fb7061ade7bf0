#include "support/BuildTree.h"

#include <mutex>
#include <set>
#include <string>

namespace testsupport {

namespace {

// The returned texts live to the end of the process: callers keep them as const char*.
const char* keptBuildTreePath(const char* root, const char* relativePath)
{
    static std::mutex mutex;
    static std::set<std::string> paths;
    std::lock_guard lock(mutex);
    return paths.insert(std::string(root) + "/" + relativePath).first->c_str();
}

} // namespace

const char* builtProgram(const char* relativePath)
{
    return keptBuildTreePath(QV_BUILD_TREE, relativePath);
}

const char* sourceTreePath(const char* relativePath)
{
    return keptBuildTreePath(QV_SOURCE_TREE, relativePath);
}

} // namespace testsupport
