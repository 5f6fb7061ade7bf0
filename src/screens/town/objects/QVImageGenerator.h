#pragma once

// Store icons and portraits: a building skin or a pet kind drawn off screen into an
// image through the world engine's generator, and the game's answer to the
// definitions' requests for such pictures (QVImageGeneratorServices).
//
// Main thread only, with the game's GL context current and the town's textures
// loaded: the pictures are drawn with the town's own sprite frames.

#include "game/model/definitions/QVDefinitionServices.h"
#include "view/world/render/LGImageGenerator.h"

#include <string>

class QVPetDef;
class QVSkinDef;

class QVImageGenerator : public LGImageGenerator {
public:
    // The base's shared generator, made a QVImageGenerator.
    static Ref<QVImageGenerator> sharedGenerator();
    // A store icon: 100 x 130 points, the picture standing centred on a line 65 points up,
    // drawn at most at `scale`.
    static LGImageGeneratorParams standardStoreParams(float scale);

    // Each calls the completion before it returns (with no image when the picture
    // cannot be made).
    void generateImageForSkin_withParams_completionBlock(
        const QVSkinDef& skin, const LGImageGeneratorParams& params, const CompletionBlock& done);
    // The pet kind standing still, facing the viewer.
    void generateImageForPet_withParams_completionBlock(
        const QVPetDef& pet, const LGImageGeneratorParams& params, const CompletionBlock& done);
    // The pet kind in the first frame of a behaviour's animation, facing the viewer.
    void generateImageForPet_behavior_withParams_completionBlock(const QVPetDef& pet, const std::string& behavior,
        const LGImageGeneratorParams& params, const CompletionBlock& done);
};

// The pictures the definitions ask for, drawn by the shared generator; the UI assets
// by name.
class QVTownImageGeneratorServices : public QVImageGeneratorServices {
public:
    static void registerServices();
    // The world engine's parameters for the definitions' ones: the size, the maximum
    // scale and, for store icons, the line the picture stands on.
    static LGImageGeneratorParams engineParams(const QVImageGeneratorParams& params);

    QVImageGeneratorParams standardStoreParams(float scale) override;
    void generateImageForPet_withParams_completionBlock(
        const QVPetDef& pet, const QVImageGeneratorParams& params, Completion done) override;
    void generateImageForPet_behavior_withParams_completionBlock(const QVPetDef& pet, const std::string& animation,
        const QVImageGeneratorParams& params, Completion done) override;
    void generateImageForSkin_withParams_completionBlock(
        const QVSkinDef& skin, const QVImageGeneratorParams& params, Completion done) override;
    std::string staticIdleAnimation() override;
    Ref<platform::Image> assetImageNamed(const std::string& name) override;
};
