// Reading the server sidebar of a Discord window within a fixed budget of time and of
// elements, so that a large or changing web page never holds up the caller's queue.

#include <algorithm>
#include <deque>
#include <set>

#include "integrations/DiscordServerList.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

constexpr float windowListTimeout = 0.05f;
constexpr std::size_t maximumWindows = 12;
constexpr std::size_t maximumEntries = 100;

// One read: its deadline and the caller's continuation test. Made for a read and dropped
// after it.
class Reader {
  public:
    Reader(double deadline, std::function<bool()> canContinue)
        : deadline_(deadline), canContinue_(std::move(canContinue)) {}

    bool mayGoOn() {
        if (canContinue_() && runtime().uptime() < deadline_) {
            return true;
        }
        unanswered_ = true;
        return false;
    }
    // Whether every question of the read was answered: a read stopped early, or one whose
    // application did not answer in time, says nothing about the sidebar.
    bool answered() const { return !unanswered_; }
    // How many questions were answered, whatever the answer.
    std::size_t answers() const { return answers_; }

    std::optional<std::vector<AXElement>> copyElements(const std::string& attribute,
                                                       const AXElement& element, float timeout) {
        std::optional<AXValue> value = copy(attribute, element, timeout);
        const AXArray* array = value ? value->get<AXArray>() : nullptr;
        if (array == nullptr) {
            return std::nullopt;
        }
        std::vector<AXElement> elements;
        for (const AXValue& item : *array) {
            const AXElement* child = item.get<AXElement>();
            if (child == nullptr) {
                return std::nullopt;
            }
            elements.push_back(*child);
        }
        return elements;
    }

    std::optional<std::string> copyString(const std::string& attribute, const AXElement& element,
                                          float timeout) {
        std::optional<AXValue> value = copy(attribute, element, timeout);
        const std::string* text = value ? value->get<std::string>() : nullptr;
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }

    std::optional<DiscordServerList> serverList(const AXElement& window);

  private:
    std::optional<AXValue> copy(const std::string& attribute, const AXElement& element,
                                float timeout) {
        if (!mayGoOn()) {
            return std::nullopt;
        }
        const double remaining = deadline_ - runtime().uptime();
        if (remaining <= 0) {
            unanswered_ = true;
            return std::nullopt;
        }
        Accessibility& accessibility = Installed<Accessibility>::get();
        accessibility.setMessagingTimeout(element,
                                          std::min(timeout, static_cast<float>(remaining)));
        countAccessibilityRequest();
        AXAttributeResult result = accessibility.copyAttributeValue(element, attribute);
        if (!result.succeeded()) {
            noteFailure(result.error);
            return std::nullopt;
        }
        ++answers_;
        return std::move(result.value);
    }

    // An element without the attribute or action answered; one that could not be asked did
    // not.
    void noteFailure(AXError error) {
        if (error == AXError::cannotComplete || error == AXError::failure ||
            error == AXError::apiDisabled) {
            unanswered_ = true;
        } else {
            ++answers_;
        }
    }

    // Whether the element's actions include pressing it. The action names are asked with the
    // element's own short time-out, not the time left of the read.
    bool isPressable(const AXElement& element) {
        Accessibility& accessibility = Installed<Accessibility>::get();
        accessibility.setMessagingTimeout(element, discordElementTimeout);
        countAccessibilityRequest();
        AXActionNamesResult actions = accessibility.copyActionNames(element);
        if (!actions.succeeded()) {
            noteFailure(actions.error);
        } else {
            ++answers_;
        }
        return actions.succeeded() && actions.names &&
               std::find(actions.names->begin(), actions.names->end(), "AXPress") !=
                   actions.names->end();
    }

    std::optional<AXElement> firstDescendant(const AXElement& root, const std::string& role,
                                             const std::optional<std::string>& description);
    std::optional<AXElement> serverColumn(const AXElement& outline);
    std::optional<DiscordServerList::Item> item(const AXElement& entry);
    std::optional<AXElement> pressableElement(const AXElement& entry, const std::string& name);
    std::optional<std::string> entryName(const std::vector<AXElement>& children);

    double deadline_;
    std::function<bool()> canContinue_;
    bool unanswered_ = false;
    std::size_t answers_ = 0;
};

