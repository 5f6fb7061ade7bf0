#pragma once

// A game server the dispatcher can talk to: a name ("Production", "QA", ...) and
// the base URL that request paths resolve against ("http://127.0.0.1:8080/").

#include "platform/foundation/Object.h"

#include <string>

class LNetworkServer final : public platform::Object {
public:
    // A new server; the dispatcher keeps it under `name` once added.
    static Ref<LNetworkServer> serverWithName_andBaseURL(std::string name, std::string baseURL);

    LNetworkServer(std::string name, std::string baseURL);

    const std::string& name() const { return m_name; }
    // Empty when the server has no usable address (a setting left unset or refused).
    const std::string& baseURL() const { return m_baseURL; }

    // "name (base URL)"
    std::string description() const override;

private:
    const std::string m_name;
    const std::string m_baseURL;
};
