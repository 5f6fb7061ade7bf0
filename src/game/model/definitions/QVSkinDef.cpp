/*
 * Loads a skin's sprite key, footprint and attachments, and supplies its rendered pictures through
 * the shared image cache. Each picture method builds a key from the definition identifier and
 * passes it, with a callback that starts the generator, to cachedOrRender or fetch. Those look in
 * the cache first and run the callback only on a miss. Roads reuse the loaded sprite key and
 * append a suffix for the piece.
 */
#include "game/model/definitions/QVSkinDef.h"

#include "base/network/resources/LImageCache.h"
#include "platform/foundation/Format.h"

QV_DEFINE_DEFINITION(QVSkinDef, QVGameDef)
QV_DEFINE_DEFINITION(QVRoadSkinDef, QVSkinDef)

namespace QVRenderedImage {

Ref<platform::Image> cachedOrRender(const std::string& key, const Render& render)
{
    if (Ref<platform::Image> cached = LImageCache::sharedCache().objectForKey(key))
        return cached;
    // The completion holds its own copy of the key because it may run after this call has
    // returned. A null image is not stored, so a later call renders again.
    render([key](Ref<platform::Image> image) {
        if (image)
            LImageCache::sharedCache().setImage_forKey(*image, key);
    });
    // The generator may have completed at once.
    return LImageCache::sharedCache().objectForKey(key);
}

void fetch(const std::string& key, const Render& render, std::function<void(Ref<platform::Image>)> then)
{
    if (Ref<platform::Image> cached = LImageCache::sharedCache().objectForKey(key)) {
        // On a hit the callback runs before fetch returns, so the caller must be ready for it by
        // then.
        then(cached);
        return;
    }
    // Waits for the render rather than answering the empty cache: a caller that asked
    // for the icon must get it once it exists.
    render([key, then = std::move(then)](Ref<platform::Image> image) {
        if (image)
            LImageCache::sharedCache().setImage_forKey(*image, key);
        then(image);
    });
}

} // namespace QVRenderedImage

bool QVSkinDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_spriteKey = record["sprite_key"].stringValue();
    m_isoWidth = record["iso_width"].intValue();
    m_isoHeight = record["iso_height"].intValue();
    for (const platform::Value& element : record["attachments"].arrayItems())
        m_attachments.push_back(QVSkinDefAttachment::initWithAttachPoint_attachObjectId(
            element["attach_point"].stringValue(), element["attach_object_id"].stringValue()));
    return true;
}

Ref<platform::Image> QVSkinDef::menuIconImage() const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    // The callback captures by reference, which holds because cachedOrRender runs it before
    // returning and does not keep it.
    return QVRenderedImage::cachedOrRender(
        platform::stringWithFormat("QVSkinDef_%@_menuIconImage", definitionIdentifier()),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForSkin_withParams_completionBlock(
                *this, services->standardStoreParams(1.0f), std::move(done));
        });
}

void QVSkinDef::fetchMenuIconImage(ImageCompletion completion) const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    // Uses the same key as menuIconImage, so an icon rendered through either method is found by
    // the other.
    QVRenderedImage::fetch(
        platform::stringWithFormat("QVSkinDef_%@_menuIconImage", definitionIdentifier()),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForSkin_withParams_completionBlock(
                *this, services->standardStoreParams(1.0f), std::move(done));
        },
        std::move(completion));
}

Ref<platform::Image> QVSkinDef::fullSizeImage() const
{
    auto services = platform::Services::get<QVImageGeneratorServices>();
    return QVRenderedImage::cachedOrRender(
        platform::stringWithFormat("QVSkinDef_%@_fullSizeImage", definitionIdentifier()),
        [&](QVImageGeneratorServices::Completion done) {
            services->generateImageForSkin_withParams_completionBlock(
                *this, QVImageGeneratorParamsMake(160, 160), std::move(done));
        });
}

std::string QVRoadSkinDef::getNodeKeyWithRoadMatrix(uint32_t mask) const
{
    // A suffix spells the mask in binary, bit 3 first, except that a road with no neighbour or
    // just one takes a straight piece. Mask 3 gives "_0011", but 0, 1 and 4 give "_0101", and 2
    // and 8 give "_1010". Mask 20 is cut to 4 first.
    static const char* const kSuffixes[16] = { "_0101", "_0101", "_1010", "_0011", "_0101", "_0101", "_0110", "_0111",
        "_1010", "_1001", "_1010", "_1011", "_1100", "_1101", "_1110", "_1111" };
    return recordSpriteKey() + kSuffixes[mask & 15u];
}
