/*
 * Holds one process-wide set of secrets behind a mutex and cuts them out of text. Only secrets
 * added before a call to redact are cut from its text; the login answer is masked by its key,
 * without the set.
 */
#include "base/network/LNetworkRedaction.h"

#include "platform/foundation/Value.h"

#include <mutex>
#include <set>
#include <string>

namespace {

constexpr const char* kRequestsRedacted = "<redacted>";

std::mutex s_secretsLock;
// Callers hold s_secretsLock for as long as they use the returned reference.
std::set<std::string>& secrets()
{
    static std::set<std::string> known;
    return known;
}

} // namespace

void LNetworkRedaction::addSecret(std::string_view secret)
{
    // Very short texts would cut ordinary words out of lines.
    if (secret.size() < 4)
        return;
    std::lock_guard lock(s_secretsLock);
    secrets().emplace(secret);
}

std::string LNetworkRedaction::redact(std::string text)
{
    std::lock_guard lock(s_secretsLock);
    for (const std::string& secret : secrets()) {
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
            text.replace(at, secret.size(), kRequestsRedacted);
            // Resumes after the marker: a secret such as "redacted" would otherwise match inside
            // it again and never finish.
            at += std::char_traits<char>::length(kRequestsRedacted);
        }
    }
    return text;
}

platform::Value LNetworkRedaction::redactedLoginAnswer(const platform::Value& answer)
{
    if (!answer.isDictionary() || !answer.contains("session"))
        return answer;
    platform::Value shown = answer;
    shown.set("session", kRequestsRedacted);
    return shown;
}

void LNetworkRedaction::reset()
{
    std::lock_guard lock(s_secretsLock);
    secrets().clear();
}
