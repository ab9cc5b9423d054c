#pragma once

#include <string>
#include <string_view>

namespace vorsett {

// What the port knows of the toolkits that publish applications' trees,
// where one of them names an element with more than it shows.
struct AtspiToolkits {
    // Whether the toolkit (as an application names it on the bus) names its
    // tabs with the page's title followed by notes of its own, as Chromium
    // and everything built on it does: "Inbox - Audio playing",
    // "Inbox - Memory usage - 22.6 MB".
    static bool annotatesTabNames(std::string_view toolkitName);

    // The title a tab of such a toolkit shows in its tab strip: its name
    // without the notes the browser appended, however many. A title of the
    // page's own that holds " - " keeps it, and a name that is nothing but a
    // note is kept whole.
    static std::string tabTitle(std::string_view name);
};

}  // namespace vorsett
