/*
 * Defines the frontend address text from the ORV_FRONTEND_URL macro set at build time.
 */
#include "context/frontend_address.hpp"

namespace orv {

const std::string_view frontend_address_text = ORV_FRONTEND_URL;

}  // namespace orv
