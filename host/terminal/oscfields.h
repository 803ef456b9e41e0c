#pragma once

#include <algorithm>
#include <charconv>
#include <string_view>

// The fields of an OSC string, ';' between them; each function takes its field off the front.
namespace OscFields {

// The number before the first ';' of text, and text after it; -1 when there is none.
inline int leadingNumber(std::string_view &text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 0 || (end != text.data() + text.size() && *end != ';'))
        return -1;
    const size_t taken = size_t(end - text.data());
    text.remove_prefix(std::min(text.size(), taken + 1));
    return value;
}

inline std::string_view nextField(std::string_view &text)
{
    const size_t end = text.find(';');
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

} // namespace OscFields
