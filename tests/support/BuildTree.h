#pragma once

// The programs a test runs and the sample content it reads, found from paths relative to
// the build and source folders. The folders themselves are compiled into BuildTree.cpp
// alone, so a test file that names a program compiles the same in every checkout and a
// clean clone in another folder finds it in the compiler cache.
namespace testsupport {

// relativePath is relative to the build folder, e.g. "tools/scene/qv-scene".
const char* builtProgram(const char* relativePath);
// relativePath is relative to the source folder, e.g. "content".
const char* sourceTreePath(const char* relativePath);

} // namespace testsupport
