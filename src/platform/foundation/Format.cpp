/*
 * Builds text from a printf-style format and arguments that carry their own kind.
 * stringWithFormatArgs parses each directive, takes the arguments in order and passes both to
 * appendConversion, which reads the value through a FormatArg accessor. Numbers and pointers then
 * go through snprintf, while text and characters are padded here. Because the kind is known at run
 * time, a mismatch gives a converted value, a zero or a marker in the text instead of misread
 * memory.
 */
#include "platform/foundation/Format.h"

#include "platform/foundation/Object.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace platform {

// The description is a temporary, so it is kept in m_owned and m_text views that copy. A null
// object is not called and becomes "(null)".
FormatArg::FormatArg(const Object* object)
    : m_kind(Kind::Description)
    , m_pointer(nullptr)
{
    m_owned = object ? object->description() : "(null)";
    m_text = m_owned;
}

FormatArg::FormatArg(const Object& object)
    : FormatArg(&object)
{
}

// Copying the view unchanged would leave a description pointing into the other argument's m_owned,
// which may be destroyed first.
FormatArg& FormatArg::operator=(const FormatArg& other)
{
    if (this == &other)
        return *this;
    m_kind = other.m_kind;
    m_bytes = other.m_bytes;
    m_uint = other.m_uint;
    m_owned = other.m_owned;
    // A description owns its text; other strings point at the caller's buffer.
    m_text = other.m_kind == Kind::Description ? std::string_view(m_owned) : other.m_text;
    return *this;
}

// A double loses its fraction, so 2.9 gives 2; an unsigned value above the signed range comes out
// negative. Text gives 0.
int64_t FormatArg::asInt() const
{
    switch (m_kind) {
    case Kind::Int:
        return m_int;
    case Kind::UInt:
        return static_cast<int64_t>(m_uint);
    case Kind::Double:
        return static_cast<int64_t>(m_double);
    case Kind::Pointer:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_pointer));
    default:
        return 0;
    }
}

uint64_t FormatArg::asUInt() const
{
    if (m_kind == Kind::UInt)
        return m_uint;
    uint64_t bits = static_cast<uint64_t>(asInt());
    // Cuts a sign-extended value back to its original width: a 4-byte -1 is masked with
    // 0xFFFFFFFF, so %x prints eight f's rather than sixteen. Eight bytes are left out because a
    // shift by 64 is undefined.
    if (m_kind == Kind::Int && m_bytes < 8)
        bits &= (uint64_t { 1 } << (8 * m_bytes)) - 1;
    return bits;
}

double FormatArg::asDouble() const
{
    switch (m_kind) {
    case Kind::Int:
        return static_cast<double>(m_int);
    case Kind::UInt:
        return static_cast<double>(m_uint);
    case Kind::Double:
        return m_double;
    default:
        return 0;
    }
}

// Gives any kind a readable form, which is what lets %@ take numbers as well as objects. Doubles
// use %g, so 0.5 gives "0.5" and 1000000.0 gives "1e+06".
std::string FormatArg::asDescription() const
{
    char buffer[64];
    switch (m_kind) {
    case Kind::Int:
        return std::to_string(m_int);
    case Kind::UInt:
        return std::to_string(m_uint);
    case Kind::Double:
        std::snprintf(buffer, sizeof buffer, "%g", m_double);
        return buffer;
    case Kind::CString:
        return m_cstring ? m_cstring : "(null)";
    case Kind::String:
    case Kind::Description:
        return std::string(m_text);
    case Kind::Pointer:
        if (!m_pointer)
            return "(null)";
        std::snprintf(buffer, sizeof buffer, "%p", m_pointer);
        return buffer;
    }
    return {};
}

const void* FormatArg::asPointer() const
{
    switch (m_kind) {
    case Kind::Pointer:
        return m_pointer;
    case Kind::CString:
        return m_cstring;
    case Kind::String:
    case Kind::Description:
        return m_text.data();
    default:
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(asUInt()));
    }
}

namespace {

// One parsed directive. A width or precision of -1 means not given, which differs from an explicit
// precision of 0.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Cuts first and pads afterwards, both counted in bytes. "%-6.3s" with "quill" gives "qui" and
// three spaces. Padding is made of spaces even when the flags hold a zero.
void appendPadded(std::string& out, std::string_view text, const Directive& directive)
{
    if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(directive.precision));
    size_t pad
        = directive.width > 0 && static_cast<size_t>(directive.width) > text.size() ? directive.width - text.size() : 0;
    bool left = directive.flags.find('-') != std::string::npos;
    if (!left)
        out.append(pad, ' ');
    out.append(text);
    if (left)
        out.append(pad, ' ');
}

