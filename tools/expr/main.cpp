// qv-expr: evaluates a content expression the way the game does, against a
// JSON data source, and prints its three readings:
//
//   $ qv-expr 'player.level >= 5 && price < 200' '{"player": {"level": 7}, "price": 120}'
//   bool: true
//   int: 1
//   float: 1
//
// Each reading starts from its own copy of the data source, so assignments
// ("visits += 1") show the same result on every line.

#include "core/expression/LXDataSource.h"
#include "core/expression/LXExpression.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kUsage = "usage: qv-expr [--default V] EXPRESSION [JSON-DATA-SOURCE]\n"
                               "\n"
                               "Evaluates EXPRESSION against JSON-DATA-SOURCE (a JSON file, or else inline\n"
                               "JSON text; an empty dictionary when absent) and prints\n"
                               "  bool: true|false\n"
                               "  int: N\n"
                               "  float: X\n"
                               "Each reading gives its default when the text does not parse or the\n"
                               "evaluation fails: false, 0 and 0.0, or all three from --default V\n"
                               "(true, false or a number).\n";

struct Defaults {
    bool boolean = false;
    int32_t integer = 0;
    float floating = 0.0f;
};

bool readDefaults(std::string_view text, Defaults& defaults)
{
    if (text == "true" || text == "false") {
        bool value = text == "true";
        defaults = { value, value ? 1 : 0, value ? 1.0f : 0.0f };
        return true;
    }
    std::string copy(text);
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    if (copy.empty() || *end != '\0')
        return false;
    platform::Value value(number);
    defaults = { number != 0, value.intValue(), static_cast<float>(number) };
    return true;
}

// A path to an existing file is read; anything else is taken as JSON text.
platform::Expected<platform::Value> readDataSource(const std::string& argument)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(argument, error)) {
        platform::Expected<std::string> text = platform::readTextFile(argument);
        if (!text)
            return text.error();
        return platform::parseJSON(*text);
    }
    return platform::parseJSON(argument);
}

} // namespace

int main(int argc, char** argv)
{
    Defaults defaults;
    std::string expressionText;
    std::string dataArgument;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--default") {
            if (i + 1 >= argc || !readDefaults(argv[++i], defaults)) {
                std::fputs("qv-expr: --default needs true, false or a number\n", stderr);
                return 2;
            }
            continue;
        }
        if (positional == 0)
            expressionText = argument;
        else if (positional == 1)
            dataArgument = argument;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
        ++positional;
    }
    if (positional == 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    platform::Value data = platform::Value::dictionary();
    if (!dataArgument.empty()) {
        platform::Expected<platform::Value> read = readDataSource(dataArgument);
        if (!read) {
            std::fprintf(
                stderr, "qv-expr: cannot read the data source: %s\n", read.error().localizedDescription().c_str());
            return 2;
        }
        data = *read;
    }

    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(expressionText);
    platform::Value forBool = data, forInteger = data, forFloat = data;
    bool boolean = expression->boolValueWithDefault_dataSource(defaults.boolean, LXDataSource::mutableValues(forBool));
    int32_t integer
        = expression->integerValueWithDefault_dataSource(defaults.integer, LXDataSource::mutableValues(forInteger));
    float floating
        = expression->floatValueWithDefault_dataSource(defaults.floating, LXDataSource::mutableValues(forFloat));
    std::printf("bool: %s\nint: %d\n", boolean ? "true" : "false", integer);
    // The sign of a not-a-number means nothing to a reader.
    if (std::isnan(floating))
        std::printf("float: nan\n");
    else
        std::printf("float: %g\n", double(floating));
    return 0;
}
