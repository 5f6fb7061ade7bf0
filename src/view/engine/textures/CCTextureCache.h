#pragma once

// The process-wide store of textures by key, so that a picture loaded once is
// shared by every sprite and frame that shows it. Keys are file names without the
// device's resolution suffix ("tree-hd.png" and "tree.png" share one entry).
// PVR files (plain, ".gz" or ".ccz") load through the texture's PVR path, PNG and
// JPEG files through the image decoder. A failed load caches nothing.
//
// addImage may run on the asynchronous loader's thread as well as the main thread;
// the other operations are for the main thread.

#include "platform/foundation/Object.h"
#include "view/engine/textures/CCTexture2D.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class GLContext;
class Image;
} // namespace platform

// One request of the asynchronous loader: who to call back, and the key.
class CCAsyncObject : public platform::Object {
public:
    using Selector = std::function<void(platform::Object& target, CCTexture2D* texture)>;

    const Ref<platform::Object>& target() const { return m_target; }
    void setTarget(Ref<platform::Object> target) { m_target = std::move(target); }
    const Selector& selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = std::move(selector); }
    const std::string& data() const { return m_data; }
    void setData(std::string data) { m_data = std::move(data); }

private:
    Ref<platform::Object> m_target;
    Selector m_selector;
    std::string m_data;
};

class CCTextureCache : public platform::Object {
public:
    // Creation: the shared cache is made on first use; a second instance while it
    // exists is a programming error.
    static Ref<CCTextureCache> sharedTextureCache();
    static void setSharedTextureCache(Ref<CCTextureCache> cache);
    static void purgeSharedTextureCache();
    CCTextureCache();
    ~CCTextureCache() override;

    // Loading (none when the file cannot be read or decoded, or is too large)
    Ref<CCTexture2D> addImage(const std::string& path);
    // A texture from a decoded image, cached under `key` unless the key is empty.
    Ref<CCTexture2D> addCGImage_forKey(const platform::Image* image, const std::string& key);
    Ref<CCTexture2D> addPVRImage(const std::string& path);
    // A PVR file cached under a key of the caller's (the loading of texture folders
    // without a catalog): the texture cached under the key (or under the path
    // without its resolution suffix) when there is one, else a new texture of the
    // class `make` gives, loaded from the named container ("ccz", "gz"; empty: by
    // the path's ending) and stored under the key. None when it does not load.
    using TextureFactory = std::function<Ref<CCTexture2D>()>;
    Ref<CCTexture2D> addPVRImage_forKey(const std::string& path, const std::string& key);
    template <typename T> Ref<CCTexture2D> addPVRImage_forKey_class(const std::string& path, const std::string& key)
    {
        return addPVRImage_forKey_format_class(path, key, {}, [] { return Ref<CCTexture2D>(makeRef<T>()); });
    }
    Ref<CCTexture2D> addPVRImage_forKey_format_class(
        const std::string& path, const std::string& key, const std::string& format, const TextureFactory& make);
    // A file of raw PVRTC data without header (2 or 4 bits per pixel, square).
    Ref<CCTexture2D> addPVRTCImage_bpp_hasAlpha_width(
        const std::string& path, int32_t bpp, bool hasAlpha, int32_t width);

    // Asynchronous loading: the file is loaded on a thread of its own with a GL
    // context sharing textures with the one current here; the target's operation is
    // called on the main thread with the texture (none on failure), at once when the
    // key is cached already. The target is held until then.
    template <typename T>
    void addImageAsync_target_selector(const std::string& path, T& target, void (T::*selector)(CCTexture2D*))
    {
        addImageAsync(path, Ref<platform::Object>(target), [selector](platform::Object& object, CCTexture2D* texture) {
            (static_cast<T&>(object).*selector)(texture);
        });
    }
    void addImageAsync(const std::string& path, Ref<platform::Object> target, CCAsyncObject::Selector selector);
    // The loader thread's work for one request.
    void addImageWithAsyncObject(CCAsyncObject& request, platform::GLContext* share);

    // Lookup and removal
    Ref<CCTexture2D> textureForKey(const std::string& key) const;
    void removeAllTextures();
    // Drops every texture nobody but the cache holds.
    void removeUnusedTextures();
    void removeTexture(const CCTexture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Stores a texture under a key as it is (the world engine's textures).
    void setTexture_forKey(Ref<CCTexture2D> texture, const std::string& key);
    size_t count() const;
    std::vector<std::string> keys() const;

    void dumpCachedTextureInfo() const;
    std::string description() const override;

    // The key of a file name: the device's resolution suffix removed.
    static std::string keyForPath(const std::string& path);

private:
    Ref<CCTexture2D> loadImageFile(const std::string& key) const;
    void waitForLoaders();

    std::map<std::string, Ref<CCTexture2D>> m_textures;
    mutable std::recursive_mutex m_dictLock;
    std::mutex m_contextLock;
    // The loaders' context and the context it shares textures with.
    Ref<platform::GLContext> m_auxiliaryContext;
    Weak<platform::GLContext> m_sharedWith;
    std::mutex m_loadersLock;
    std::vector<std::thread> m_loaders;
};
