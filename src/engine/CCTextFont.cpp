/*
 * Keeps one process-wide font provider behind a mutex and asks it for fonts.
 */
#include "engine/CCTextFont.h"

#include <mutex>

namespace {

std::mutex s_providerMutex;
CCTextFont::Provider s_provider;

} // namespace

void CCTextFont::setProvider(Provider provider)
{
    std::lock_guard lock(s_providerMutex);
    s_provider = std::move(provider);
}

Ref<CCTextFont> CCTextFont::fontWithName_size(const std::string& name, float size)
{
    Provider provider;
    {
        std::lock_guard lock(s_providerMutex);
        // Copied so that the lock is free during the call, which may then itself reach
        // setProvider() without deadlock.
        provider = s_provider;
    }
    return provider ? provider(name, size) : Ref<CCTextFont>();
}
