#pragma once

// The page the shell shows when the window's page cannot be shown: a load
// that failed, or a web process that ended again soon after a reload. The
// window has no address bar and no back button, so the page's one way on is
// a link to the frontend address.
//
// It is a fixed document: the address and the reason appear only as escaped
// text, a content-security policy allows no script at all, and nothing from
// the failed request becomes markup.

#include <string>
#include <string_view>

namespace shell {

// `address` and `reason` are shown as text; `frontend` is the link's target.
std::string failure_page(std::string_view address, std::string_view reason, std::string_view frontend);

// Text made safe to stand in HTML text and in a quoted attribute value.
std::string escape_html(std::string_view text);

}  // namespace shell
