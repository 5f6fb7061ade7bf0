/*
 * The fixture puts a fresh fake generator in the services before each test, and tests steer it
 * through the member it keeps. The fake writes down every render request as text and then passes
 * the completion to one common step, which runs it or stores it depending on a flag. Lists and the
 * image cache are emptied both before and after a test, so neither earlier tests nor later ones
 * are affected.
 */
#pragma once

// Definitions tests of pets, skins, buildings, dreams and the town start: also
// empties the process-wide lists those fill while loading, and provides an image
// generator that renders at once or holds its completions for later.

#include "DefinitionsFixture.h"

#include "base/network/resources/LImageCache.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/model/definitions/QVPetAccessoryDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"

#include <string>
#include <vector>

class TestImageGenerator : public QVImageGeneratorServices {
public:
    bool completeAtOnce = true;
    std::vector<std::string> rendered; // "pet:ID@scale", "pet:ID:ANIM@WxH", "skin:ID@WxH"
    std::vector<Completion> held;

    // Four pixels of four bytes each need 16 bytes, all set to 255.
    static Ref<platform::Image> image() { return makeRef<platform::Image>(2, 2, std::vector<uint8_t>(16, 255)); }

    void generateImageForPet_withParams_completionBlock(
        const QVPetDef& pet, const QVImageGeneratorParams& params, Completion done) override
    {
        // std::to_string writes six decimals, so a scale of 1.5 is recorded as "1.500000".
        rendered.push_back("pet:" + pet.definitionIdentifier() + "@" + std::to_string(params.scale));
        finish(std::move(done));
    }
    void generateImageForPet_behavior_withParams_completionBlock(const QVPetDef& pet, const std::string& animation,
        const QVImageGeneratorParams& params, Completion done) override
    {
        // The casts cut the sizes to whole numbers, which records 160.0 as "160".
        rendered.push_back("pet:" + pet.definitionIdentifier() + ":" + animation + "@"
            + std::to_string(int(params.width)) + "x" + std::to_string(int(params.height)));
        finish(std::move(done));
    }
    void generateImageForSkin_withParams_completionBlock(
        const QVSkinDef& skin, const QVImageGeneratorParams& params, Completion done) override
    {
        rendered.push_back("skin:" + skin.definitionIdentifier() + "@" + std::to_string(int(params.width)) + "x"
            + std::to_string(int(params.height)));
        finish(std::move(done));
    }
    void completeHeld()
    {
        // The list is moved out before the loop, because a completion may start another render and
        // add to it. Such a new entry waits for the next call.
        std::vector<Completion> pending = std::move(held);
        for (Completion& done : pending)
            done(image());
    }

private:
    void finish(Completion done)
    {
        if (completeAtOnce)
            done(image());
        else
            held.push_back(std::move(done));
    }
};

class TownContentFixture : public DefinitionsFixture {
protected:
    void SetUp() override
    {
        // The lists are cleared before the base set-up, so the test starts from empty ones
        // whatever ran earlier.
        resetLists();
        DefinitionsFixture::SetUp();
        generator = makeRef<TestImageGenerator>();
        platform::Services::set<QVImageGeneratorServices>(generator);
    }
    void TearDown() override
    {
        platform::Services::remove<QVImageGeneratorServices>();
        DefinitionsFixture::TearDown();
        resetLists();
    }
    static void resetLists()
    {
        QVDefinitions::resetLoadedLists();
        LImageCache::sharedCache().removeAllObjects();
    }

    Ref<TestImageGenerator> generator;
};
