#pragma once
// A profile field as its byte: the settings file and the properties pages
// reach the 8-bit fields of a profile through tables, signed or not.
#include <cstdint>

#include "engine/profile.h"

namespace verno::settings {

// The byte of an 8-bit profile field (a signed byte may be read and written
// through its unsigned type).
template <auto Field>
std::uint8_t& byte_field(engine::IndentProfile& profile)
{
    static_assert(sizeof(profile.*Field) == 1);
    return reinterpret_cast<std::uint8_t&>(profile.*Field);
}

// A table's way to a field.
using ProfileByte = std::uint8_t& (*)(engine::IndentProfile&);

}  // namespace verno::settings
