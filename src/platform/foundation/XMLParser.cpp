/*
 * Runs expat over one in-memory document and turns its C callbacks into calls on the delegate.
 * parse() resets the per-document state, registers the static handlers with `this` as user data
 * and feeds the whole buffer in one call, so the delegate runs inside parse(). Passed limits,
 * entity declarations and delegate aborts go through fail(), which stops expat and keeps the error
 * for parse() to return.
 */
#include "platform/foundation/XMLParser.h"

#include <expat.h>

#include <climits>

namespace platform {

namespace {

Error xmlParserError(XMLParserErrorCode code, std::string message)
{
    return Error(XMLParserErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

} // namespace

// Searches in list order; the result points into `attributes` and is valid only while that list is
// alive and unchanged.
const std::string* xmlAttribute(const XMLAttributes& attributes, std::string_view name)
{
    for (const auto& [key, value] : attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

struct XMLParser::Callbacks {
    static XMLParser& self(void* data) { return *static_cast<XMLParser*>(data); }

    static void start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        XMLParser& parser = self(data);
        // Expat may still deliver a few callbacks after XML_StopParser, such as the end of an
        // empty element; this keeps them from the delegate.
        if (parser.m_failed)
            return;
        parser.m_textRun = 0;
        // The root is depth 1 and the limit itself is allowed: with maxDepth 2, a child of the
        // root passes and its own child makes 3 and fails.
        if (++parser.m_depth > parser.m_limits.maxDepth) {
            parser.fail(xmlParserError(XMLParserLimitError, "XML nesting deeper than the limit"));
            return;
        }
        XMLAttributes list;
        for (const XML_Char** a = attributes; a[0] && a[1]; a += 2)
            list.emplace_back(a[0], a[1]);
        parser.m_line = XML_GetCurrentLineNumber(static_cast<XML_Parser>(parser.m_parser));
        parser.m_delegate.didStartElement(name, list);
    }

    static void end(void* data, const XML_Char* name)
    {
        XMLParser& parser = self(data);
        if (parser.m_failed)
            return;
        parser.m_textRun = 0;
        --parser.m_depth;
        parser.m_line = XML_GetCurrentLineNumber(static_cast<XML_Parser>(parser.m_parser));
        parser.m_delegate.didEndElement(name);
    }

    static void text(void* data, const XML_Char* s, int length)
    {
        XMLParser& parser = self(data);
        if (parser.m_failed || length <= 0)
            return;
        // Adds up the pieces of one run: with a limit of 10, pieces of 6 and 5 bytes make 11, so
        // the second is refused after the first was delivered.
        parser.m_textRun += size_t(length);
        if (parser.m_textRun > parser.m_limits.maxTextBytes) {
            parser.fail(xmlParserError(XMLParserLimitError, "XML character data longer than the limit"));
            return;
        }
        parser.m_delegate.foundCharacters(std::string_view(s, size_t(length)));
    }

    // Entities could expand a small document into a huge one: refuse any declaration.
    static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
        const XML_Char*, const XML_Char*)
    {
        self(data).fail(xmlParserError(XMLParserEntityError, "XML entity declarations are not accepted"));
    }
};

XMLParser::XMLParser(XMLParserDelegate& delegate, Limits limits)
    : m_delegate(delegate)
    , m_limits(limits)
{
}

void XMLParser::abortParsing(std::string reason)
{
    fail(xmlParserError(XMLParserAbortedError, std::move(reason)));
}

void XMLParser::fail(Error error)
{
    // The first error wins, so a later one cannot hide the cause.
    if (m_failed)
        return;
    m_failed = true;
    m_error = std::move(error);
    if (m_parser)
        XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
}

Expected<void> XMLParser::parse(std::string_view document)
{
    return parse(std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()));
}

Expected<void> XMLParser::parse(std::span<const uint8_t> document)
{
    // XML_Parse takes its length as an int, hence the second bound.
    if (document.size() > m_limits.maxDocumentBytes || document.size() > size_t(INT_MAX))
        return xmlParserError(XMLParserLimitError, "XML document larger than the limit");
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return xmlParserError(XMLParserMalformedError, "XML parser could not be created");
    m_parser = parser;
    m_depth = 0;
    m_textRun = 0;
    m_failed = false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(parser, &Callbacks::text);
    XML_SetEntityDeclHandler(parser, &Callbacks::entity);
    XML_Status status
        = XML_Parse(parser, reinterpret_cast<const char*>(document.data()), int(document.size()), XML_TRUE);
    // A stop made by fail() also ends in XML_STATUS_ERROR; m_failed tells it apart, so the
    // recorded reason is not overwritten by expat's own.
    if (status == XML_STATUS_ERROR && !m_failed) {
        m_failed = true;
        m_error = xmlParserError(XMLParserMalformedError,
            std::string("XML not well-formed at line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": "
                + XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    m_parser = nullptr;
    if (m_failed)
        return m_error;
    return {};
}

} // namespace platform
