// The notice page that the launcher shows in its window until an operator
// replaces it (refservice set-notice).
#pragma once

#include <string>

namespace refservice {

// A short Japanese page, UTF-8, with one link to an outside address: a click
// on it must leave the launcher's view and open the default browser.
std::string DefaultNoticeHtml();

} // namespace refservice
