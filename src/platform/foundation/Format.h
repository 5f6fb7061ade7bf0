/*
 * Captures each printf argument as a FormatArg, a kind tag plus the value, so that formatting code
 * can see what was really passed. stringWithFormat turns its arguments into an array of these
 * through the implicit constructors and hands it to stringWithFormatArgs as a span. Texts and
 * pointers are held by reference, not copied, so a FormatArg must not outlive what it was made
 * from; only a text made by describeForFormat is owned.
 */
#pragma once

// printf-style formatting with one addition: "%@" prints an object's or value's
// description. Arguments are captured type-safely, so a mismatched placeholder
// can never read the wrong bytes: it is converted where that makes sense and
// printed as "(bad argument)" otherwise.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// Declared but not defined here: passing a Ref needs the full definitions at the call, since the
// template constructor calls get() and checks the base class.
class Object;
template <typename T> class Ref;

class FormatArg {
public:
    enum class Kind { Int, UInt, Double, CString, String, Pointer, Description };

    FormatArg(bool v)
        : m_kind(Kind::Int)
        , m_int(v)
    {
    }
    FormatArg(char v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    FormatArg(signed char v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    FormatArg(unsigned char v)
        : m_kind(Kind::UInt)
        , m_uint(v)
    {
    }
    FormatArg(short v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    FormatArg(unsigned short v)
        : m_kind(Kind::UInt)
        , m_uint(v)
    {
    }
    // The value is sign-extended to 64 bits, so -1 is stored as sixteen hex F digits; m_bytes
    // keeps the 4 that tells how many of them belong to the argument.
    FormatArg(int v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    // Widening an unsigned value adds only zero bits, so m_bytes can stay at 8.
    FormatArg(unsigned v)
        : m_kind(Kind::UInt)
        , m_uint(v)
    {
    }
    FormatArg(long v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    FormatArg(unsigned long v)
        : m_kind(Kind::UInt)
        , m_uint(v)
    {
    }
    // int64_t is long on some platforms and long long on others; with an overload for both,
    // neither becomes an ambiguous call.
    FormatArg(long long v)
        : m_kind(Kind::Int)
        , m_int(v)
        , m_bytes(sizeof v)
    {
    }
    FormatArg(unsigned long long v)
        : m_kind(Kind::UInt)
        , m_uint(v)
    {
    }
    FormatArg(float v)
        : m_kind(Kind::Double)
        , m_double(v)
    {
    }
    FormatArg(double v)
        : m_kind(Kind::Double)
        , m_double(v)
    {
    }
    FormatArg(const char* v)
        : m_kind(Kind::CString)
        , m_cstring(v)
    {
    }
    FormatArg(char* v)
        : m_kind(Kind::CString)
        , m_cstring(v)
    {
    }
    FormatArg(const std::string& v)
        : m_kind(Kind::String)
        , m_text(v)
    {
    }
    FormatArg(std::string_view v)
        : m_kind(Kind::String)
        , m_text(v)
    {
    }
    FormatArg(const void* v)
        : m_kind(Kind::Pointer)
        , m_pointer(v)
    {
    }
    // A bare nullptr converts equally well to several of the pointer overloads, so without this
    // one the call would be ambiguous.
    FormatArg(std::nullptr_t)
        : m_kind(Kind::Pointer)
        , m_pointer(nullptr)
    {
    }
    FormatArg(const Object* object);
    FormatArg(const Object& object);
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Object, T>>>
    FormatArg(const Ref<T>& ref)
        : FormatArg(static_cast<const Object*>(ref.get()))
    {
    }
    // Scoped enums do not convert to integers by themselves. The underlying type picks the
    // constructor: an enum over uint8_t ends up as UInt.
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>, typename = void>
    FormatArg(E e)
        : FormatArg(static_cast<std::underlying_type_t<E>>(e))
    {
    }
    // Any other type that has `std::string describeForFormat(const T&)` found by
    // argument-dependent lookup (platform::Value has one) prints through "%@".
    template <typename T, typename = decltype(describeForFormat(std::declval<const T&>())), typename = void,
        typename = void>
    FormatArg(const T& value)
        : m_kind(Kind::Description)
        , m_owned(describeForFormat(value))
    {
        // Set in the body because m_text is declared before m_owned: in the initializer list it
        // would view a string not yet constructed.
        m_text = m_owned;
    }

    // A memberwise copy would leave m_text viewing the other object's m_owned, so copying goes
    // through the assignment, which also has to set the kind and the union.
    FormatArg(const FormatArg& other) { *this = other; }
    FormatArg& operator=(const FormatArg& other);

    Kind kind() const { return m_kind; }
    int64_t asInt() const;
    uint64_t asUInt() const;
    double asDouble() const;
    std::string asDescription() const; // what %@ prints
    const char* asCString() const; // what %s prints (null for numbers)
    const void* asPointer() const;

private:
    Kind m_kind;
    // m_kind tells which member may be read. The String constructors and the describeForFormat one
    // set none of them and use m_text instead.
    union {
        int64_t m_int;
        uint64_t m_uint;
        double m_double;
        const char* m_cstring;
        const void* m_pointer;
    };
    // Byte width of a signed argument, so "%x" of a negative int prints 32 bits.
    unsigned char m_bytes = 8;
    std::string_view m_text;
    std::string m_owned;
};

std::string stringWithFormatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args> std::string stringWithFormat(std::string_view format, const Args&... args)
{
    // An array of zero elements is not allowed, so a format without arguments passes an empty
    // span.
    if constexpr (sizeof...(Args) == 0) {
        return stringWithFormatArgs(format, {});
    } else {
        // The array lives until the call returns, and so do the caller's arguments that its views
        // point into.
        const FormatArg list[] = { FormatArg(args)... };
        return stringWithFormatArgs(format, list);
    }
}

} // namespace platform
