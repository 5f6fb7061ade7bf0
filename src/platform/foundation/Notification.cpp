/*
 * Builds a notification's one-line description from its name, sender and user info.
 */
#include "platform/foundation/Notification.h"

#include "platform/foundation/Format.h"

namespace platform {

std::string Notification::description() const
{
    return stringWithFormat("<Notification \"%s\" object=%@ userInfo=%@>", m_name, m_object, m_userInfo);
}

} // namespace platform
