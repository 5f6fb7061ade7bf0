// `qv-data load`: a JSON archive file loaded into the probe's demo store item,
// as a person would try it on the command line.

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

#ifdef QV_DATA_PROBE
const char* const kLoadProbe = QV_DATA_PROBE;
#else
const char* const kLoadProbe = "";
#endif

// Runs the probe with TZ=UTC; its standard output, and its exit status through `status`.
std::string runProbe(const std::string& arguments, int& status)
{
    // Standard error is merged into the returned text, so a failure message shows up in the
    // assertion output. The fixed time zone keeps the printed release date independent of the
    // machine.
    return testsupport::runShellCommand(
        "TZ=UTC0 " + testsupport::shellQuoted(kLoadProbe) + " " + arguments + " 2>&1", &status);
}

} // namespace

// Loads one item with two deliberate flaws, a plain string among the prices and an unknown key.
// Neither may fail the load: the string is dropped from the prices, and each flaw leaves one line
// in the log. Text is converted to the property's type, so "7" prints as 7.
TEST(Core_DataProbeLoad, PrintsLoadedPropertiesAndTheLoadingLog)
{
    if (!*kLoadProbe || !fs::exists(kLoadProbe))
        GTEST_SKIP() << "qv-data is not built";
    const char* home = std::getenv("QUILLVALE_HOME");
    fs::path file = fs::path(home ? home : fs::temp_directory_path().c_str()) / "probe-load-item.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the probe reads it.
    std::ofstream(file) << R"({"class": "DemoStoreItem", "identifier": "house_cottage", "sort_index": "7",
        "item_ids": ["hut", "well"], "prices": [{"currency": "gems", "amount": "3"}, "cheap"],
        "release_date": "06/30/2012", "colour": "red"})";

    int status = -1;
    std::string output = runProbe("load DemoStoreItem '" + file.string() + "'", status);
    fs::remove(file);

    EXPECT_EQ(status, 0) << output;
    for (const char* line : {
             "DemoStoreItem\n",
             "  identifier = \"house_cottage\"\n",
             "  sortIndex = 7\n",
             "  itemIds = [\"hut\",\"well\"]\n",
             "  prices = [{\"class\":\"DemoPrice\",\"currency\":\"gems\",\"amount\":3}]\n",
             "  releaseDate = \"2012-06-30 00:00:00 +0000\"\n",
             "log (2 lines)\n"
             "  *** Archive info for DemoPrice is string, not a dictionary\n"
             "  Undefined key colour sent to class DemoStoreItem\n",
         }) {
        // Each piece is searched for separately, so other output may surround it; the log is one
        // piece, which also fixes the order of its lines.
        EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n" << output;
    }

    runProbe("load NoSuchClass '" + file.string() + "'", status);
    EXPECT_NE(status, 0);
}
