/*
 * Turns image file names into sprites and leaves the rest to the sprite item. The factories all
 * pass through the variant with three images and a block, filling in an empty name or an empty
 * block for what the caller left out. Its init makes up to three sprites and hands them on, to be
 * added as children and shown by state.
 */
#include "view/engine/menus/CCMenuItemImage.h"

#include "view/engine/director/CCRenderingServices.h"

namespace {

// An empty name gives a null node, which the sprite item takes as no image for that state, so the
// rendering services are not asked for it.
Ref<CCNode> spriteWithFile(const std::string& file)
{
    if (file.empty())
        return {};
    return platform::Services::get<CCRenderingServices>()->spriteWithFile(file);
}

} // namespace

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage(
    const std::string& normal, const std::string& selected)
{
    // The first empty argument is the disabled image's name, the second the callback: a disabled
    // item keeps showing its normal image, and activation runs nothing.
    return itemFromNormalImage_selectedImage_disabledImage_block(normal, selected, {}, {});
}

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage_target_selector(const std::string& normal,
    const std::string& selected, platform::Object* target, CCSelector<platform::Object*> selector)
{
    // The target is held weakly by the block, so the item does not keep it alive.
    return itemFromNormalImage_selectedImage_disabledImage_block(
        normal, selected, {}, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage_disabledImage(
    const std::string& normal, const std::string& selected, const std::string& disabled)
{
    return itemFromNormalImage_selectedImage_disabledImage_block(normal, selected, disabled, {});
}

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage_disabledImage_target_selector(
    const std::string& normal, const std::string& selected, const std::string& disabled, platform::Object* target,
    CCSelector<platform::Object*> selector)
{
    return itemFromNormalImage_selectedImage_disabledImage_block(
        normal, selected, disabled, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage_block(
    const std::string& normal, const std::string& selected, Block block)
{
    return itemFromNormalImage_selectedImage_disabledImage_block(normal, selected, {}, std::move(block));
}

Ref<CCMenuItemImage> CCMenuItemImage::itemFromNormalImage_selectedImage_disabledImage_block(
    const std::string& normal, const std::string& selected, const std::string& disabled, Block block)
{
    Ref<CCMenuItemImage> item = makeRef<CCMenuItemImage>();
    item->initFromNormalImage_selectedImage_disabledImage_block(normal, selected, disabled, std::move(block));
    return item;
}

void CCMenuItemImage::initFromNormalImage_selectedImage_disabledImage_block(
    const std::string& normal, const std::string& selected, const std::string& disabled, Block block)
{
    // The item's size comes from the normal sprite; when that is null, this init leaves the
    // content size as it was.
    initFromNormalSprite_selectedSprite_disabledSprite_block(
        spriteWithFile(normal), spriteWithFile(selected), spriteWithFile(disabled), std::move(block));
}
