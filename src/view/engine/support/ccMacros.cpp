/*
 * Holds the content scale factor, turns an object's runtime type into a readable class name and
 * runs callback blocks at once, on the caller's thread.
 */
#include "view/engine/support/ccMacros.h"

#include "platform/foundation/Object.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

float g_ccContentScaleFactor = 1.0f;

std::string ccClassName(const platform::Object& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is freed here, after the copy;
    // freeing null does nothing.
    std::free(demangled);
    return name;
}

void ccCallbackBlock(const std::function<void()>& block)
{
    block();
}

void ccCallbackBlockWithSender(const std::function<void(platform::Object*)>& block, platform::Object* sender)
{
    block(sender);
}
