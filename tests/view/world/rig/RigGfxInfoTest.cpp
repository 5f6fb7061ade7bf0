// Rig graphics info files: graphics, sets by position and looks by set name; the
// sample pack's pet graphics; positions and set names that name nothing refused
// with a log line.

#include "RigSample.h"

#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "support/LogLines.h"
#include "view/world/rig/LGRigModelLookDef.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Loads JSON, written in the tests or made from the sample pack, and checks what ends up in the
// definition registry: sets take their graphics by position, looks take sets by name. Loading
// returns nothing, so a refusal shows only as a missing definition and as a line that the reporter
// on the shared logger collects in m_log. Registry and logger are both global, so SetUp and
// TearDown have to undo each other's work around each test.
class RigGfxInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LGameDefinition::clearDefinitions();
        LLogger::sharedLogger().addReporter_withName(m_log, "rig-gfx-test");
    }
    void TearDown() override
    {
        // The shared logger outlives the fixture and its m_log, so the reporter has to be taken
        // out here, under the name it was added with.
        LLogger::sharedLogger().removeReporterNamed("rig-gfx-test");
        LGameDefinition::clearDefinitions();
    }
    static void load(const std::string& json)
    {
        LGRigModelGfxDef::rigModelGfxDeserializeFromData(
            std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    }
    // Searches inside each line, so a test need not know what else stands around the message.
    bool logged(std::string_view text) const
    {
        return std::any_of(m_log.lines.begin(), m_log.lines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    testsupport::LogLines m_log;
};

// Keeps the order of the definitions, so comparisons check the order as well as the names.
std::vector<std::string> identifiers(const std::vector<Ref<LGRigModelGfxDef>>& defs)
{
    std::vector<std::string> names;
    for (const Ref<LGRigModelGfxDef>& def : defs)
        names.push_back(def->definitionIdentifier());
    return names;
}

TEST_F(RigGfxInfoTest, ReadsGraphicsSetsAndLooks)
{
    // Set a lists positions 0, 1, 0 and set b lists 2, 1, so a_head belongs to both. The look
    // "both" goes through a and then b and gives a_body, a_head, b_tail, with the second a_head
    // left out.
    load(R"({"gfx_info": [
        {"identifier": "a_body", "gfxSetIdentifier": "a", "boneIdentifier": "body", "rigType": "quad",
         "colorKey": "c1", "anchorX": 0.5, "anchorY": 0.25, "width": 30, "height": 20},
        {"identifier": "a_head", "boneIdentifier": "head"},
        {"identifier": "b_tail", "boneIdentifier": "tail"}],
      "gfx_sets": {"a": [0, 1, 0], "b": [2, 1]},
      "gfx_looks": {"both": ["a", "b"], "just_b": ["b"]}})");
    Ref<LGRigModelGfxDef> body = LGRigModelGfxDef::definition("a_body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->boneIdentifier(), "body");
    EXPECT_EQ(body->colorKey(), "c1");
    EXPECT_EQ(body->rigType(), "quad");
    EXPECT_EQ(body->gfxSetIdentifier(), "a");
    EXPECT_EQ(body->anchor(), (CGPoint { 0.5f, 0.25f }));
    EXPECT_EQ(body->size(), (CGSize { 30, 20 }));
    Ref<LGRigModelGfxDef> head = LGRigModelGfxDef::definition("a_head");
    EXPECT_EQ(head->colorKey(), "") << "a missing text reads absent";
    EXPECT_EQ(head->size(), (CGSize { 0, 0 })) << "missing numbers read 0";

    EXPECT_EQ(
        identifiers(LGRigModelGfxSetDef::definition("a")->gfx()), (std::vector<std::string> { "a_body", "a_head" }))
        << "a position listed twice holds its graphics once";
    Ref<LGRigModelLookDef> both = LGRigModelLookDef::definition("both");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->computeGfxDefIdentifiers(), (std::vector<std::string> { "a_body", "a_head", "b_tail" }))
        << "graphics shared by two sets come once";
    EXPECT_EQ(LGRigModelLookDef::definition("just_b")->computeGfxDefs().size(), 2u);
}

