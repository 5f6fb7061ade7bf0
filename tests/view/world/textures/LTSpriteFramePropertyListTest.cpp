// Sprite-frame property lists of every layout read into a dictionary of frames
// without a texture; a layout this reader does not know is refused, adding nothing.

#include "view/world/textures/LTSpriteFramePropertyList.h"

#include "platform/foundation/FileUtil.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using platform::Value;

namespace {

// Wraps one frame, always named "hoplin", in the outer dictionaries, so a case spells out only its
// frame's keys and the number stored under metadata and format.
Value listOfFormat(int format, Value frame)
{
    return Value::dictionary({ { "frames", Value::dictionary({ { "hoplin", std::move(frame) } }) },
        { "metadata", Value::dictionary({ { "format", Value(format) } }) } });
}

} // namespace

// Each case pairs a property list with the geometry it must give. The keys differ from layout to
// layout, but the resulting frame is checked the same way for all of them.
TEST(World_LTSpriteFramePropertyList, EveryLayoutGivesTheFramesGeometry)
{
    struct Case {
        const char* layout;
        Value list;
        CGRect rect;
        bool rotated;
        CGPoint offset;
        CGSize original;
    };
    // Layout 0 stores plain numbers: originalWidth -14 must come out as 14, while offsetY -1 keeps
    // its sign. Layouts 1 and 2 get the same frame dictionary, so the differing rotated result
    // comes from the format number alone. In layout 3 the size {99,99} inside textureRect must be
    // ignored: origin {20,30} and spriteSize {5,6} give (20, 30, 5, 6).
    const Case cases[] = {
        { "no metadata is layout 0",
            Value::dictionary({ { "frames",
                Value::dictionary({ { "hoplin",
                    Value::dictionary({ { "x", Value(2) }, { "y", Value(3) }, { "width", Value(10) },
                        { "height", Value(12) }, { "offsetX", Value(1.5) }, { "offsetY", Value(-1) },
                        { "originalWidth", Value(-14) }, { "originalHeight", Value(16) } }) } }) } }),
            CGRectMake(2, 3, 10, 12), false, CGPointMake(1.5f, -1), CGSizeMake(14, 16) },
        { "1 never turns",
            listOfFormat(1,
                Value::dictionary({ { "frame", Value("{{4,5},{6,7}}") }, { "offset", Value("{1,2}") },
                    { "sourceSize", Value("{8,9}") }, { "rotated", Value(true) } })),
            CGRectMake(4, 5, 6, 7), false, CGPointMake(1, 2), CGSizeMake(8, 9) },
        { "2 reads rotated",
            listOfFormat(2,
                Value::dictionary({ { "frame", Value("{{4,5},{6,7}}") }, { "offset", Value("{1,2}") },
                    { "sourceSize", Value("{8,9}") }, { "rotated", Value(true) } })),
            CGRectMake(4, 5, 6, 7), true, CGPointMake(1, 2), CGSizeMake(8, 9) },
        { "3 takes the origin of textureRect and the size spriteSize",
            listOfFormat(3,
                Value::dictionary({ { "textureRect", Value("{{20,30},{99,99}}") }, { "spriteSize", Value("{5,6}") },
                    { "spriteOffset", Value("{-1,1}") }, { "spriteSourceSize", Value("{7,8}") },
                    { "textureRotated", Value(true) }, { "aliases", Value::array({ Value("hop") }) } })),
            CGRectMake(20, 30, 5, 6), true, CGPointMake(-1, 1), CGSizeMake(7, 8) },
    };
    for (const Case& c : cases) {
        // A new dictionary for each case makes the size check exact: with "hop" listed as an alias
        // in layout 3, a count of 2 would mean the alias had become a frame of its own.
        NSMutableDictionary::SpriteFramesByName frames;
        ASSERT_TRUE(NSMutableDictionary::addSpriteFramesWithDictionary(frames, c.list)) << c.layout;
        ASSERT_EQ(frames.size(), 1u) << c.layout << ": aliases are not frames";
        const CCSpriteFrame& frame = *frames.at("hoplin");
        EXPECT_EQ(frame.texture(), nullptr) << c.layout;
        EXPECT_EQ(frame.rectInPixels(), c.rect) << c.layout;
        EXPECT_EQ(frame.rotated(), c.rotated) << c.layout;
        EXPECT_EQ(frame.offsetInPixels(), c.offset) << c.layout;
        EXPECT_EQ(frame.originalSizeInPixels(), c.original) << c.layout;
    }
}

TEST(World_LTSpriteFramePropertyList, UnknownLayoutsAndUnreadableFilesAddNothing)
{
    // One dictionary is shared by the refused calls, so the single emptiness check after them
    // covers both formats and the absent file.
    NSMutableDictionary::SpriteFramesByName frames;
    // The values lie just outside the known layouts 0 to 3 on either side. The frame itself is
    // well formed, so only the format number can cause the refusal.
    for (int format : { 4, -1 }) {
        auto refused = NSMutableDictionary::addSpriteFramesWithDictionary(
            frames, listOfFormat(format, Value::dictionary({ { "frame", Value("{{0,0},{1,1}}") } })));
        ASSERT_FALSE(refused) << format;
        EXPECT_EQ(refused.error().domain, LTSpriteFramePropertyListErrorDomain);
    }
    EXPECT_FALSE(NSMutableDictionary::addSpriteFramesWithContentsOfFile(frames, "/nonexistent/qv/frames.plist"));
    EXPECT_TRUE(frames.empty());

    testsupport::TemporaryFolder folder { "qv-frame-plist" };
    const std::filesystem::path path = folder.path() / "frames.plist";
    // A complete list on disk takes the same route as the absent file did, which shows that the
    // earlier failure came from the path. Its format is 1, so the rectangle is read from the
    // "frame" key.
    ASSERT_TRUE(platform::writeFileAtomically(path,
        std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>frames</key><dict><key>tile</key><dict>"
                         "<key>frame</key><string>{{1,2},{3,4}}</string>"
                         "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{3,4}</string>"
                         "</dict></dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
                         "</dict></plist>\n")));
    // Loads into the dictionary the failed calls were given, so it also shows that a refusal
    // leaves the dictionary usable.
    ASSERT_TRUE(NSMutableDictionary::addSpriteFramesWithContentsOfFile(frames, path.string()));
    // Stops the test when the name is absent, because the lookup by at() below would otherwise
    // throw.
    ASSERT_EQ(frames.count("tile"), 1u);
    EXPECT_EQ(frames.at("tile")->rectInPixels(), CGRectMake(1, 2, 3, 4));
}
