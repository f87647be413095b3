#pragma once

#include <string_view>

namespace orv {

// The frontend address as one constant text, set when the system is built.
extern const std::string_view frontend_address_text;

}  // namespace orv
