#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// How the roles of AT-SPI trees read as the accessibility port's roles and
// subroles, so that what reads tab bars, windows and lists reads the same
// whichever toolkit drew them.
struct AtspiRoles {
    struct Mapped {
        std::string role;
        std::optional<std::string> subrole;
    };

    // `atspiRole` is an AtspiRole value.
    static Mapped map(int atspiRole);

    // An action that presses or selects the element (toolkits name it
    // "click", "press", "activate", "switch", …), in any letter case; the
    // default action of toolkits that name no verb ("doDefault") counts too.
    static bool isPressAction(std::string_view name);
    // Which of an element's actions (their names by index) presses it: the
    // first that names a press, else the default action, which is what a
    // browser offers for its tabs.
    static std::optional<int> pressActionIndex(const std::vector<std::string>& names);

    // Elements whose inside is content rather than the application's own
    // controls (web documents, terminals, tabs' pages): searches for tab bars
    // do not walk into them.
    static bool isContent(int atspiRole);
    // Elements that hold no controls of their own (labels, images, buttons,
    // bars): a search does not ask what is inside them, which in a toolkit
    // that lists every page of a tab bar spares a call for each page.
    static bool isLeaf(int atspiRole);
    // A pane of stacked layers beside a tab list: toolkits that do not hang
    // a tab's page below the tab keep the pages there, and they are content.
    static bool holdsTabPages(int atspiRole);

    // What a window's children are: the tab bars and the web documents its
    // frame shows, however deep the toolkit nests them in layout containers.
    static const std::vector<int>& windowChildRoles();

    // Where one of the port's text attributes is read on AT-SPI. Toolkits
    // name an element with its label whether or not the label is shown: a
    // labelled group or landmark carries it as its name, where the port
    // calls it the group's description, and a static text's value is its
    // text. A web document's address is among the document's attributes.
    enum class Source {
        name,
        description,
        // The description, or the name when there is no description.
        descriptionOrName,
        // The name, or the text when it has no name.
        nameOrText,
        documentAddress,
    };
    // Nothing for attributes that are not texts the port reads this way, and
    // for an address asked of anything but a document.
    static std::optional<Source> sourceOf(std::string_view attribute, int atspiRole);

    // The keys under which documents carry their address, in the order they
    // are looked for (browser engines differ).
    static constexpr std::array<std::string_view, 2> documentAddressKeys{"DocURL", "URI"};
};

}  // namespace vorsett
