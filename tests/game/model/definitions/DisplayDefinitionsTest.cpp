/*
 * Checks how colour, category display and visual constant definitions turn loosely filled records
 * into values the screens can draw. JSON text is parsed into a dictionary or loaded into the
 * definition registry, and the typed accessors are then read back. Particular attention goes to
 * what is answered when a field, a colour or a whole definition is absent. The display block also
 * depends on an owning definition and on the shared string table, so its test sets up both before
 * building the block.
 */
#include "DefinitionsFixture.h"

#include "game/model/definitions/QVCategoryDisplayDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/definitions/QVVisualConstantsDef.h"

using Definitions_Display = DefinitionsFixture;

TEST_F(Definitions_Display, ColourComponentsAlphaDefaultAndByteWrapping)
{
    // Alpha is the one component whose absence does not mean 0: without it the colour is opaque,
    // while the missing blue reads as 0.
    Ref<QVColorDef> opaque = QVColorDef::colorWithDictionary(json(R"({"red": 10, "green": 20})"));
    EXPECT_EQ(opaque->alpha(), 255);
    EXPECT_EQ(opaque->blue(), 0);
    Ref<QVColorDef> clear = QVColorDef::colorWithDictionary(json(R"({"alpha": 0})"));
    EXPECT_EQ(clear->uiColor().alpha, 0.0f);
    // The byte colours keep the low eight bits, so 300 becomes 300 - 256 = 44, while uiColor
    // divides the unwrapped 300 by 255 and gives about 1.18.
    Ref<QVColorDef> bright = QVColorDef::colorWithDictionary(json(R"({"red": 300, "green": 255, "blue": 0})"));
    EXPECT_EQ(bright->cc3Color(), (platform::Color3B { 44, 255, 0 }));
    EXPECT_EQ(bright->cc4Color(), (platform::Color4B { 44, 255, 0, 255 }));
    EXPECT_FLOAT_EQ(bright->uiColor().red, 300 / 255.0f);
    // The byte colour has been read once already, so this also shows that a later change reaches
    // the next read.
    bright->setRed(1);
    EXPECT_EQ(bright->cc3Color().r, 1);
    EXPECT_FALSE(QVColorDef::colorWithDictionary(json("[1, 2, 3]")));
}

TEST_F(Definitions_Display, NamedColoursAndTheirFallbacks)
{
    load(R"([{"def_type": "ColorDefaultDef", "def_identifier": "grass", "color": {"red": 96, "green": 150, "blue": 72}},
             {"def_type": "ColorDefaultDef", "def_identifier": "blank"}])");
    EXPECT_EQ(QVColorDefaultDef::cc3Color("grass"), (platform::Color3B { 96, 150, 72 }));
    EXPECT_EQ(QVColorDefaultDef::colorDef("grass")->green(), 150);
    EXPECT_EQ(QVColorDefaultDef::cc3Color("blank"), (platform::Color3B { 0, 0, 0 }));
    // A definition without a colour gives clear black here, alpha 0, unlike the opaque black that
    // uiColor gives for an unknown name below.
    EXPECT_EQ(QVColorDefaultDef::cc4Color("blank"), (platform::Color4B { 0, 0, 0, 0 }));
    EXPECT_FALSE(QVColorDefaultDef::colorDef("blank"));
    // An unknown name: the definition itself raises, the colour accessors answer black.
    EXPECT_EQ(
        notFoundReason([] { QVColorDefaultDef::colorDef("nope"); }), "Failed to load definition ColorDefaultDef.nope");
    EXPECT_EQ(QVColorDefaultDef::cc3Color("nope"), (platform::Color3B { 0, 0, 0 }));
    EXPECT_EQ(QVColorDefaultDef::uiColor("nope"), (platform::Color { 0, 0, 0, 1 }));
}

TEST_F(Definitions_Display, DisplayBlockReadsItsFieldsAndTextsThroughItsOwner)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "pets"}])");
    // The key is joined from the owner's type and identifier, the prefix passed to the block, and
    // the name of the text.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(json(R"({"TaskDef.pets.display.title": "Pets"})")));
    Ref<QVTaskDef> owner = QVTaskDef::definition("pets");
    Ref<QVCategoryDisplayDef> block = QVCategoryDisplayDef::initFromDictionary_owner_prefix(
        json(R"({"ui_icon": "Icon_Pets", "icon_scale": 0.5, "title_image": "T", "background_image": "B"})"),
        owner.get(), "display");
    EXPECT_EQ(block->uiIconName(), "Icon_Pets");
    EXPECT_FLOAT_EQ(block->iconScale(), 0.5f);
    EXPECT_EQ(block->titleImageName(), "T");
    EXPECT_EQ(block->backgroundImageName(), "B");
    EXPECT_EQ(block->localizedTitle(), "Pets");
    // A text with no entry in the table comes back as a marker holding the full key, which shows
    // which string has to be added.
    EXPECT_EQ(block->localizedSubtitle(), "<! TaskDef.pets.display.subtext !>");

    Ref<QVCategoryDisplayDef> empty = QVCategoryDisplayDef::initFromDictionary_owner_prefix({}, owner.get(), "display");
    EXPECT_EQ(empty->uiIconName(), "");
    EXPECT_EQ(empty->iconScale(), 0.0f);
}

TEST_F(Definitions_Display, VisualConstants)
{
    // This test loads no record of its own, so the values must be available without one.
    EXPECT_EQ(QVVisualConstantsDef::shadowOffset(), (platform::Size { 3.0f, 3.0f }));
    EXPECT_EQ(QVVisualConstantsDef::shadowWidth(), 3);
    EXPECT_EQ(QVVisualConstantsDef::borderWidth(), 1);
    EXPECT_EQ(QVVisualConstantsDef::cornerRadius(), 5);
    EXPECT_EQ(QVVisualConstantsDef::storeTitlePaneOffset(), (platform::Point { 5.0f, 0.0f }));
}
