#include "platform/ui/MovieLibraries.h"

#include "platform/foundation/Format.h"
#include "platform/ui/MovieDecoder.h"

#include <dlfcn.h>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// Each library by the major version of the headers the game was compiled against (the
// functions' signatures are those of these headers), the ones others need first.
std::vector<std::string> librarySonames()
{
    return { "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR) };
}

Error librariesError(const std::string& why)
{
    return Error(MovieErrorDomain, 30,
        Value::dictionary({ { "NSLocalizedDescription", "the movie libraries cannot be loaded: " + why } }));
}

Expected<MovieLibraries> loadLibraries()
{
    std::vector<void*> handles;
    for (const std::string& soname : librarySonames()) {
        // Kept for the life of the process: the decoders' threads may still run at exit.
        void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            return librariesError(why ? why : soname);
        }
        handles.push_back(handle);
    }
    MovieLibraries libraries;
    std::string missing;
    auto bind = [&](auto& function, const char* name) {
        for (void* handle : handles) {
            if (void* symbol = ::dlsym(handle, name)) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
                return;
            }
        }
        missing += missing.empty() ? name : std::string(", ") + name;
    };
#define QV_MOVIE_BIND(name) bind(libraries.name, #name);
    QV_MOVIE_FUNCTIONS(QV_MOVIE_BIND)
#undef QV_MOVIE_BIND
    if (!missing.empty())
        return librariesError("no " + missing);
    return libraries;
}

} // namespace

Expected<const MovieLibraries*> MovieLibraries::load()
{
    static const Expected<MovieLibraries> s_libraries = loadLibraries();
    if (!s_libraries)
        return s_libraries.error();
    return &*s_libraries;
}

} // namespace platform