std::optional<AXElement> Reader::firstDescendant(const AXElement& root, const std::string& role,
                                                 const std::optional<std::string>& description) {
    constexpr std::size_t maximumExamined = 100;
    constexpr int maximumExpandedDepth = 11;
    constexpr std::size_t childrenTaken = 20;
    std::vector<std::pair<AXElement, int>> queue{{root, 0}};
    for (std::size_t index = 0; index < queue.size() && index < maximumExamined; ++index) {
        if (!mayGoOn()) {
            return std::nullopt;
        }
        const auto [element, depth] = queue[index];
        const std::string elementRole =
            copyString("AXRole", element, discordElementTimeout).value_or("");
        if (elementRole == role &&
            (!description ||
             copyString("AXDescription", element, discordElementTimeout).value_or("") ==
                 *description)) {
            return element;
        }
        const bool expandable = elementRole == "AXWindow" || elementRole == "AXGroup" ||
                                elementRole == "AXSplitGroup" ||
                                (elementRole == "AXWebArea" && role != "AXWebArea");
        if (depth > maximumExpandedDepth || !expandable) {
            continue;
        }
        std::vector<AXElement> children = copyElements("AXChildren", element, discordElementTimeout)
                                              .value_or(std::vector<AXElement>{});
        std::size_t taken = 0;
        for (const AXElement& child : children) {
            if (taken == childrenTaken || queue.size() >= maximumExamined) {
                break;
            }
            queue.emplace_back(child, depth + 1);
            ++taken;
        }
    }
    return std::nullopt;
}

std::optional<AXElement> Reader::pressableElement(const AXElement& entry, const std::string& name) {
    constexpr std::size_t maximumQueued = 30;
    constexpr int maximumExpandedDepth = 5;
    std::vector<std::pair<AXElement, int>> queue{{entry, 0}};
    std::vector<std::pair<AXElement, int>> candidates;
    for (std::size_t index = 0; index < queue.size() && mayGoOn(); ++index) {
        const auto [element, depth] = queue[index];
        std::vector<AXElement> children = copyElements("AXChildren", element, discordElementTimeout)
                                              .value_or(std::vector<AXElement>{});
        const std::string role = copyString("AXRole", element, discordElementTimeout).value_or("");
        if (role == "AXGroup") {
            if (isPressable(element)) {
                for (const AXElement& child : children) {
                    if (copyString("AXRole", child, discordElementTimeout) !=
                        std::optional<std::string>("AXStaticText")) {
                        continue;
                    }
                    if (copyString("AXValue", child, discordElementTimeout)
                            .value_or("")
                            .find(name) != std::string::npos) {
                        candidates.emplace_back(element, depth);
                        break;
                    }
                }
            }
        }
        if (depth <= maximumExpandedDepth) {
            for (const AXElement& child : children) {
                if (queue.size() >= maximumQueued) {
                    return std::nullopt;
                }
                queue.emplace_back(child, depth + 1);
            }
        }
    }
    if (!mayGoOn() || candidates.empty()) {
        return std::nullopt;
    }
    int deepest = 0;
    for (const auto& candidate : candidates) {
        deepest = std::max(deepest, candidate.second);
    }
    std::optional<AXElement> found;
    for (const auto& [element, depth] : candidates) {
        if (depth == deepest) {
            if (found) {
                return std::nullopt;  // two equally deep buttons: ambiguous
            }
            found = element;
        }
    }
    return found;
}

std::optional<std::string> Reader::entryName(const std::vector<AXElement>& children) {
    // The first child is the unread indicator column; the name is the one non-blank text
    // of the others.
    std::vector<std::string> texts;
    for (std::size_t index = 1; index < children.size(); ++index) {
        std::vector<AXElement> grandchildren =
            copyElements("AXChildren", children[index], discordElementTimeout)
                .value_or(std::vector<AXElement>{});
        for (const AXElement& grandchild : grandchildren) {
            if (copyString("AXRole", grandchild, discordElementTimeout) ==
                std::optional<std::string>("AXStaticText")) {
                texts.push_back(
                    copyString("AXValue", grandchild, discordElementTimeout).value_or(""));
            }
        }
    }
    std::optional<std::string> name;
    for (const std::string& text : texts) {
        if (trimmingWhitespace(text).empty()) {
            continue;
        }
        if (name) {
            return std::nullopt;
        }
        name = text;
    }
    return name;
}

std::optional<AXElement> Reader::serverColumn(const AXElement& outline) {
    std::optional<std::vector<AXElement>> rows =
        copyElements("AXChildren", outline, discordElementTimeout);
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    auto described = [&](const std::vector<AXElement>& elements) -> std::optional<AXElement> {
        for (const AXElement& element : elements) {
            if (copyString("AXDescription", element, discordElementTimeout) ==
                std::optional<std::string>("Servers")) {
                return element;
            }
        }
        return std::nullopt;
    };
    // The column is in the outline's first row; toolkits that leave wrappers without a role
    // out of their trees (a browser engine on AT-SPI) put it among the outline's own
    // children.
    std::optional<std::vector<AXElement>> columns =
        copyElements("AXChildren", rows->front(), discordElementTimeout);
    if (columns && !columns->empty()) {
        if (std::optional<AXElement> column = described(*columns)) {
            return column;
        }
    }
    return described(*rows);
}

