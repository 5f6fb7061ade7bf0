#pragma once

// What pet, skin and building definitions need of the layers above the model, asked
// through platform::Services: the off-screen image generator (the world engine
// renders pets and skins) and the store's view of the player. Until the game
// registers its implementations the neutral answers hold: nothing is rendered and no
// lock is held.

#include "platform/foundation/Object.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

class QVPetDef;
class QVSkinDef;

// Size and scale of a rendered image, as the definitions ask for it (the world
// engine's image generator takes fuller parameters, LGImageGeneratorParams).
struct QVImageGeneratorParams {
    float width = 0;
    float height = 0;
    float scale = 2; // the largest the picture is drawn at
    // Where the bottom of the picture is put in the generator's render texture (points;
    // the engine's render position); infinite: centred.
    float renderY = std::numeric_limits<float>::infinity();
};
inline QVImageGeneratorParams QVImageGeneratorParamsMake(float width, float height)
{
    return { width, height, 2 };
}

class QVImageGeneratorServices : public platform::Object {
public:
    using Completion = std::function<void(Ref<platform::Image>)>;
    // The store icon size at the scale.
    virtual QVImageGeneratorParams standardStoreParams(float scale) { return { 64, 64, scale }; }
    // Each renders off screen and calls the completion with the image (none when it
    // cannot), at once or later on the main thread. Without a generator: none, at once.
    virtual void generateImageForPet_withParams_completionBlock(
        const QVPetDef&, const QVImageGeneratorParams&, Completion done)
    {
        done({});
    }
    virtual void generateImageForPet_behavior_withParams_completionBlock(
        const QVPetDef&, const std::string& /*animation*/, const QVImageGeneratorParams&, Completion done)
    {
        done({});
    }
    virtual void generateImageForSkin_withParams_completionBlock(
        const QVSkinDef&, const QVImageGeneratorParams&, Completion done)
    {
        done({});
    }
    // The pet default definition's animation for the static idle behaviour.
    virtual std::string staticIdleAnimation() { return "idle"; }
    // A UI asset image by name (none when missing).
    virtual Ref<platform::Image> assetImageNamed(const std::string&) { return {}; }
};

// The current price of a store object: an amount of one currency ("soft_currency",
// "hard_currency", or a real-money price).
struct QVStorePrice {
    int32_t value = 0;
    std::string currency;
};

class QVStoreServices : public platform::Object {
public:
    // The current price of the catalogue's store object of that identifier (with any
    // active promotion applied), or none when the catalogue has no such object.
    virtual std::optional<QVStorePrice> priceForStoreObject(const std::string& /*identifier*/) { return std::nullopt; }
    // Whether the catalogue has a store object of that identifier (none without a catalogue).
    virtual bool hasStoreObject(const std::string& identifier) { return priceForStoreObject(identifier).has_value(); }
    // Whether the local player's inventory holds the store lock.
    virtual bool hasStoreLock(const std::string& /*lockIdentifier*/) { return false; }
    // The save game's data source of the player's pets (an object, possibly empty).
    virtual platform::Value simplePetsDataSource() { return platform::Value::dictionary(); }
};