// Rebuilds a format for one value. The length text must match the type V, since snprintf trusts
// it: "%05d" with 42 becomes "%05lld" and prints 00042.
template <typename V> void appendPrintf(std::string& out, const Directive& directive, const char* length, V value)
{
    std::string f(1, '%');
    f += directive.flags;
    if (directive.width >= 0)
        f += std::to_string(directive.width);
    if (directive.precision >= 0)
        f.append(1, '.').append(std::to_string(directive.precision));
    f += length;
    f += directive.conversion;
    char small[128];
    int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0)
        return;
    // snprintf returns the full length without the terminator, so a result of 128 no longer fits
    // the small buffer. The second pass then has room for n + 1 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Encodes one code point as UTF-8: 0xE9 takes the two-byte branch and becomes C3 A9. Values from
// 0x110000 up append nothing.
void appendUnichar(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendConversion(std::string& out, const Directive& directive, const FormatArg& arg)
{
    using Kind = FormatArg::Kind;
    switch (directive.conversion) {
    case 'd':
    case 'i':
        appendPrintf(out, directive, "ll", static_cast<long long>(arg.asInt()));
        return;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        appendPrintf(out, directive, "ll", static_cast<unsigned long long>(arg.asUInt()));
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        appendPrintf(out, directive, "", arg.asDouble());
        return;
    case 'c':
    case 'C': {
        std::string ch;
        appendUnichar(ch, static_cast<uint32_t>(arg.asUInt()));
        appendPadded(out, ch, directive);
        return;
    }
    case 'p':
        appendPrintf(out, directive, "", arg.asPointer());
        return;
    case 's':
    case '@':
        // %s accepts only the text kinds, whereas %@ shares the code below and accepts every kind.
        if (directive.conversion == 's' && arg.kind() != Kind::CString && arg.kind() != Kind::String
            && arg.kind() != Kind::Description) {
            appendPadded(out, "(bad argument)", directive);
            return;
        }
        appendPadded(out, arg.asDescription(), directive);
        return;
    // The argument has already been taken, so later directives keep their place in the list.
    default:
        out += "(bad format)";
    }
}

} // namespace

std::string stringWithFormatArgs(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t next = 0;
    size_t i = 0;
    // Supplies the value for a '*' and uses up an argument; when none is left it gives 0.
    auto takeInt = [&]() -> int { return next < args.size() ? static_cast<int>(args[next++].asInt()) : 0; };
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        // A lone percent sign at the very end is dropped.
        if (i >= format.size())
            break;
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Directive directive;
        // The test advances i before either branch runs, so i - 1 is the flag just read. An
        // apostrophe is skipped and never reaches snprintf.
        while (i < format.size() && std::strchr("-+ #0'", format[i]))
            directive.flags += format[i++] == '\'' ? "" : std::string(1, format[i - 1]);
        if (i < format.size() && format[i] == '*') {
            ++i;
            directive.width = takeInt();
            // As in C, a negative width from an argument means left alignment: -8 becomes the '-'
            // flag with width 8.
            if (directive.width < 0) {
                directive.flags += '-';
                directive.width = -directive.width;
            }
        } else {
            // The -1 stays when there are no digits. For "12" the width goes from -1 to 1 and then
            // to 12.
            for (directive.width = -1; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                directive.width = (directive.width < 0 ? 0 : directive.width * 10) + (format[i] - '0');
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            // A dot without digits means precision 0. A negative precision from an argument is
            // kept and later treated as not given.
            directive.precision = 0;
            if (i < format.size() && format[i] == '*') {
                ++i;
                directive.precision = takeInt();
            } else {
                for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                    directive.precision = directive.precision * 10 + (format[i] - '0');
            }
        }
        // Length modifiers are irrelevant: arguments carry their own type.
        while (i < format.size() && std::strchr("hlqLjztI", format[i]))
            ++i;
        // The format ended inside a directive, so the unfinished part prints nothing.
        if (i >= format.size())
            break;
        directive.conversion = format[i++];
        // Reports the gap in the text and carries on, so the rest of the format is still printed.
        if (next >= args.size()) {
            out += "(missing argument)";
            continue;
        }
        appendConversion(out, directive, args[next++]);
    }
    return out;
}

} // namespace platform
