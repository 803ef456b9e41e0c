#pragma once

#include <cstring>

namespace TVRE {

// Element names of the stored settings.
inline constexpr char ToolSettingsElement[] = "MouseSettings";
inline constexpr char CapacityElement[] = "Max";
inline constexpr char KeyElement[] = "ID";
inline constexpr char ActionElement[] = "Act";

// Compares a name that a SettingsReader wrote into a buffer of bufferSize bytes: only the bytes
// before the first 0 count, and nothing past the buffer's end is read, whatever the reader left.
inline bool elementNameIs(const char *buffer, std::size_t bufferSize, const char *name)
{
    const std::size_t length = ::strnlen(buffer, bufferSize);
    return length == std::strlen(name) && std::memcmp(buffer, name, length) == 0;
}

} // namespace TVRE
