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

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpression.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kExprProgram = "qv-expr";

// Holds the fallback for each of the three readings; these initial values stand when --default is
// not given.
struct Defaults {
    bool boolean = false;
    int32_t integer = 0;
    float floating = 0.0f;
};

// Turns one --default text into all three fallbacks. On a false return, defaults is left
// untouched.
bool readDefaults(std::string_view text, Defaults& defaults)
{
    if (text == "true" || text == "false") {
        bool value = text == "true";
        // "true" becomes true, 1 and 1.0; "false" becomes false, 0 and 0.0.
        defaults = { value, value ? 1 : 0, value ? 1.0f : 0.0f };
        return true;
    }
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    std::string copy(text);
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    // The empty check is needed because strtod on "" leaves end at the terminator, which would
    // pass as fully read. Trailing text such as "5x" stops end at 'x' and is refused.
    if (copy.empty() || *end != '\0')
        return false;
    platform::Value value(number);
    // Non-zero counts as true, so 0.5 gives true and 0.5f, with the integer left to
    // Value::intValue().
    defaults = { number != 0, value.intValue(), static_cast<float>(number) };
    return true;
}

// A path to an existing file is read; anything else is taken as JSON text.
platform::Expected<platform::Value> readDataSource(const std::string& argument)
{
    // With an error_code the check returns false instead of throwing, for example when inline JSON
    // is too long to be a file name; the text then goes to the JSON parser.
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
    // The parser keeps references to the strings below and fills them during parse, so they must
    // outlive it.
    Defaults defaults;
    std::string expressionText;
    std::string dataArgument;
    std::string defaultText;
    CLI::App app("Evaluates EXPRESSION against JSON-DATA-SOURCE (a JSON file, or else inline JSON text; an empty\n"
                 "dictionary when absent) and prints\n"
                 "  bool: true|false\n"
                 "  int: N\n"
                 "  float: X\n"
                 "Each reading gives its default when the text does not parse or the evaluation fails:\n"
                 "false, 0 and 0.0, or all three from --default V (true, false or a number).",
        kExprProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--default", defaultText, "The default of every reading: true, false or a number")->type_name("V");
    app.add_option("EXPRESSION", expressionText, "The expression")->required()->type_name("EXPRESSION");
    app.add_option("JSON-DATA-SOURCE", dataArgument, "A JSON file, or inline JSON text")->type_name("JSON-DATA-SOURCE");
    // A returned status ends the run with that exit code; past this point the bound strings hold
    // the arguments.
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    if (!defaultText.empty() && !readDefaults(defaultText, defaults))
        return platform::CommandLine::usageError(app, "--default needs true, false or a number");

    platform::Value data = platform::Value::dictionary();
    // An empty argument counts as absent, so the empty dictionary stays.
    if (!dataArgument.empty()) {
        platform::Expected<platform::Value> read = readDataSource(dataArgument);
        if (!read)
            return platform::CommandLine::fail(kExprProgram,
                "cannot read the data source " + dataArgument + ": " + read.error().localizedDescription());
        data = *read;
    }

    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(expressionText);
    platform::Value forBool = data, forInteger = data, forFloat = data;
    // A reading that fails yields the default passed here, and the exit status is still 0.
    bool boolean = expression->boolValueWithDefault_dataSource(defaults.boolean, LXDataSource::mutableValues(forBool));
    int32_t integer
        = expression->integerValueWithDefault_dataSource(defaults.integer, LXDataSource::mutableValues(forInteger));
    // Printed below with %g, which keeps six significant digits: 1234567 shows as 1.23457e+06.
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
