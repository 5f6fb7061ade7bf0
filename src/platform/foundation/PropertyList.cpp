/*
 * Turns property-list bytes into a Value tree. A file is read whole and its leading bytes choose
 * between the binary reader, declared elsewhere, and the XML one built here. For XML, the parser
 * calls the builder at element starts, text and element ends; open containers wait on a stack, and
 * a finished value goes to the container on top or becomes the root. The builder stops a bad
 * document by calling back into the parser, so the pointer they share must be set before parsing
 * starts.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/XMLParser.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

// XML failures share one domain and code, so the description is what tells them apart.
Error plistXMLError(const std::string& message)
{
    return Error(PropertyListErrorDomain, PropertyListReadCorruptError,
        Value::dictionary({ { "NSLocalizedDescription", "XML property list: " + message } }));
}

std::string plistXMLTrimmed(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// Six bits per character are shifted in and a byte is taken out once eight are there. "TWFu" gives
// 19, 22, 5, 46: after the second, 12 bits hold 1238, and 1238 >> 4 is 77, the first byte. Bits
// left over at the end are dropped, so "TQ==" yields the single byte 77.
bool plistXMLDecodeBase64(std::string_view text, std::vector<uint8_t>& out)
{
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            return false;
        // Old high bits are never masked: they fall off the unsigned buffer, and the cast to
        // uint8_t below keeps the low eight.
        buffer = (buffer << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(buffer >> bits));
        }
    }
    return true;
}

// "2010-01-31T12:00:00Z", the only date form property lists write.
bool plistXMLParseDate(const std::string& text, Date& date)
{
    std::tm parts {};
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone)
            != 7
        || zone != 'Z')
        return false;
    // std::tm counts years from 1900 and months from 0, so 2010-01 becomes 110 and 0. timegm reads
    // the fields as UTC, where mktime would apply the local zone.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    date.secondsSince1970 = double(timegm(&parts));
    return true;
}

// Builds the tree while the parser walks the document: containers on a stack, the
// scalar being read collects its text until its end tag.
class PlistXMLBuilder final : public XMLParserDelegate {
public:
    // Holds a reference to the caller's pointer, since the parser is constructed from this builder
    // and does not exist yet.
    explicit PlistXMLBuilder(XMLParser*& parser)
        : m_parser(parser)
    {
    }

    Value takeRoot() { return std::move(m_root); }
    bool hasRoot() const { return m_hasRoot; }

    void didStartElement(const std::string& name, const XMLAttributes&) override
    {
        m_text.clear();
        if (name == "plist") {
            // The stack test also catches a <plist> nested in a container.
            if (m_sawPlist || !m_stack.empty())
                return refuse("misplaced <plist>");
            m_sawPlist = true;
            return;
        }
        if (!m_sawPlist)
            return refuse("document is not a <plist>");
        if (name == "dict" || name == "array") {
            m_stack.push_back({ name == "dict" ? Value::dictionary() : Value::array(), {}, false });
            return;
        }
        if (name == "key") {
            // hasKey means a key still waits for its value, so two keys in a row are refused here.
            if (m_stack.empty() || !m_stack.back().value.isDictionary() || m_stack.back().hasKey)
                return refuse("<key> outside a dictionary or without a value");
            m_inScalar = true;
            return;
        }
        static constexpr const char* kScalars[] = { "string", "integer", "real", "true", "false", "date", "data" };
        for (const char* scalar : kScalars) {
            if (name == scalar) {
                m_inScalar = true;
                return;
            }
        }
        refuse("unknown element <" + name + ">");
    }

    void didEndElement(const std::string& name) override
    {
        if (name == "plist")
            return;
        if (name == "dict" || name == "array") {
            // The frame is popped before place() runs, so that place() sees the parent on top, or
            // an empty stack for the root.
            Frame frame = std::move(m_stack.back());
            m_stack.pop_back();
            if (frame.hasKey)
                return refuse("dictionary key without a value");
            return place(std::move(frame.value));
        }
        m_inScalar = false;
        if (name == "key") {
            // The moved-from text needs no reset here: the next start tag clears it.
            m_stack.back().key = std::move(m_text);
            m_stack.back().hasKey = true;
            return;
        }
        Value value;
        // The message can still quote m_text: only the string case moves it out, and that case
        // cannot fail.
        if (!scalar(name, value))
            return refuse("malformed <" + name + "> \"" + m_text.substr(0, 40) + "\"");
        place(std::move(value));
    }

    void foundCharacters(std::string_view text) override
    {
        // Drops the indentation between tags, which belongs to no value.
        if (m_inScalar)
            m_text.append(text);
    }

private:
    struct Frame {
        Value value;
        std::string key;
        bool hasKey = false;
    };

    void refuse(const std::string& reason) { m_parser->abortParsing(reason); }

    bool scalar(const std::string& name, Value& value)
    {
        // Strings keep their surrounding white space; numbers and dates are trimmed below.
        if (name == "string") {
            value = Value(std::move(m_text));
            return true;
        }
        if (name == "true" || name == "false") {
            value = Value(name == "true");
            return true;
        }
        std::string text = plistXMLTrimmed(m_text);
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (name == "integer") {
            // from_chars accepts a minus sign but no plus sign.
            if (!text.empty() && text[0] == '+')
                ++first;
            int64_t signedValue = 0;
            if (auto [end, ec] = std::from_chars(first, last, signedValue); ec == std::errc() && end == last) {
                value = Value(static_cast<long long>(signedValue));
                return true;
            }
            // Second try for values above the signed maximum: 18446744073709551615 fails as
            // int64_t and fits here. A negative number below the signed range fails both, as the
            // unsigned form takes no minus.
            uint64_t unsignedValue = 0;
            auto [end, ec] = std::from_chars(first, last, unsignedValue);
            value = Value(static_cast<unsigned long long>(unsignedValue));
            return ec == std::errc() && end == last && !text.empty();
        }
        if (name == "real") {
            double number = 0;
            auto [end, ec] = std::from_chars(first, last, number);
            value = Value(number);
            return ec == std::errc() && end == last && !text.empty();
        }
        if (name == "date") {
            Date date;
            if (!plistXMLParseDate(text, date))
                return false;
            value = Value(date);
            return true;
        }
        // What remains is "data": didStartElement lets no other scalar name through.
        std::vector<uint8_t> bytes;
        if (!plistXMLDecodeBase64(m_text, bytes))
            return false;
        value = Value::data(std::move(bytes));
        return true;
    }

    void place(Value value)
    {
        // An empty stack means the value is the document's root, and there may be one.
        if (m_stack.empty()) {
            if (m_hasRoot)
                return refuse("more than one root object");
            m_root = std::move(value);
            m_hasRoot = true;
            return;
        }
        Frame& top = m_stack.back();
        if (top.value.isArray()) {
            top.value.append(std::move(value));
            return;
        }
        if (!top.hasKey)
            return refuse("dictionary value without a key");
        top.value.set(top.key, std::move(value));
        // The key is used up, so the next value needs its own.
        top.hasKey = false;
    }

    XMLParser*& m_parser;
    std::vector<Frame> m_stack;
    std::string m_text;
    Value m_root;
    bool m_hasRoot = false;
    bool m_sawPlist = false;
    bool m_inScalar = false;
};

} // namespace

Expected<Value> valueFromXMLPropertyList(std::span<const uint8_t> bytes)
{
    // Null until the parser exists; refuse() dereferences it, so it is set before parse().
    XMLParser* current = nullptr;
    PlistXMLBuilder builder(current);
    XMLParser::Limits limits;
    limits.maxDocumentBytes = kMaxPropertyListFileBytes;
    // Bounds how deeply elements may nest, and with it the builder's stack.
    limits.maxDepth = 128;
    XMLParser parser(builder, limits);
    current = &parser;
    if (Expected<void> parsed = parser.parse(bytes); !parsed)
        return plistXMLError(parsed.error().localizedDescription());
    // An empty <plist> parses without error but leaves nothing to return.
    if (!builder.hasRoot())
        return plistXMLError("no root object");
    return builder.takeRoot();
}

Expected<Value> valueFromPropertyList(std::span<const uint8_t> bytes)
{
    static constexpr char kBinaryMagic[] = "bplist";
    // The length is tested first so that memcmp does not read past a shorter input; the array's
    // terminator is left out of the comparison.
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), kBinaryMagic, 6) == 0)
        return valueFromBinaryPropertyList(bytes);
    return valueFromXMLPropertyList(bytes);
}

Expected<Value> readPropertyListFile(const std::filesystem::path& path)
{
    // The size cap is given to the read itself, so it covers the binary form too.
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxPropertyListFileBytes);
    if (!bytes)
        return bytes.error();
    return valueFromPropertyList(*bytes);
}

} // namespace platform
