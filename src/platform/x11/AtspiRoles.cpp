#include "platform/x11/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vorsett {

AtspiRoles::Mapped AtspiRoles::map(int atspiRole) {
    switch (static_cast<AtspiRole>(atspiRole)) {
        case ATSPI_ROLE_APPLICATION:
            return {"AXApplication", std::nullopt};
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
            return {"AXWindow", "AXStandardWindow"};
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_ALERT:
        case ATSPI_ROLE_FILE_CHOOSER:
        case ATSPI_ROLE_COLOR_CHOOSER:
            return {"AXWindow", "AXDialog"};
        case ATSPI_ROLE_PAGE_TAB_LIST:
            return {"AXTabGroup", std::nullopt};
        case ATSPI_ROLE_PAGE_TAB:
            return {"AXRadioButton", "AXTabButton"};
        case ATSPI_ROLE_PUSH_BUTTON:
            return {"AXButton", std::nullopt};
        case ATSPI_ROLE_TOGGLE_BUTTON:
            return {"AXCheckBox", "AXToggle"};
        case ATSPI_ROLE_RADIO_BUTTON:
            return {"AXRadioButton", std::nullopt};
        case ATSPI_ROLE_CHECK_BOX:
            return {"AXCheckBox", std::nullopt};
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_LIST_BOX:
            return {"AXList", std::nullopt};
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_TABLE_ROW:
        case ATSPI_ROLE_TREE_ITEM:
            return {"AXRow", std::nullopt};
        case ATSPI_ROLE_TREE:
        case ATSPI_ROLE_TREE_TABLE:
            return {"AXOutline", std::nullopt};
        case ATSPI_ROLE_TABLE:
            return {"AXTable", std::nullopt};
        case ATSPI_ROLE_TABLE_CELL:
            return {"AXCell", std::nullopt};
        case ATSPI_ROLE_MENU_BAR:
            return {"AXMenuBar", std::nullopt};
        case ATSPI_ROLE_MENU:
            return {"AXMenu", std::nullopt};
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM:
            return {"AXMenuItem", std::nullopt};
        case ATSPI_ROLE_TOOL_BAR:
            return {"AXToolbar", std::nullopt};
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_CAPTION:
            return {"AXStaticText", std::nullopt};
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_PASSWORD_TEXT:
            return {"AXTextField", std::nullopt};
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_TERMINAL:
            return {"AXTextArea", std::nullopt};
        case ATSPI_ROLE_DOCUMENT_WEB:
            return {"AXWebArea", std::nullopt};
        case ATSPI_ROLE_SCROLL_PANE:
            return {"AXScrollArea", std::nullopt};
        case ATSPI_ROLE_SCROLL_BAR:
            return {"AXScrollBar", std::nullopt};
        case ATSPI_ROLE_SPLIT_PANE:
            return {"AXSplitGroup", std::nullopt};
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_ICON:
            return {"AXImage", std::nullopt};
        case ATSPI_ROLE_LINK:
            return {"AXLink", std::nullopt};
        case ATSPI_ROLE_HEADING:
            return {"AXHeading", std::nullopt};
        case ATSPI_ROLE_COMBO_BOX:
            return {"AXComboBox", std::nullopt};
        case ATSPI_ROLE_SLIDER:
            return {"AXSlider", std::nullopt};
        case ATSPI_ROLE_PROGRESS_BAR:
            return {"AXProgressIndicator", std::nullopt};
        case ATSPI_ROLE_INVALID:
        case ATSPI_ROLE_UNKNOWN:
            return {"AXUnknown", std::nullopt};
        default:
            return {"AXGroup", std::nullopt};
    }
}

namespace {

std::string lowercased(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool namesAPress(std::string_view name) {
    static constexpr std::array<std::string_view, 6> names = {"press",  "click",  "activate",
                                                              "switch", "select", "jump"};
    return std::find(names.begin(), names.end(), lowercased(name)) != names.end();
}

// Chromium names no verb for most of its own controls, tabs included: their
// one action is the default one, which for a tab shows it.
bool isDefaultAction(std::string_view name) {
    return lowercased(name) == "dodefault";
}

}  // namespace

bool AtspiRoles::isPressAction(std::string_view name) {
    return namesAPress(name) || isDefaultAction(name);
}

std::optional<int> AtspiRoles::pressActionIndex(const std::vector<std::string>& names) {
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (namesAPress(names[index])) {
            return static_cast<int>(index);
        }
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (isDefaultAction(names[index])) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

bool AtspiRoles::isContent(int atspiRole) {
    switch (static_cast<AtspiRole>(atspiRole)) {
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
        case ATSPI_ROLE_EMBEDDED:
        case ATSPI_ROLE_TERMINAL:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_PAGE_TAB:
        case ATSPI_ROLE_LIST:
        case ATSPI_ROLE_TREE:
        case ATSPI_ROLE_TREE_TABLE:
        case ATSPI_ROLE_TABLE:
            return true;
        default:
            return false;
    }
}

bool AtspiRoles::isLeaf(int atspiRole) {
    switch (static_cast<AtspiRole>(atspiRole)) {
        case ATSPI_ROLE_LABEL:
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_CAPTION:
        case ATSPI_ROLE_ICON:
        case ATSPI_ROLE_IMAGE:
        case ATSPI_ROLE_SEPARATOR:
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_SCROLL_BAR:
        case ATSPI_ROLE_SLIDER:
        case ATSPI_ROLE_PROGRESS_BAR:
            return true;
        default:
            return false;
    }
}

bool AtspiRoles::holdsTabPages(int atspiRole) {
    return atspiRole == ATSPI_ROLE_LAYERED_PANE;
}

const std::vector<int>& AtspiRoles::windowChildRoles() {
    static const std::vector<int> roles{ATSPI_ROLE_PAGE_TAB_LIST, ATSPI_ROLE_DOCUMENT_WEB};
    return roles;
}

std::optional<AtspiRoles::Source> AtspiRoles::sourceOf(std::string_view attribute, int atspiRole) {
    const std::string role = map(atspiRole).role;
    if (attribute == "AXTitle") {
        return Source::name;
    }
    if (attribute == "AXDescription") {
        // Groups, images and documents show no title of their own: their
        // label is what the port calls their description.
        const bool labelled = role == "AXGroup" || role == "AXImage" || role == "AXWebArea" ||
                              role == "AXOutline" || role == "AXList";
        return labelled ? Source::descriptionOrName : Source::description;
    }
    if (attribute == "AXValue" && role == "AXStaticText") {
        return Source::nameOrText;
    }
    if (attribute == "AXURL" && role == "AXWebArea") {
        return Source::documentAddress;
    }
    return std::nullopt;
}

}  // namespace vorsett