TEST_F(RigGfxInfoTest, LooksOfALaterFileUseSetsOfAnEarlierOne)
{
    load(R"({"gfx_info": [{"identifier": "pet_part"}], "gfx_sets": {"pet_set": [0]}, "gfx_looks": {}})");
    // Position 0 means the first graphics of this same file, loco_part, while set names are also
    // found among the sets registered before. The file with pet_set therefore has to be loaded
    // first.
    load(R"({"gfx_info": [{"identifier": "loco_part"}], "gfx_sets": {"loco_set": [0]},
             "gfx_looks": {"loco": ["loco_set", "pet_set"]}})");
    EXPECT_EQ(LGRigModelLookDef::definition("loco")->computeGfxDefIdentifiers(),
        (std::vector<std::string> { "loco_part", "pet_part" }));
}

TEST_F(RigGfxInfoTest, RefusesSetsAndLooksThatNameNothing)
{
    // One bad position refuses the whole set, even beside a good one, as with 0 and 2 in
    // "outside". Entry 17 is no object, so position 1 names nothing, and the text "0" does not
    // count as a position.
    load(R"({"gfx_info": [{"identifier": "part"}, 17],
             "gfx_sets": {"good": [0], "outside": [0, 2], "negative": [-1], "refused_entry": [1], "text": ["0"]},
             "gfx_looks": {"fine": ["good"], "unknown_set": ["good", "nowhere"], "refused_set": ["outside"]}})");
    EXPECT_TRUE(LGRigModelGfxSetDef::definition("good"));
    for (const char* set : { "outside", "negative", "refused_entry", "text" })
        EXPECT_FALSE(LGRigModelGfxSetDef::definition(set)) << set;
    EXPECT_TRUE(logged("rig graphics set outside refused: position 2 names no graphics in \"gfx_info\""));
    EXPECT_TRUE(logged("rig graphics entry 1 refused"));
    EXPECT_TRUE(LGRigModelLookDef::definition("fine"));
    EXPECT_FALSE(LGRigModelLookDef::definition("unknown_set"));
    // The set "outside" was refused and never registered, so to this look it is as unknown as
    // "nowhere".
    EXPECT_FALSE(LGRigModelLookDef::definition("refused_set"));
    EXPECT_TRUE(logged("rig look unknown_set refused: no graphics set \"nowhere\""));
}

TEST_F(RigGfxInfoTest, BytesThatAreNotJSONRegisterNothingAndSayNothing)
{
    load("{\"gfx_info\": [");
    load("");
    EXPECT_EQ(LGRigModelGfxDef::allDefinitions(), nullptr);
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(RigGfxInfoTest, SamplePetGraphicsDressEveryBoneKeyOfTheRig)
{
    const std::string json = platform::toJSON(content::samplePetGfxInfo());
    load(json);
    const content::RigSet set = content::samplePetRigSet();
    // The quad looks dress the first animation's keys; the bird the bird rig's.
    for (const char* look : { "bunny", "cat", "bird" }) {
        // Both choices are elements of `set`, so the reference binds without a copy and `set` has
        // to outlive it.
        const content::RigAnimation& animation
            = std::string(look) == "bird" ? set.animations.back() : set.animations[0];
        Ref<LGRigModelLookDef> def = LGRigModelLookDef::definition(look);
        ASSERT_TRUE(def) << look;
        Ref<LGRigModelLookDef> shadow = LGRigModelLookDef::definition("shadow");
        ASSERT_TRUE(shadow);
        std::vector<std::string> bones;
        for (const auto& gfx : def->computeGfxDefs())
            bones.push_back(gfx->boneIdentifier());
        for (const auto& gfx : shadow->computeGfxDefs())
            bones.push_back(gfx->boneIdentifier());
        // A key may be dressed by the look itself or by the shadow look. The check runs one way:
        // bones that the animation does not use are allowed.
        for (const std::string& key : animation.gfxKeys)
            EXPECT_NE(std::find(bones.begin(), bones.end(), key), bones.end()) << look << " " << key;
    }
    EXPECT_TRUE(LGRigModelLookDef::definition("glowShadow"));
    // Refused entries, sets and looks are logged, so an empty log means that none of the sample's
    // were dropped.
    EXPECT_TRUE(m_log.lines.empty());
}

} // namespace
