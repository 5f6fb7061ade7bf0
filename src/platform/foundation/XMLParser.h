#pragma once

// The platform's event-driven XML parser over expat: it reports element starts (with
// their attributes), element ends and character data to a delegate, in document order.
// Property lists and tile maps are read with it.
//
// Documents come from outside (downloads, content files), so the parser is bounded: a
// document larger than `maxDocumentBytes`, nesting deeper than `maxDepth`, or a run of
// character data longer than `maxTextBytes` is refused with an error and parsing stops.
// Entity declarations (DTD internal subsets) are refused, so no entity expands.

#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

inline constexpr const char* XMLParserErrorDomain = "XMLParserErrorDomain";
enum XMLParserErrorCode : int64_t {
    XMLParserMalformedError = 1, // not well-formed (expat's message in the description)
    XMLParserLimitError = 2, // a bound above was passed
    XMLParserEntityError = 3, // the document declares entities
    XMLParserAbortedError = 4, // the delegate asked to stop
};

using XMLAttributes = std::vector<std::pair<std::string, std::string>>;

// Value of an attribute, or null when the element has none of that name.
const std::string* xmlAttribute(const XMLAttributes& attributes, std::string_view name);

class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    virtual void didStartElement(const std::string& name, const XMLAttributes& attributes) = 0;
    virtual void didEndElement(const std::string& name) = 0;
    // Character data may arrive in several pieces for one text node.
    virtual void foundCharacters(std::string_view) { }
};

struct XMLParserLimits {
    size_t maxDocumentBytes = 64u << 20;
    uint32_t maxDepth = 256;
    size_t maxTextBytes = 16u << 20; // one run of character data between tags
};

class XMLParser {
public:
    using Limits = XMLParserLimits;

    explicit XMLParser(XMLParserDelegate& delegate, Limits limits = {});
    // Parses the whole document. A delegate may call `abortParsing` from a callback;
    // the result is then an XMLParserAbortedError carrying the reason.
    Expected<void> parse(std::span<const uint8_t> document);
    Expected<void> parse(std::string_view document);
    void abortParsing(std::string reason);

    // Valid during callbacks: the line of the event being reported.
    uint64_t lineNumber() const { return m_line; }

private:
    struct Callbacks;
    void fail(Error error);

    XMLParserDelegate& m_delegate;
    Limits m_limits;
    void* m_parser = nullptr;
    uint32_t m_depth = 0;
    size_t m_textRun = 0;
    uint64_t m_line = 0;
    bool m_failed = false;
    Error m_error;
};

} // namespace platform
