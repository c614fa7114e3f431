// The two fixed addresses of error reports: the documentation site whose
// pages describe each error code, and the community chat where users report
// internal errors.
#pragma once

#include <string_view>

namespace corvane {

// Scheme and host of the documentation site; a code's page is this, then
// "/en/stable/error_codes/error/", the code text and ".html".
inline constexpr std::string_view kDocumentationBaseUrl = "https://docs.corvane.dev";
// Where the report request of an internal error sends users.
inline constexpr std::string_view kCommunityChatUrl = "https://discord.gg/corvane";

}  // namespace corvane
