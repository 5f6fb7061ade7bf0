/*
 * Converts Value trees to and from binary property lists, the format that begins with "bplist00".
 * The writer works in two passes: it first flattens the tree into numbered nodes, then writes each
 * node and records where it starts, and ends with the offset table and trailer. The reader goes
 * the other way, from the trailer through the offset table to the root object, and follows
 * references recursively. It checks positions against the object area and refuses cycles, deep
 * nesting and runaway sharing; the first failure found becomes the error returned. Both classes
 * gather state as they work and serve one call each.
 */
#include "platform/foundation/BinaryPropertyList.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace {

constexpr uint8_t kMagic[8] = { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
// Six filler bytes, the offset size, the reference size, then three 8-byte numbers for object
// count, root index and table position: 6 + 1 + 1 + 24 = 32.
constexpr size_t kTrailerSize = 32;
// Dates count from the reference date (2001) in the file, from 1970 in a Value.
// Far beyond any real property list, well within the stack of every thread.
constexpr size_t kMaxDepth = 512;

// The high four bits give the kind and the low four a size or count, so 0x53 is ASCII text of
// three bytes. Null, the booleans and dates are matched as whole bytes instead.
enum Marker : uint8_t {
    NullMarker = 0x00,
    FalseMarker = 0x08,
    TrueMarker = 0x09,
    IntMarker = 0x10,
    RealMarker = 0x20,
    DateMarker = 0x33,
    DataMarker = 0x40,
    AsciiMarker = 0x50,
    Utf16Marker = 0x60,
    UidMarker = 0x80,
    ArrayMarker = 0xA0,
    SetMarker = 0xC0,
    DictMarker = 0xD0,
};

Error corrupt(const std::string& reason)
{
    return Error(PropertyListErrorDomain, PropertyListReadCorruptError,
        Value::dictionary({ { "NSLocalizedDescription", Value("damaged property list: " + reason) } }));
}

Error invalid(const std::string& reason)
{
    return Error(PropertyListErrorDomain, PropertyListWriteInvalidError,
        Value::dictionary({ { "NSLocalizedDescription", Value("cannot write property list: " + reason) } }));
}

// Bytes needed for an unsigned number: 1, 2, 4 or 8.
uint8_t widthOf(uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

// ---- UTF-8 and UTF-16 ----------------------------------------------------------------

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// False for text that is not well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
bool utf8ToUtf16(std::string_view text, std::u16string& out)
{
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The leading bits give the length of the sequence: 110 starts two bytes, 1110 three and
        // 11110 four. A stray continuation byte, or a lead of 0xF8 and above, gives 0 and is
        // refused.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask drops the length bits of the lead byte; for a three-byte sequence 0x7F >> 3
        // leaves 0x0F.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: the lowest code that really needs that many bytes. The pair C0 80
        // decodes to 0, below 0x80, and is refused as overlong.
        static constexpr uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            // Codes past 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
            // upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return true;
}

// The code must be a valid one, as nothing is checked here: the callers pass single bytes, or
// UTF-16 in which lone surrogates are already replaced. For example, 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// ---- Writing -------------------------------------------------------------------------

class Writer {
public:
    // The value must stay alive and unchanged during the call, because the nodes hold pointers and
    // views into it.
    Expected<std::vector<uint8_t>> write(const Value& root)
    {
        // The root is collected first and so gets index 0, which the trailer relies on.
        if (auto index = collect(root, 0); !index)
            return index.error();
        // The width must be settled before any container is written, since references are part of
        // its bytes. The highest index decides: 256 nodes still fit one byte, 257 need two.
        m_refSize = widthOf(m_nodes.size() - 1);
        m_out.assign(std::begin(kMagic), std::end(kMagic));
        std::vector<uint64_t> offsets;
        offsets.reserve(m_nodes.size());
        for (const Node& node : m_nodes) {
            // Entry i of the table belongs to node i, so nodes have to be written in the order of
            // their indexes.
            offsets.push_back(m_out.size());
            if (auto written = writeNode(node); !written)
                return written.error();
        }
        uint64_t tableOffset = m_out.size();
        // Offsets grow as nodes are written, so the last is the largest and its width suits them
        // all.
        uint8_t offsetSize = widthOf(offsets.empty() ? 0 : offsets.back());
        for (uint64_t offset : offsets)
            appendBigEndian(offset, offsetSize);
        m_out.insert(m_out.end(), 6, 0); // unused, sort version
        m_out.push_back(offsetSize);
        m_out.push_back(m_refSize);
        appendBigEndian(m_nodes.size(), 8);
        appendBigEndian(0, 8); // the root is the first object
        appendBigEndian(tableOffset, 8);
        return std::move(m_out);
    }

private:
    // One object of the file: a value, or the text of a dictionary key.
    struct Node {
        // Null for a dictionary key; writeNode() looks at isText first and so does not follow it.
        const Value* value = nullptr;
        // A view into the tree being written, not a copy.
        std::string_view text; // with isText
        bool isText = false;
        // For an array, its items in order; for a dictionary, all the keys and then all the
        // values.
        std::vector<uint64_t> refs;
    };

    // Gives back the index of the node that stands for the value. The root has depth 0, so a value
    // may lie up to 512 levels below it.
    Expected<uint64_t> collect(const Value& value, size_t depth)
    {
        if (depth > kMaxDepth)
            return invalid("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        switch (value.type()) {
        case Value::Type::Object:
            return invalid("an object value (" + value.description() + ") has no property-list form");
        case Value::Type::String:
            return intern(value.stringView(), &value);
        case Value::Type::Array:
        case Value::Type::Dictionary:
            return collectContainer(value, depth);
        default:
            // Numbers, dates, data and the like get a node for each occurrence; text alone is
            // shared.
            m_nodes.push_back(Node { &value, {}, false, {} });
            return m_nodes.size() - 1;
        }
    }

    Expected<uint64_t> collectContainer(const Value& value, size_t depth)
    {
        uint64_t index = m_nodes.size();
        // The node is added before its children so that the container takes the lower index. Its
        // references are filled in at the end, when the children's indexes are known.
        m_nodes.push_back(Node { &value, {}, false, {} });
        std::vector<uint64_t> refs;
        if (value.isArray()) {
            for (const Value& item : value.arrayItems()) {
                auto child = collect(item, depth + 1);
                if (!child)
                    return child.error();
                refs.push_back(*child);
            }
        } else {
            const auto& entries = value.dictionaryEntries();
            // The format wants the keys together ahead of the values: the entries a: 1 and b: 2
            // give references to a, b, 1, 2.
            for (const Value::Entry& entry : entries)
                refs.push_back(intern(entry.key, nullptr));
            for (const Value::Entry& entry : entries) {
                auto child = collect(entry.value, depth + 1);
                if (!child)
                    return child.error();
                refs.push_back(*child);
            }
        }
        // Reached by index, because adding children may have moved the vector's storage and left a
        // reference to the node dangling.
        m_nodes[index].refs = std::move(refs);
        return index;
    }

    // Equal texts share one object, as dictionary keys repeat across records.
    uint64_t intern(std::string_view text, const Value* value)
    {
        // The size of m_nodes is the index that the push below will take; for text already known,
        // the stored index stays. Keys and string values share this map, so a value "name" and a
        // key "name" are one object.
        auto [it, added] = m_strings.try_emplace(text, m_nodes.size());
        if (added)
            m_nodes.push_back(Node { value, text, true, {} });
        return it->second;
    }

    Expected<void> writeNode(const Node& node)
    {
        if (node.isText)
            return writeString(node.text);
        const Value& value = *node.value;
        switch (value.type()) {
        case Value::Type::Null:
            m_out.push_back(NullMarker);
            break;
        case Value::Type::Bool:
            m_out.push_back(value.boolValue() ? TrueMarker : FalseMarker);
            break;
        case Value::Type::Int:
            writeSigned(value.longLongValue());
            break;
        case Value::Type::UInt:
            writeUnsigned(value.unsignedLongLongValue());
            break;
        case Value::Type::Double:
            // The low bits hold the power of two of the width: 3 stands for 8 bytes.
            m_out.push_back(RealMarker | 3);
            appendBigEndian(std::bit_cast<uint64_t>(value.doubleValue()), 8);
            break;
        case Value::Type::Date:
            m_out.push_back(DateMarker);
            appendBigEndian(std::bit_cast<uint64_t>(value.dateValue().secondsSince1970 - kReferenceDateSince1970), 8);
            break;
        case Value::Type::Data:
            writeMarker(DataMarker, value.dataValue().size());
            m_out.insert(m_out.end(), value.dataValue().begin(), value.dataValue().end());
            break;
        case Value::Type::Array:
            writeMarker(ArrayMarker, node.refs.size());
            writeRefs(node.refs);
            break;
        case Value::Type::Dictionary:
            // The references hold a key and a value for each entry, so the entry count is half
            // their number.
            writeMarker(DictMarker, node.refs.size() / 2);
            writeRefs(node.refs);
            break;
        default:
            return invalid("unexpected value kind");
        }
        return {};
    }

    Expected<void> writeString(std::string_view text)
    {
        if (isAscii(text)) {
            writeMarker(AsciiMarker, text.size());
            m_out.insert(m_out.end(), text.begin(), text.end());
            return {};
        }
        // Text beyond ASCII is stored as UTF-16, and its count is in 16-bit units rather than
        // bytes or characters: "é" counts one, a character above U+FFFF counts two.
        std::u16string units;
        if (!utf8ToUtf16(text, units))
            return invalid("text is not valid UTF-8");
        writeMarker(Utf16Marker, units.size());
        for (char16_t unit : units)
            appendBigEndian(unit, 2);
        return {};
    }

    // Non-negative numbers in the fewest bytes (1, 2 or 4 are read as unsigned),
    // negative ones in 8 bytes of two's complement.
    void writeSigned(int64_t number)
    {
        // The marker holds the exponent of the width: 200 is written as 10 C8, and 300 needs two
        // bytes and becomes 11 01 2C.
        uint8_t width = number < 0 ? 8 : widthOf(static_cast<uint64_t>(number));
        m_out.push_back(static_cast<uint8_t>(IntMarker | std::countr_zero(width)));
        appendBigEndian(static_cast<uint64_t>(number), width);
    }

    // Beyond the signed range: a 16-byte integer whose high half is zero.
    void writeUnsigned(uint64_t number)
    {
        // Eight-byte integers are read back as signed, so a number may take that form just up to
        // the signed maximum.
        if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return writeSigned(static_cast<int64_t>(number));
        m_out.push_back(IntMarker | 4);
        appendBigEndian(0, 8);
        appendBigEndian(number, 8);
    }

    void writeMarker(uint8_t kind, uint64_t count)
    {
        // Counts up to 14 fit in the marker. The low bits 0x0F announce that an integer object
        // with the count follows, so an array of 20 items starts AF 10 14.
        if (count < 15) {
            m_out.push_back(static_cast<uint8_t>(kind | count));
            return;
        }
        m_out.push_back(kind | 0x0F);
        writeSigned(static_cast<int64_t>(count));
    }

    void writeRefs(const std::vector<uint64_t>& refs)
    {
        for (uint64_t ref : refs)
            appendBigEndian(ref, m_refSize);
    }

    void appendBigEndian(uint64_t number, uint8_t width)
    {
        // The most significant byte goes first. Bits above the width are dropped by the cast, so
        // the width must be large enough for the number.
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            m_out.push_back(static_cast<uint8_t>(number >> shift));
    }

    // A node's position here is its object number in the file.
    std::vector<Node> m_nodes;
    // Text to node index. The keys are views into the tree being written, like the nodes' own
    // text.
    std::unordered_map<std::string_view, uint64_t> m_strings;
    std::vector<uint8_t> m_out;
    uint8_t m_refSize = 1;
};

// ---- Reading -------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    Expected<Value> read()
    {
        // The minimum of 40 bytes also lets readTrailer() subtract the trailer size without
        // wrapping.
        if (m_bytes.size() < sizeof kMagic + kTrailerSize || std::memcmp(m_bytes.data(), kMagic, sizeof kMagic) != 0)
            return corrupt("not a binary property list");
        if (!readTrailer())
            return corrupt(m_failure);
        // These tables are sized by a count from the file, which is why readTrailer() must first
        // have shown that the offset table really has room for that many entries.
        m_states.assign(m_count, State::Unread);
        m_values.resize(m_count);
        m_expanded.assign(m_count, 0);
        // A tree without shared containers has at most one node per reference in
        // the file; sharing may not blow it up much beyond that.
        m_budget = 4 * static_cast<uint64_t>(m_bytes.size()) + 16;
        Value root;
        if (!readObject(m_top, 0, root))
            return corrupt(m_failure);
        return root;
    }

private:
    // Reading marks an object whose children are still being read, which is how a cycle shows;
    // Done means that its value is in m_values.
    enum class State : uint8_t { Unread, Reading, Done };

    bool fail(std::string reason)
    {
        // The first reason is kept, because the innermost failure is the most exact. As the calls
        // unwind, an outer "bad array" does not replace it. The false result lets callers return
        // fail(...) directly.
        if (m_failure.empty())
            m_failure = std::move(reason);
        return false;
    }

    // Nothing is checked here: the caller must know that the bytes are there and that the width is
    // at most 8.
    uint64_t bigEndian(size_t position, size_t width) const
    {
        uint64_t number = 0;
        for (size_t i = 0; i < width; ++i)
            number = number << 8 | m_bytes[position + i];
        return number;
    }

    static bool validWidth(uint8_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }

    bool readTrailer()
    {
        size_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = m_bytes[trailer + 6];
        m_refSize = m_bytes[trailer + 7];
        m_count = bigEndian(trailer + 8, 8);
        m_top = bigEndian(trailer + 16, 8);
        m_tableOffset = bigEndian(trailer + 24, 8);
        if (!validWidth(m_offsetSize) || !validWidth(m_refSize))
            return fail("bad offset or reference size");
        if (m_count == 0 || m_top >= m_count)
            return fail("bad object count or root");
        // Objects lie between the magic and the table, and the table lies before the trailer;
        // fits() and the offset check in readObject() build on these limits.
        if (m_tableOffset < sizeof kMagic || m_tableOffset > trailer)
            return fail("offset table outside the file");
        // Dividing avoids a product that could wrap for a huge count. With the trailer at 100, the
        // table at 90 and two-byte offsets, five objects are the most that fit.
        if (m_count > (trailer - m_tableOffset) / m_offsetSize)
            return fail("offset table longer than the file");
        return true;
    }

    // Whether `length` bytes from `position` lie inside the object area.
    bool fits(uint64_t position, uint64_t length) const
    {
        // The first test keeps the subtraction from wrapping, and subtracting rather than adding
        // keeps a huge length from wrapping past the limit.
        return position <= m_tableOffset && length <= m_tableOffset - position;
    }

    bool readObject(uint64_t index, size_t depth, Value& out)
    {
        if (index >= m_count)
            return fail("reference to a missing object");
        // An object named by several containers is decoded once, and later references take the
        // stored value.
        if (m_states[index] == State::Done) {
            out = m_values[index];
            return true;
        }
        if (m_states[index] == State::Reading)
            return fail("an object contains itself");
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        // Set before going into the children, so that a reference back to this object, direct or
        // through others, is caught above.
        m_states[index] = State::Reading;
        uint64_t offset = bigEndian(m_tableOffset + index * m_offsetSize, m_offsetSize);
        // The offset must leave at least the marker byte inside the object area, because readAt()
        // reads it without a further check.
        if (offset < sizeof kMagic || offset >= m_tableOffset)
            return fail("object offset outside the object area");
        // The object counts itself; readChildren() adds the sizes of its children.
        m_expanded[index] = 1;
        if (!readAt(offset, index, depth, out))
            return false;
        m_values[index] = out;
        m_states[index] = State::Done;
        return true;
    }

    bool readAt(uint64_t offset, uint64_t index, size_t depth, Value& out)
    {
        uint8_t marker = m_bytes[offset];
        uint8_t low = marker & 0x0F;
        uint64_t position = offset + 1;
        // The high bits choose the kind. The simple and date groups then compare the whole marker,
        // as their low bits are not a count.
        switch (marker & 0xF0) {
        case 0x00:
            if (marker == NullMarker || marker == FalseMarker || marker == TrueMarker) {
                out = marker == NullMarker ? Value() : Value(marker == TrueMarker);
                return true;
            }
            return fail("unknown simple object");
        case IntMarker:
            return readInteger(position, low, out);
        case RealMarker:
            return readReal(position, low, out);
        case 0x30:
            if (marker != DateMarker || !fits(position, 8))
                return fail("bad date");
            out = Value(Date { std::bit_cast<double>(bigEndian(position, 8)) + kReferenceDateSince1970 });
            return true;
        case DataMarker:
            return readData(position, low, out);
        case AsciiMarker:
            return readAscii(position, low, out);
        case Utf16Marker:
            return readUtf16(position, low, out);
        case ArrayMarker:
        case SetMarker: // read as an array: Value has no sets
            return readArray(position, low, index, depth, out);
        case DictMarker:
            return readDictionary(position, low, index, depth, out);
        default:
            return fail(stringWithFormat("unsupported object kind 0x%02x", marker));
        }
    }

    bool readInteger(uint64_t position, uint8_t power, Value& out)
    {
        if (power > 4)
            return fail("integer wider than 16 bytes");
        uint64_t width = uint64_t(1) << power;
        if (!fits(position, width))
            return fail("integer past the end");
        // Narrow integers are unsigned and 8-byte ones signed: a single FF reads as 255, while
        // eight of them read as -1.
        if (width < 8) {
            out = Value(static_cast<int64_t>(bigEndian(position, width)));
        } else if (width == 8) {
            out = Value(static_cast<int64_t>(bigEndian(position, 8)));
        } else {
            // Sixteen bytes are accepted if the number fits 64 bits: a zero high half gives an
            // unsigned value, and a high half of all ones is the sign extension of a negative one,
            // provided the low half has its top bit set as well.
            uint64_t high = bigEndian(position, 8);
            uint64_t lowHalf = bigEndian(position + 8, 8);
            if (high == 0)
                out = Value(static_cast<unsigned long long>(lowHalf));
            else if (high == ~uint64_t(0) && (lowHalf >> 63))
                out = Value(static_cast<int64_t>(lowHalf));
            else
                return fail("integer beyond 64 bits");
        }
        return true;
    }

    bool readReal(uint64_t position, uint8_t power, Value& out)
    {
        // The width is again a power of two: 2 means a 4-byte float, 3 an 8-byte double.
        if ((power != 2 && power != 3) || !fits(position, uint64_t(1) << power))
            return fail("bad real number");
        if (power == 2)
            out = Value(static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bigEndian(position, 4)))));
        else
            out = Value(std::bit_cast<double>(bigEndian(position, 8)));
        return true;
    }

    // The element count after a marker: its low nibble, or an integer object after it.
    bool readCount(uint64_t& position, uint8_t low, uint64_t& count)
    {
        if (low != 0x0F) {
            count = low;
            return true;
        }
        if (!fits(position, 1))
            return fail("count past the end");
        uint8_t marker = m_bytes[position];
        uint8_t power = marker & 0x0F;
        // A count may take at most 8 bytes, the most bigEndian() can hold in its result.
        if ((marker & 0xF0) != IntMarker || power > 3 || !fits(position + 1, uint64_t(1) << power))
            return fail("bad count");
        count = bigEndian(position + 1, size_t(1) << power);
        // Moves the caller's position past the count to the first element. For AF 10 14 the count
        // is 20 and the position goes on by two bytes.
        position += 1 + (uint64_t(1) << power);
        return true;
    }

    bool readData(uint64_t position, uint8_t low, Value& out)
    {
        uint64_t count = 0;
        // The order matters: readCount() sets the count and may move the position, and both are
        // then tested by fits().
        if (!readCount(position, low, count) || !fits(position, count))
            return fail("data past the end");
        out = Value::data(m_bytes.data() + position, count);
        return true;
    }

    // Bytes above 0x7F do not belong in this kind; read as Latin-1 they keep their meaning.
    bool readAscii(uint64_t position, uint8_t low, Value& out)
    {
        uint64_t count = 0;
        if (!readCount(position, low, count) || !fits(position, count))
            return fail("text past the end");
        std::string text;
        // The count has been checked against the object area by now, so a damaged one cannot ask
        // for more memory than the file's size.
        text.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
            appendUtf8(text, m_bytes[position + i]);
        out = Value(std::move(text));
        return true;
    }

    // A lone surrogate reads as U+FFFD.
    bool readUtf16(uint64_t position, uint8_t low, Value& out)
    {
        uint64_t count = 0;
        // The count is limited before it is doubled, so the product cannot wrap and slip through
        // fits().
        if (!readCount(position, low, count) || count > m_tableOffset / 2 || !fits(position, count * 2))
            return fail("text past the end");
        std::string text;
        text.reserve(count);
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t unit = static_cast<uint32_t>(bigEndian(position + 2 * i, 2));
            // A high surrogate in the last place has no partner, and the test on i keeps the
            // lookahead inside the text.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
                uint32_t next = static_cast<uint32_t>(bigEndian(position + 2 * (i + 1), 2));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // Undoes the split into two units: D83D and DE00 give 0xF400 + 0x200 + 0x10000
                    // = U+1F600.
                    appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    // The low half is used up here, on top of the loop's own step. When the next
                    // unit is not a low half it is left alone and read in its own turn.
                    ++i;
                    continue;
                }
            }
            appendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
        out = Value(std::move(text));
        return true;
    }

    // Reads `count` references from `position` and the objects they name.
    bool readChildren(uint64_t position, uint64_t count, uint64_t index, size_t depth, std::vector<Value>& children)
    {
        // The division keeps the product from wrapping; m_refSize cannot be zero, as readTrailer()
        // accepts just 1, 2, 4 and 8.
        if (count > m_tableOffset / m_refSize || !fits(position, count * m_refSize))
            return fail("references past the end");
        children.reserve(count);
        for (uint64_t i = 0; i < count; ++i) {
            Value child;
            uint64_t ref = bigEndian(position + i * m_refSize, m_refSize);
            if (!readObject(ref, depth + 1, child))
                return false;
            // The child is complete, so its count is final, and a shared child is added each time
            // it is named. In a chain of arrays that each name the next one twice the count
            // doubles per level, passing a billion after 30 levels of a tiny file.
            m_expanded[index] += m_expanded[ref];
            // Tested after each child, so the sum stays small enough not to overflow and the
            // growth stops early.
            if (m_expanded[index] > m_budget)
                return fail("shared objects expand beyond any real property list");
            children.push_back(std::move(child));
        }
        return true;
    }

    bool readArray(uint64_t position, uint8_t low, uint64_t index, size_t depth, Value& out)
    {
        uint64_t count = 0;
        std::vector<Value> items;
        if (!readCount(position, low, count) || !readChildren(position, count, index, depth, items))
            return fail("bad array");
        out = Value::array(std::move(items));
        return true;
    }

    bool readDictionary(uint64_t position, uint8_t low, uint64_t index, size_t depth, Value& out)
    {
        uint64_t count = 0;
        std::vector<Value> parts;
        // The count is limited first, so that doubling it for keys and values cannot wrap.
        if (!readCount(position, low, count) || count > m_tableOffset / 2
            || !readChildren(position, count * 2, index, depth, parts))
            return fail("bad dictionary");
        Value dictionary = Value::dictionary();
        for (uint64_t i = 0; i < count; ++i) {
            if (!parts[i].isString())
                return fail("a dictionary key that is not text");
            // Keys fill the first half of parts and values the second: with two entries, key 0
            // pairs with part 2 and key 1 with part 3.
            dictionary.set(parts[i].stringValue(), std::move(parts[count + i]));
        }
        out = std::move(dictionary);
        return true;
    }

    // A view, so the caller's bytes must stay in place until read() returns.
    std::span<const uint8_t> m_bytes;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    // The end of the object area as well as the start of the offset table.
    uint64_t m_tableOffset = 0;
    // This and the next two vectors are indexed by object number and have m_count entries.
    std::vector<State> m_states;
    std::vector<Value> m_values;
    std::vector<uint64_t> m_expanded; // nodes of each object's tree, shared objects counted each time
    // The most nodes an object's tree may expand to; a file of 100 bytes gets 4 * 100 + 16 = 416.
    uint64_t m_budget = 0;
    std::string m_failure;
};

} // namespace

Expected<std::vector<uint8_t>> binaryPropertyListFromValue(const Value& value)
{
    // A new Writer for each call, so no nodes or shared texts carry over from an earlier tree.
    return Writer().write(value);
}

Expected<Value> valueFromBinaryPropertyList(std::span<const uint8_t> bytes)
{
    return Reader(bytes).read();
}

} // namespace platform
