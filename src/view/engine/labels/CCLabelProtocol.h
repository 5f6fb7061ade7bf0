#pragma once

// A node that shows a text: labels of every kind, and what label menu items hold.

#include <string>

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual std::string string() const = 0;
};
