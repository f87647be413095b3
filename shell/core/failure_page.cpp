/*
 * Builds the document shown in place of a page that could not be shown: a fixed head with inline
 * styles and a content policy that loads nothing, then the address and the reason as paragraph
 * text and the frontend address as the single link's target. escape_html runs on all three
 * inserted values, so none of them can close an element or the quoted href.
 */
#include "shell/core/failure_page.hpp"

namespace shell {

// Each of the five characters that can end text or a quoted attribute becomes an entity; every
// other byte, UTF-8 included, is copied, so "a<b" becomes "a&lt;b".
std::string escape_html(std::string_view text) {
  std::string out;
  // The reserve is a lower bound: each escaped character grows the output by up to five more
  // bytes.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string failure_page(std::string_view address, std::string_view reason, std::string_view frontend) {
  // The button sits in the middle of the window, the message above it.
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
      "<title>This page cannot be shown</title><style>"
      "body{margin:0;font:15px/1.5 sans-serif;color:#222;background:#f4f4f4}"
      "#message{position:fixed;left:10%;right:10%;bottom:calc(50% + 36px);text-align:center}"
      "h1{font-size:22px;font-weight:600;margin:0 0 12px}"
      "p{margin:4px 0;overflow-wrap:anywhere}"
      "#address{color:#555;font-family:monospace}"
      "#again{position:fixed;left:50%;top:50%;transform:translate(-50%,-50%);padding:10px 28px;"
      "background:#2a6fb0;color:#fff;border-radius:6px;text-decoration:none;font-weight:600}"
      "</style></head><body><div id=\"message\"><h1>This page cannot be shown</h1><p id=\"address\">";
  page += escape_html(address);
  page += "</p><p id=\"reason\">";
  page += escape_html(reason);
  page += "</p></div><a id=\"again\" href=\"";
  page += escape_html(frontend);
  page += "\">Try again</a></body></html>";
  return page;
}

}  // namespace shell
