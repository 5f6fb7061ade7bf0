/*
 * Loads picture files into GL textures and keeps one texture per key in m_textures, so a repeated
 * request returns the stored object. addImage picks the PVR path or the image decoder from the
 * file's ending, and a lookup under m_dictLock comes before any file is read. addImageAsync starts
 * a thread per uncached request. That thread borrows the one shared loader context, runs addImage
 * and posts the result to the main thread. A loader takes m_contextLock first and m_dictLock
 * second, so code holding m_dictLock must not go on to take m_contextLock.
 */
#include "view/engine/textures/CCTextureCache.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/Value.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Image.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/ccFileLoading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

namespace {

// Guards the slot below. It is not recursive, so nothing that runs while it is held may call
// sharedTextureCache again.
std::mutex s_sharedCacheMutex;
Ref<CCTextureCache>& sharedTextureCacheSlot()
{
    static platform::SharedSlot<Ref<CCTextureCache>> slot;
    return slot.value();
}

bool cacheHasSuffix(const std::string& text, const char* suffix)
{
    size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// Creation

Ref<CCTextureCache> CCTextureCache::sharedTextureCache()
{
    std::lock_guard lock(s_sharedCacheMutex);
    if (!sharedTextureCacheSlot())
        sharedTextureCacheSlot() = makeRef<CCTextureCache>();
    return sharedTextureCacheSlot();
}

void CCTextureCache::setSharedTextureCache(Ref<CCTextureCache> cache)
{
    // Declared before the lock and therefore destroyed after it is released. If this was the last
    // reference, the cache's destructor joins loader threads, and that wait must not happen while
    // the mutex is held.
    Ref<CCTextureCache> old;
    std::lock_guard lock(s_sharedCacheMutex);
    old = std::exchange(sharedTextureCacheSlot(), std::move(cache));
}

void CCTextureCache::purgeSharedTextureCache()
{
    // As in setSharedTextureCache, the old cache dies only after the mutex is released.
    Ref<CCTextureCache> old;
    std::lock_guard lock(s_sharedCacheMutex);
    old = std::move(sharedTextureCacheSlot());
}

CCTextureCache::CCTextureCache()
{
    // The slot is read without locking because sharedTextureCache constructs the cache while
    // holding s_sharedCacheMutex; locking here would deadlock.
    QV_ASSERT(!sharedTextureCacheSlot(), "Attempted to allocate a second instance of a singleton.");
}

CCTextureCache::~CCTextureCache()
{
    // Loaders use this cache until they finish; their callbacks do not.
    waitForLoaders();
    // The context was last used on a loader's thread. It is adopted only after the loaders have
    // ended, and before the member releases it on this thread.
    if (m_auxiliaryContext)
        m_auxiliaryContext->adoptOnCurrentThread();
}

std::string CCTextureCache::keyForPath(const std::string& path)
{
    return CCFileUtils::removeSuffixFromFile(path);
}

// Loading

Ref<CCTexture2D> CCTextureCache::addImage(const std::string& path)
{
    QV_ASSERT(!path.empty(), "TextureCache: fileimage MUST not be nill");
    // Held for the whole load, so two threads asking for one key cannot both load it, and a lookup
    // from another thread waits until the load ends. The lock is recursive because addPVRImage
    // takes it again below.
    std::lock_guard lock(m_dictLock);
    std::string key = keyForPath(path);
    if (auto found = m_textures.find(key); found != m_textures.end())
        return found->second;
    // Only the comparison uses lower case. "Tree.PVR" takes the PVR path, but is still opened and
    // cached under its own spelling.
    std::string lower = lowercased(key);
    if (cacheHasSuffix(lower, ".pvr") || cacheHasSuffix(lower, ".pvr.gz") || cacheHasSuffix(lower, ".pvr.ccz"))
        return addPVRImage(key);
    Ref<CCTexture2D> texture = loadImageFile(key);
    if (texture)
        m_textures[key] = texture;
    return texture;
}

// Returns an empty reference on each failure and leaves storing to addImage, so a file that failed
// is tried again on the next request.
Ref<CCTexture2D> CCTextureCache::loadImageFile(const std::string& key) const
{
    int resolutionType = 0;
    std::string fullPath = CCFileUtils::fullPathFromRelativePath_resolutionType(key, &resolutionType);
    ccBuffer bytes;
    // An unresolved path becomes length -1 and shares the error exit with a failed read. Past that
    // exit the length is at least 0, so the cast to size_t below keeps its value.
    int64_t length = fullPath.empty() ? -1 : ccLoadFileIntoMemory(fullPath.c_str(), &bytes);
    if (length < 0) {
        LLOG_ERROR(LogGroup::Textures, "TextureCache: cannot read %s", key.c_str());
        return {};
    }
    auto image = platform::Image::decode(std::span<const uint8_t>(bytes.get(), size_t(length)));
    if (!image) {
        LLOG_ERROR(LogGroup::Textures, "TextureCache: %s: %@", key.c_str(), image.error());
        return {};
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    if (!texture->initWithImage_resolutionType(**image, resolutionType))
        return {};
    return texture;
}

// The key is used exactly as given, without keyForPath. With an empty key there is neither lookup
// nor storing, so each call makes a new texture.
Ref<CCTexture2D> CCTextureCache::addCGImage_forKey(const platform::Image* image, const std::string& key)
{
    QV_ASSERT(image, "TextureCache: image MUST not be nill");
    std::lock_guard lock(m_dictLock);
    if (!key.empty()) {
        if (auto found = m_textures.find(key); found != m_textures.end())
            return found->second;
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    if (!texture->initWithImage_resolutionType(*image, 0))
        return {};
    if (!key.empty())
        m_textures[key] = texture;
    return texture;
}

Ref<CCTexture2D> CCTextureCache::addPVRImage(const std::string& path)
{
    QV_ASSERT(!path.empty(), "TextureCache: fileimage MUST not be nill");
    std::lock_guard lock(m_dictLock);
    std::string key = keyForPath(path);
    if (auto found = m_textures.find(key); found != m_textures.end())
        return found->second;
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    if (!texture->initWithPVRFile(key))
        return {};
    m_textures[key] = texture;
    return texture;
}

// Passes an empty format, which leaves the choice of container to the path's ending.
Ref<CCTexture2D> CCTextureCache::addPVRImage_forKey(const std::string& path, const std::string& key)
{
    return addPVRImage_forKey_class<CCTexture2D>(path, key);
}

Ref<CCTexture2D> CCTextureCache::addPVRImage_forKey_format_class(
    const std::string& path, const std::string& key, const std::string& format, const TextureFactory& make)
{
    QV_ASSERT(!path.empty(), "TextureCache: fileimage MUST not be nill");
    QV_ASSERT(!key.empty(), "TextureCache: texture key MUST not be nil");
    std::lock_guard lock(m_dictLock);
    // The key the texture is stored under is asked first: asking only under the
    // path would load the file again on every call whose key differs from it.
    if (auto found = m_textures.find(key); found != m_textures.end())
        return found->second;
    // Serves both as the second lookup key and as the name of the file to load. A hit under it is
    // returned as stored: it is not entered under the caller's key, and its class need not be the
    // one the factory makes.
    const std::string base = keyForPath(path);
    if (auto found = m_textures.find(base); found != m_textures.end())
        return found->second;
    Ref<CCTexture2D> texture = make();
    // A factory may give nothing, which counts as a failed load.
    if (!texture || !texture->initWithPVRFile_format(base, format))
        return {};
    m_textures[key] = texture;
    return texture;
}

Ref<CCTexture2D> CCTextureCache::addPVRTCImage_bpp_hasAlpha_width(
    const std::string& path, int32_t bpp, bool hasAlpha, int32_t width)
{
    QV_ASSERT(!path.empty(), "TextureCache: fileimage MUST not be nill");
    QV_ASSERT(bpp == 2 || bpp == 4, "TextureCache: bpp must be either 2 or 4");
    std::lock_guard lock(m_dictLock);
    std::string key = keyForPath(path);
    if (auto found = m_textures.find(key); found != m_textures.end())
        return found->second;
    std::string fullPath = CCFileUtils::fullPathFromRelativePath(key);
    ccBuffer bytes;
    int64_t length = fullPath.empty() ? -1 : ccLoadFileIntoMemory(fullPath.c_str(), &bytes);
    // GL reads a whole level whatever the file holds: a short file would be read past its end.
    int64_t needed = std::max<int64_t>(int64_t(bpp) * width * width / 8, 32);
    // The width needs its own test because squaring hides the sign: -8 would ask for the same size
    // as 8.
    if (length < 0 || width <= 0 || length < needed) {
        LLOG_ERROR(
            LogGroup::Textures, "TextureCache: %s does not hold %d x %d PVRTC pixels", key.c_str(), width, width);
        return {};
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    TexturePixelFormat format = bpp == 2 ? kTexturePixelFormat_PVRTC2 : kTexturePixelFormat_PVRTC4;
    if (!texture->initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(bytes.get(), 0, bpp, hasAlpha, width, format))
        return {};
    m_textures[key] = texture;
    return texture;
}

// Asynchronous loading

void CCTextureCache::addImageAsync(
    const std::string& path, Ref<platform::Object> target, CCAsyncObject::Selector selector)
{
    QV_ASSERT(!path.empty(), "TextureCache: fileimage MUST not be nill");
    std::string key = keyForPath(path);
    // On a hit the selector runs before this function returns, so callers must be ready for the
    // callback during the call. m_dictLock is already released by then, and the selector may use
    // the cache.
    if (Ref<CCTexture2D> cached = textureForKey(key)) {
        selector(*target, cached.get());
        return;
    }
    Ref<CCAsyncObject> request = makeRef<CCAsyncObject>();
    request->setTarget(std::move(target));
    request->setSelector(std::move(selector));
    request->setData(key);
    // The loader's context shares textures with the one drawing here.
    Ref<platform::GLContext> share { platform::GLContext::current() };
    QV_ASSERT(share, "TextureCache: asynchronous loading needs a current GL context");
    std::lock_guard lock(m_loadersLock);
    // The closure's references keep the request and the drawing context alive for the thread. The
    // cache itself is only a raw pointer, which stays valid because the destructor joins the
    // loaders. A second request for a key still loading gets its own thread and finds the texture
    // in addImage.
    m_loaders.emplace_back([this, request, share] { addImageWithAsyncObject(*request, share.get()); });
}

void CCTextureCache::addImageWithAsyncObject(CCAsyncObject& request, platform::GLContext* share)
{
    platform::RunLoop::ReleaseScope scope;
    // Loaders run one at a time, since they share a single context and a context can be current on
    // only one thread.
    std::lock_guard lock(m_contextLock);
    // The weak reference yields null once the old context is gone, so a new context that happens
    // to reuse its address is not mistaken for it.
    if (m_auxiliaryContext && m_sharedWith.lock().get() != share)
        m_auxiliaryContext = nullptr; // made for a context that is gone or replaced
    if (m_auxiliaryContext) {
        // Each request has a new thread, so a kept context must change threads before it can be
        // made current.
        m_auxiliaryContext->adoptOnCurrentThread();
        if (auto current = m_auxiliaryContext->makeCurrent(); !current) {
            LLOG_ERROR(LogGroup::Textures, "TextureCache: %@", current.error());
            return;
        }
    } else {
        auto made = platform::GLContext::createSharing(*share);
        if (!made) {
            LLOG_ERROR(LogGroup::Textures, "TextureCache: no loader context: %@", made.error());
            return;
        }
        m_auxiliaryContext = *made;
        m_sharedWith = share;
    }
    Ref<CCTexture2D> texture = addImage(request.data());
    // Finishes the uploads so that the main context sees whole textures.
    platform::GLContext::clearCurrent();
    Ref<platform::Object> target = request.target();
    CCAsyncObject::Selector selector = request.selector();
    // The closure holds the target and the texture, so both survive until the callback even if the
    // cache drops the texture meanwhile. It does not refer to the cache, which may be gone by
    // then.
    platform::RunLoop::performOnMainThread([target, selector, texture] { selector(*target, texture.get()); });
}

void CCTextureCache::waitForLoaders()
{
    std::vector<std::thread> loaders;
    {
        std::lock_guard lock(m_loadersLock);
        // Taken out under the lock and joined outside it, so the wait does not block
        // m_loadersLock.
        loaders.swap(m_loaders);
    }
    for (std::thread& loader : loaders) {
        // The last reference to the cache can be dropped on a loader's thread, and a thread cannot
        // join itself. It still has to be detached, because destroying a joinable std::thread ends
        // the program.
        if (loader.get_id() == std::this_thread::get_id())
            loader.detach();
        else
            loader.join();
    }
}

// Lookup and removal

Ref<CCTexture2D> CCTextureCache::textureForKey(const std::string& key) const
{
    std::lock_guard lock(m_dictLock);
    // The key is matched as it stands. Callers holding a file name need keyForPath first, and the
    // same goes for removeTextureForKey.
    auto found = m_textures.find(key);
    return found == m_textures.end() ? Ref<CCTexture2D>() : found->second;
}

void CCTextureCache::setTexture_forKey(Ref<CCTexture2D> texture, const std::string& key)
{
    std::lock_guard lock(m_dictLock);
    // Ignoring null keeps the rule that every stored entry holds a texture; removeUnusedTextures
    // and dumpCachedTextureInfo dereference entries without checking.
    if (texture)
        m_textures[key] = std::move(texture);
}

void CCTextureCache::removeAllTextures()
{
    // Declared before the lock, so the textures are released after the map is unlocked.
    std::map<std::string, Ref<CCTexture2D>> old;
    std::lock_guard lock(m_dictLock);
    old.swap(m_textures);
}

void CCTextureCache::removeUnusedTextures()
{
    std::lock_guard lock(m_dictLock);
    // A count of 1 is the map's own reference. A texture still waiting for its asynchronous
    // callback is also held by that closure and stays.
    std::erase_if(m_textures, [](const auto& entry) { return entry.second->retainCount() == 1; });
}

void CCTextureCache::removeTexture(const CCTexture2D* texture)
{
    if (!texture)
        return;
    std::lock_guard lock(m_dictLock);
    // Compares addresses and goes through the whole map, because one texture may be stored under
    // several keys.
    std::erase_if(m_textures, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void CCTextureCache::removeTextureForKey(const std::string& key)
{
    std::lock_guard lock(m_dictLock);
    m_textures.erase(key);
}

size_t CCTextureCache::count() const
{
    std::lock_guard lock(m_dictLock);
    return m_textures.size();
}

std::vector<std::string> CCTextureCache::keys() const
{
    std::lock_guard lock(m_dictLock);
    std::vector<std::string> keys;
    for (const auto& entry : m_textures)
        keys.push_back(entry.first);
    return keys;
}

void CCTextureCache::dumpCachedTextureInfo() const
{
    std::lock_guard lock(m_dictLock);
    uint64_t bytes = 0;
    for (const auto& entry : m_textures) {
        const CCTexture2D& texture = *entry.second;
        // The division comes last because 4 / 8 would be 0 for a 4-bit format. A 1024 x 1024
        // texture at 16 bits adds 2097152 bytes, or 2048 KiB. Smaller mipmap levels are not
        // counted, and a texture under two keys counts twice.
        bytes += uint64_t(texture.bitsPerPixelForFormat()) * texture.pixelsWide() * texture.pixelsHigh() / 8;
    }
    LLOG_DEBUG(LogGroup::Textures, "TextureCache: %u textures, %llu KiB", unsigned(m_textures.size()),
        (unsigned long long)(bytes / 1024));
}

std::string CCTextureCache::description() const
{
    std::vector<platform::Value> keyValues;
    for (const std::string& key : keys())
        keyValues.emplace_back(key);
    return platform::stringWithFormat("<%@ = %08X | num of textures =  %i | keys: %@>", ccClassName(*this),
        uintptr_t(this), int(count()), platform::Value::array(std::move(keyValues)));
}
