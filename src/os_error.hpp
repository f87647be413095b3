#pragma once

// Debug descriptions of operating-system error codes, in the form the fatal
// reports use: Os { code: 11, kind: WouldBlock, message: "Resource
// temporarily unavailable" }.

#include <string>
#include <string_view>

namespace orv {

// The kind name of an errno value; "Uncategorized" for codes without one.
std::string_view os_error_kind(int code);

// The code in decimal, the kind name and the system's message, quoted.
std::string describe_os_error(int code);

}  // namespace orv