std::optional<DiscordServerList::Item> Reader::item(const AXElement& entry) {
    std::optional<std::vector<AXElement>> children =
        copyElements("AXChildren", entry, discordElementTimeout);
    if (!children) {
        return std::nullopt;
    }
    // Where the toolkit leaves the entry's wrappers out, the entry is the server's button
    // itself, named by its title.
    if (isPressable(entry)) {
        std::optional<std::string> title = copyString("AXTitle", entry, discordElementTimeout);
        if (!title || trimmingWhitespace(*title).empty()) {
            return std::nullopt;
        }
        return DiscordServerList::Item{*title, entry};
    }
    if (children->size() < 2) {
        return std::nullopt;
    }
    std::optional<std::string> name = entryName(*children);
    if (!name) {
        return std::nullopt;
    }
    std::optional<AXElement> button = pressableElement(entry, *name);
    if (!button) {
        return std::nullopt;
    }
    return DiscordServerList::Item{*name, *button};
}

std::optional<DiscordServerList> Reader::serverList(const AXElement& window) {
    std::optional<AXElement> web = firstDescendant(window, "AXWebArea", std::nullopt);
    if (!web) {
        return std::nullopt;
    }
    std::optional<AXElement> sidebar =
        firstDescendant(*web, "AXGroup", std::string("Servers sidebar"));
    if (!sidebar) {
        return std::nullopt;
    }
    std::optional<std::vector<AXElement>> sidebarChildren =
        copyElements("AXChildren", *sidebar, discordElementTimeout);
    if (!sidebarChildren) {
        return std::nullopt;
    }
    std::optional<AXElement> outline;
    for (const AXElement& child : *sidebarChildren) {
        if (copyString("AXRole", child, discordElementTimeout) ==
            std::optional<std::string>("AXOutline")) {
            outline = child;
            break;
        }
    }
    if (!outline) {
        return std::nullopt;
    }
    std::optional<AXElement> column = serverColumn(*outline);
    if (!column) {
        return std::nullopt;
    }
    std::optional<std::vector<AXElement>> entries =
        copyElements("AXChildren", *column, discordElementTimeout);
    if (!entries || entries->empty() || entries->size() > maximumEntries) {
        return std::nullopt;
    }
    DiscordServerList list;
    std::set<std::string> names;
    for (const AXElement& entry : *entries) {
        if (!mayGoOn()) {
            return std::nullopt;
        }
        std::optional<DiscordServerList::Item> found = item(entry);
        if (!found || !names.insert(found->name).second) {
            return std::nullopt;
        }
        list.items.push_back(std::move(*found));
    }
    if (!mayGoOn()) {
        return std::nullopt;
    }
    std::set<uint64_t> keys;
    for (const DiscordServerList::Item& item : list.items) {
        keys.insert(item.key());
    }
    if (keys.size() != list.items.size()) {
        return std::nullopt;
    }
    list.windowElement = window;
    list.webElement = *web;
    list.iconContainerElement = *sidebar;
    return list;
}

}  // namespace

DiscordServerReader::Outcome DiscordServerReader::read(ProcessIdentifier processIdentifier,
                                                       const std::optional<AXElement>& window,
                                                       const std::function<bool()>& canContinue,
                                                       double budget) {
    Reader reader(runtime().uptime() + budget, canContinue);
    auto none = [&reader] { return Outcome{std::nullopt, reader.answered(), reader.answers()}; };
    AXElement application = Installed<Accessibility>::get().applicationElement(processIdentifier);
    std::optional<std::vector<AXElement>> windows =
        reader.copyElements("AXWindows", application, windowListTimeout);
    if (!windows || windows->empty() || windows->size() > maximumWindows) {
        return none();
    }
    std::vector<DiscordServerList> found;
    for (const AXElement& candidate : *windows) {
        if (window && !(candidate == *window)) {
            continue;
        }
        if (!reader.mayGoOn() || candidate == application) {
            return none();
        }
        if (reader.copyString("AXRole", candidate, discordElementTimeout) !=
            std::optional<std::string>("AXWindow")) {
            return none();
        }
        if (std::optional<DiscordServerList> list = reader.serverList(candidate)) {
            found.push_back(std::move(*list));
        }
    }
    if (!reader.mayGoOn() || found.size() != 1) {
        return none();
    }
    return Outcome{std::move(found.front()), true, reader.answers()};
}

std::optional<DiscordServerList> DiscordServerReader::readServerList(
    ProcessIdentifier processIdentifier, const std::optional<AXElement>& window,
    const std::function<bool()>& canContinue) {
    return read(processIdentifier, window, canContinue).list;
}

}  // namespace vorsett
