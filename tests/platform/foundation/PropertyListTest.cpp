/*
 * Checks the XML parser, the property list reader built around Value, and the string forms of the
 * geometry types. Parser tests feed text to a delegate that flattens the events into one string,
 * or expect a particular error code. Property list tests wrap a body in the standard header with
 * plist() and pass it through readXML(), then compare the resulting Value. Malformed input is
 * expected to come back as an error in the returned Expected, not as an exception.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/XMLParser.h"

#include "platform/foundation/CGGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Value;

namespace {

platform::Expected<Value> readXML(const std::string& text)
{
    // The span only views the text's bytes, so the string must live until the call returns; a
    // temporary argument does.
    return platform::valueFromPropertyList(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">"
        + body + "</plist>";
}

// Records the events of a document as one line of text.
struct TraceDelegate : platform::XMLParserDelegate {
    std::string trace;
    void didStartElement(const std::string& name, const platform::XMLAttributes& attributes) override
    {
        trace += "<" + name;
        for (const auto& [key, value] : attributes)
            trace += " " + key + "=" + value;
        trace += ">";
    }
    void didEndElement(const std::string& name) override { trace += "</" + name + ">"; }
    // Appending gives the same trace whether the parser delivers a text in one piece or several.
    void foundCharacters(std::string_view text) override { trace += text; }
};

} // namespace

TEST(Foundation_XMLParser, ReportsElementsAttributesAndTextInDocumentOrder)
{
    TraceDelegate delegate;
    platform::XMLParser parser(delegate);
    ASSERT_TRUE(
        parser.parse(std::string_view("<map w=\"3\"><layer name=\"a&amp;b\">x</layer><tile gid=\"7\"/></map>")));
    // The self-closing tile reports an end event too, and the escaped ampersand arrives decoded.
    EXPECT_EQ(delegate.trace, "<map w=3><layer name=a&b>x</layer><tile gid=7></tile></map>");
}

TEST(Foundation_XMLParser, RefusesMalformedOverDeepOversizedAndEntityDocuments)
{
    struct Case {
        const char* what;
        std::string document;
        platform::XMLParserLimits limits;
        int64_t code;
    };
    platform::XMLParserLimits shallow;
    // Elements a, b and c fill the three levels, so d is the one too many.
    shallow.maxDepth = 3;
    platform::XMLParserLimits small;
    // The document is 17 bytes long, over this limit of 10.
    small.maxDocumentBytes = 10;
    platform::XMLParserLimits shortText;
    // The same document passes the default size limit here, but its 10 characters of text exceed
    // 4.
    shortText.maxTextBytes = 4;
    const Case cases[] = {
        { "unclosed", "<a><b></a>", {}, platform::XMLParserMalformedError },
        { "too deep", "<a><b><c><d/></c></b></a>", shallow, platform::XMLParserLimitError },
        { "too large", "<a>0123456789</a>", small, platform::XMLParserLimitError },
        { "long text", "<a>0123456789</a>", shortText, platform::XMLParserLimitError },
        { "entities", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><a>&x;&x;</a>", {}, platform::XMLParserEntityError },
    };
    for (const Case& c : cases) {
        TraceDelegate delegate;
        platform::XMLParser parser(delegate, c.limits);
        platform::Expected<void> result = parser.parse(std::string_view(c.document));
        // Stops the test on an unexpected success, since the lines below read the error.
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().domain, platform::XMLParserErrorDomain) << c.what;
        EXPECT_EQ(result.error().code, c.code) << c.what;
    }
}

TEST(Foundation_PropertyList, XMLFormReadsEveryKind)
{
    auto value = readXML(plist("<dict>"
                               "<key>name</key><string>Hut &lt;1&gt;</string>"
                               "<key>count</key><integer>-42</integer>"
                               "<key>big</key><integer>18446744073709551615</integer>"
                               "<key>delay</key><real>0.25</real>"
                               "<key>yes</key><true/><key>no</key><false/>"
                               "<key>when</key><date>2010-01-02T03:04:05Z</date>"
                               "<key>bytes</key><data>AAEC\n/w==</data>"
                               "<key>empty</key><string/>"
                               "<key>list</key><array><integer>1</integer><dict/><array/></array>"
                               "</dict>"));
    ASSERT_TRUE(value) << value.error().description();
    EXPECT_EQ((*value)["name"].stringValue(), "Hut <1>");
    EXPECT_EQ((*value)["count"].type(), Value::Type::Int);
    EXPECT_EQ((*value)["count"].longLongValue(), -42);
    // This is the largest unsigned 64-bit number; it does not fit a signed one, so it is read back
    // through the unsigned accessor.
    EXPECT_EQ((*value)["big"].unsignedLongLongValue(), 18446744073709551615ull);
    EXPECT_EQ((*value)["delay"].type(), Value::Type::Double);
    EXPECT_DOUBLE_EQ((*value)["delay"].doubleValue(), 0.25);
    EXPECT_EQ((*value)["yes"], Value(true));
    EXPECT_EQ((*value)["no"], Value(false));
    // Midnight on 2010-01-02 UTC is 1262390400, and 03:04:05 adds 11045 seconds.
    EXPECT_EQ((*value)["when"].dateValue().secondsSince1970, 1262401445.0);
    // The line break inside the base64 text is skipped: AAEC gives 0, 1, 2 and /w== gives 255.
    EXPECT_EQ((*value)["bytes"].dataValue(), (std::vector<uint8_t> { 0, 1, 2, 255 }));
    EXPECT_TRUE((*value)["empty"].isString());
    ASSERT_EQ((*value)["list"].size(), 3u);
    EXPECT_TRUE((*value)["list"][1].isDictionary());
    EXPECT_TRUE((*value)["list"][2].isArray());
    // Sorted keys would put "big" first, so finding "name" here shows that the order was kept.
    EXPECT_EQ(value->dictionaryEntries().front().key, "name") << "document order is kept";
}

TEST(Foundation_PropertyList, BinaryAndXMLFormsReadTheSame)
{
    // The array mixes an integer, a real and a string, so both forms must preserve the kind of
    // each element.
    Value tree = Value::dictionary({ { "frames", Value::dictionary({ { "a", Value::array({ 1, 2.5, "x" }) } }) } });
    auto binary = platform::binaryPropertyListFromValue(tree);
    ASSERT_TRUE(binary);
    // The same function reads both forms; the caller does not say which one it passes.
    auto fromBinary = platform::valueFromPropertyList(*binary);
    auto fromXML = readXML(plist("<dict><key>frames</key><dict><key>a</key><array><integer>1</integer>"
                                 "<real>2.5</real><string>x</string></array></dict></dict>"));
    ASSERT_TRUE(fromBinary);
    ASSERT_TRUE(fromXML);
    // Each result is compared with the original tree, so an error shared by both readers would
    // still show.
    EXPECT_EQ(*fromBinary, tree);
    EXPECT_EQ(*fromXML, tree);
}

TEST(Foundation_PropertyList, MalformedXMLListsAreRefused)
{
    // Each body is well-formed XML inside a valid plist element, so the refusal has to come from
    // the property list rules. They cover key and value pairing, number, date and data syntax,
    // unknown elements, and the demand for exactly one root.
    const char* bodies[] = {
        "<dict><key>a</key></dict>", // key without value
        "<dict><string>a</string></dict>", // value without key
        "<dict><key>a</key><integer>12x</integer></dict>", "<dict><key>a</key><real></real></dict>",
        "<dict><key>a</key><date>yesterday</date></dict>", "<dict><key>a</key><data>!!</data></dict>",
        "<dict><key>a</key><widget/></dict>",
        "<string>a</string><string>b</string>", // two roots
        "", // no root
    };
    for (const char* body : bodies) {
        auto value = readXML(plist(body));
        ASSERT_FALSE(value) << body;
        EXPECT_EQ(value.error().code, platform::PropertyListReadCorruptError) << body;
    }
    EXPECT_FALSE(readXML("<dict><key>a</key><string>b</string></dict>")) << "not inside <plist>";
    std::string nested;
    // Each turn wraps the previous text once more, giving 200 balanced levels; only their depth is
    // wrong.
    for (int i = 0; i < 200; ++i)
        nested = "<array>" + nested + "</array>";
    EXPECT_FALSE(readXML(plist(nested))) << "nesting is bounded";
}

TEST(Foundation_Geometry, StringFormsOfPointsSizesAndRectangles)
{
    EXPECT_EQ(CGRectFromString("{{2,4},{100,100}}"), CGRectMake(2, 4, 100, 100));
    // Signs, exponents and spaces after commas are accepted: 2e1 reads as 20.
    EXPECT_EQ(CGRectFromString("{{-1.5, 2e1}, {3, 4}}"), CGRectMake(-1.5f, 20, 3, 4));
    EXPECT_EQ(CGPointFromString("{5,-3}"), CGPointMake(5, -3));
    EXPECT_EQ(CGSizeFromString("{30,40}"), CGSizeMake(30, 40));
    EXPECT_EQ(CGSizeFromString("{30}"), CGSizeMake(30, 0)) << "missing numbers are 0";
    EXPECT_EQ(CGRectFromString(""), CGRectZero);
}
