// Loading a 1024 x 1024 RGBA8888 texture from a ".pvr.ccz" file (read, inflate,
// parse, upload to GL) beside inflating the same CCZ body with zlib alone, to
// show what the texture path adds to the inflate it cannot avoid. Prints both
// and the ratio. The picture is a gradient with noise, so it compresses about as
// well as game art.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/textures/CCTexture2D.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// At 1024 the gradients just fill a byte: x / 4 and y / 4 reach 255 at 1023, and (x + y) / 8
// reaches 255 at 2046.
constexpr uint32_t kSide = 1024;

// The same data twice: on disk for the texture path, in memory so that the zlib benchmark reads no
// file. pixelBytes leaves out the 52-byte PVR header, so the inflated size is 52 + pixelBytes.
struct Fixture {
    std::string path;
    std::vector<uint8_t> file; // the whole CCZ file
    size_t pixelBytes = 0;
};

// Built on the first call and kept. main makes that call before the benchmarks run, so generating
// and compressing are not timed.
Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        std::vector<uint8_t> pvr(52, 0);
        // Writes the low byte first: 52 becomes 52, 0, 0, 0. Header fields not written stay zero.
        auto put32 = [&](size_t offset, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                pvr[offset + size_t(i)] = uint8_t(value >> (8 * i));
        };
        made.pixelBytes = size_t(kSide) * kSide * 4;
        put32(0, 52);
        put32(4, kSide);
        put32(8, kSide);
        put32(16, 0x12);
        put32(20, uint32_t(made.pixelBytes));
        put32(40, 0xFF);
        put32(44, 0x21525650);
        uint32_t noise = 12345;
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                // Unsigned overflow wraps, and the fixed start gives the same picture each run.
                // Bits 16 to 18 are taken because the low bits of such a generator repeat quickly;
                // they give a jitter of 0 to 7.
                noise = noise * 1103515245 + 12345;
                uint8_t jitter = uint8_t((noise >> 16) & 7);
                pvr.insert(pvr.end(), { uint8_t(x / 4 + jitter), uint8_t(y / 4), uint8_t((x + y) / 8), 255 });
            }
        }
        // compressBound gives the worst case. compress2 then lowers `length` to the real size, and
        // only that many bytes are copied into the file.
        uLongf length = compressBound(uLong(pvr.size()));
        std::vector<uint8_t> body(length);
        compress2(body.data(), &length, pvr.data(), uLong(pvr.size()), Z_DEFAULT_COMPRESSION);
        // These 12 bytes and the 4 of the size below make the 16-byte header that the zlib
        // benchmark skips. The size is that of the inflated data, high byte first, unlike the PVR
        // fields: 4194356 is written as 00 40 00 34.
        made.file = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
        for (int shift = 24; shift >= 0; shift -= 8)
            made.file.push_back(uint8_t(pvr.size() >> shift));
        made.file.insert(made.file.end(), body.begin(), body.begin() + long(length));
        const char* folder = std::getenv("TMPDIR");
        made.path = std::string(folder ? folder : "/tmp") + "/qv_bench_texture.pvr.ccz";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // anyone opens it.
        std::ofstream(made.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(made.file.data()), std::streamsize(made.file.size()));
        return made;
    }();
    return f;
}

void BM_InflateCCZBodyWithZlib(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<uint8_t> out(52 + f.pixelBytes);
    for (auto _ : state) {
        // Set anew each time: uncompress takes the buffer's room in it and leaves the size
        // written.
        uLongf length = uLongf(out.size());
        int status = uncompress(out.data(), &length, f.file.data() + 16, uLong(f.file.size() - 16));
        if (status != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts inflated bytes, as the texture benchmark does, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_InflateCCZBodyWithZlib)->Unit(benchmark::kMillisecond);

void BM_LoadTextureFromCCZFile(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        // A new texture each time, so nothing loaded carries over; letting go of it at the end of
        // the body is timed too.
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        if (!texture->initWithPVRFileAtPath_resolutionType(f.path, 0))
            state.SkipWithError("the texture did not load");
        glFinish(); // the upload is done, not queued
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(52 + f.pixelBytes));
}
BENCHMARK(BM_LoadTextureFromCCZFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Needed before any texture is uploaded. It can be tiny because nothing is drawn to it.
    auto context = platform::GLContext::createHeadless(16, 16);
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().description().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    std::printf("CCZ file: %zu bytes holding %zu bytes of pixels (%u x %u RGBA8888)\n", fixture().file.size(),
        fixture().pixelBytes, kSide, kSide);
    qvbench::TimesReporter reporter;
    qvbench::runBenchmarks(&reporter);
    double inflate = reporter.time("BM_InflateCCZBodyWithZlib");
    double load = reporter.time("BM_LoadTextureFromCCZFile");
    // Both times are needed, as the ratio divides by the inflate time: 12 ms over 10 ms prints
    // 1.20.
    if (inflate > 0 && load > 0) {
        std::printf("zlib inflate alone:          %8.2f ms\n", inflate);
        std::printf("texture from CCZ (load+GL):  %8.2f ms\n", load);
        std::printf("ratio texture / inflate:     %8.2f\n", load / inflate);
    }
    // Only now, since each iteration of the texture benchmark reads the file again.
    std::remove(fixture().path.c_str());
    CCConfiguration::purgeSharedConfiguration();
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
