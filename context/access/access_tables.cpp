// PLACEHOLDER until the access-control tables land.
#include "context/access/access_tables.hpp"

namespace orv {

shell::CommandAuthority build_command_authority() { return {}; }

}  // namespace orv
