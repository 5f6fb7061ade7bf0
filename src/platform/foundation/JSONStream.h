#pragma once

// Writes compact JSON piece by piece, byte for byte as toJSON writes a tree of the
// same shape (insertion order, no spaces), for writers that walk their own
// structure instead of building a Value tree first.
//
//   JSONStream out;
//   out.beginObject();
//   out.key("coins");
//   out.value(Value(1250));
//   out.endObject();
//   std::string text = out.text(); // {"coins":1250}

#include "platform/foundation/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class JSONStream {
public:
    JSONStream();
    ~JSONStream();
    JSONStream(const JSONStream&) = delete;
    JSONStream& operator=(const JSONStream&) = delete;

    // Containers. Each item (a value or a container) goes at the top, after a key,
    // or as the next item of an array.
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the key of the next item.
    void key(std::string_view key);
    // A whole value, written as toJSON writes it.
    void value(const Value& value);
    // A text value, as value(Value(text)) writes it, without making the Value.
    void string(std::string_view text);

    std::string text() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
