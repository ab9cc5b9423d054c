#include "platform/x11/AtspiTree.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cassert>
#include <string_view>

#include "platform/x11/AtspiRoles.h"

namespace vorsett {

namespace {

// A failed call: an object or application that is gone is an invalid
// element; anything else (above all no reply in time) could not complete.
AXError errorOf(GError*& error) {
    if (error == nullptr) {
        return AXError::success;
    }
    std::string_view message = error->message != nullptr ? error->message : "";
    bool gone = message.find("UnknownObject") != std::string_view::npos ||
                message.find("ServiceUnknown") != std::string_view::npos ||
                message.find("NameHasNoOwner") != std::string_view::npos ||
                message.find("was not provided by any") != std::string_view::npos;
    g_clear_error(&error);
    return gone ? AXError::invalidUIElement : AXError::cannotComplete;
}

std::string take(gchar* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// libatspi answers a property read whose reply did not come in time with the
// property's empty default and no error, which would make a stalled
// application look like one with no names and no children. An empty answer is
// therefore confirmed by a method call, which does report a missing reply;
// when that fails, its error is the read's.
void confirmEmpty(AtspiAccessible* object, GError** error) {
    if (*error == nullptr) {
        atspi_accessible_get_role(object, error);
    }
}

std::string nameOf(AtspiAccessible* object, GError** error) {
    std::string text = take(atspi_accessible_get_name(object, error));
    if (text.empty()) {
        confirmEmpty(object, error);
    }
    return text;
}

std::string descriptionOf(AtspiAccessible* object, GError** error) {
    std::string text = take(atspi_accessible_get_description(object, error));
    if (text.empty()) {
        confirmEmpty(object, error);
    }
    return text;
}

std::string identifierOf(AtspiAccessible* object, GError** error) {
    std::string text = take(atspi_accessible_get_accessible_id(object, error));
    if (text.empty()) {
        confirmEmpty(object, error);
    }
    return text;
}

int childCountOf(AtspiAccessible* object, GError** error) {
    int count = atspi_accessible_get_child_count(object, error);
    if (count <= 0) {
        confirmEmpty(object, error);
    }
    return count;
}

AtspiAccessible* parentOf(AtspiAccessible* object, GError** error) {
    AtspiAccessible* parent = atspi_accessible_get_parent(object, error);
    if (parent == nullptr) {
        confirmEmpty(object, error);
    }
    return parent;
}

// The element's states, asked of the application; nothing when they cannot
// be read. libatspi keeps the states an application announced (see
// `frames`), which may be older than the application's own.
AtspiStateSet* statesOf(AtspiAccessible* object) {
    atspi_accessible_clear_cache(object);
    return atspi_accessible_get_state_set(object);
}

bool hasState(AtspiStateSet* states, AtspiStateType state) {
    return states != nullptr && atspi_state_set_contains(states, state);
}

std::optional<Rect> extentsOf(AtspiAccessible* object, AXError& error) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (component == nullptr) {
        return std::nullopt;
    }
    GError* failure = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &failure);
    g_object_unref(component);
    error = errorOf(failure);
    if (rect == nullptr) {
        return std::nullopt;
    }
    Rect result{{double(rect->x), double(rect->y)}, {double(rect->width), double(rect->height)}};
    g_free(rect);
    if (result.size.width <= 0 || result.size.height <= 0) {
        return std::nullopt;
    }
    return result;
}

// The element's actions that press it, as their indexes; the first wins.
std::optional<int> pressActionIndex(AtspiAction* action) {
    GError* error = nullptr;
    int count = atspi_action_get_n_actions(action, &error);
    if (errorOf(error) != AXError::success) {
        return std::nullopt;
    }
    for (int index = 0; index < count; ++index) {
        std::string name = take(atspi_action_get_action_name(action, index, &error));
        if (errorOf(error) == AXError::success && AtspiRoles::isPressAction(name)) {
            return index;
        }
    }
    return std::nullopt;
}

AXElement adopt(const AtspiNode& relative, AtspiAccessible* object) {
    return AXElement(std::make_shared<AtspiNode>(relative.connection(), object, relative.pid()));
}

// The text of `object` read as `source`; an empty one is a value (an element
// without a name), an unreadable one an error.
AXAttributeResult readText(AtspiAccessible* object, AtspiRoles::Source source) {
    using Source = AtspiRoles::Source;
    GError* error = nullptr;
    std::string text;
    switch (source) {
        case Source::name:
        case Source::nameOrText:
            text = nameOf(object, &error);
            break;
        case Source::description:
        case Source::descriptionOrName:
            text = descriptionOf(object, &error);
            if (text.empty() && error == nullptr && source == Source::descriptionOrName) {
                text = nameOf(object, &error);
            }
            break;
        case Source::documentAddress: {
            AtspiDocument* document = atspi_accessible_get_document_iface(object);
            if (document == nullptr) {
                return AXAttributeResult{AXError::noValue, std::nullopt};
            }
            for (std::string_view key : AtspiRoles::documentAddressKeys) {
                std::string name(key);
                text = take(atspi_document_get_attribute_value(document, name.data(), &error));
                if (error != nullptr || !text.empty()) {
                    break;
                }
            }
            g_object_unref(document);
            if (AXError code = errorOf(error); code != AXError::success) {
                return AXAttributeResult{code, std::nullopt};
            }
            if (text.empty()) {
                return AXAttributeResult{AXError::noValue, std::nullopt};
            }
            return AXAttributeResult{AXError::success, AXValue(AXURL{text})};
        }
    }
    if (text.empty() && error == nullptr && source == Source::nameOrText) {
        if (AtspiText* content = atspi_accessible_get_text_iface(object)) {
            text = take(atspi_text_get_text(content, 0, -1, &error));
            g_object_unref(content);
        }
    }
    if (AXError code = errorOf(error); code != AXError::success) {
        return AXAttributeResult{code, std::nullopt};
    }
    return AXAttributeResult{AXError::success, AXValue(text)};
}

}  // namespace

AtspiTree::Found AtspiTree::find(const AtspiNode& root, int role, int depth, int limit) {
    return find(root, std::vector<int>{role}, depth, limit);
}

namespace {

// Whether `object` lies below `root` with nothing on the way that `find`
// would not look into: content, or an element it finds itself.
bool reachableByWalk(AtspiAccessible* root, AtspiAccessible* object,
                     const std::function<bool(int)>& wanted, int depth, AXError& failure) {
    GError* error = nullptr;
    AtspiAccessible* ancestor = parentOf(object, &error);
    for (int level = 1; ancestor != nullptr; ++level) {
        if (ancestor == root) {
            g_object_unref(ancestor);
            return level <= depth;
        }
        int role = atspi_accessible_get_role(ancestor, &error);
        if ((failure = errorOf(error)) != AXError::success || wanted(role) ||
            AtspiRoles::isContent(role)) {
            g_object_unref(ancestor);
            return false;
        }
        AtspiAccessible* next = parentOf(ancestor, &error);
        g_object_unref(ancestor);
        ancestor = next;
    }
    failure = errorOf(error);
    return false;
}

}  // namespace

std::optional<AtspiTree::Found> AtspiTree::findThroughCollection(
    const AtspiNode& root, const std::vector<int>& roles, const std::function<bool(int)>& wanted,
    int depth, int limit) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(root.object());
    if (collection == nullptr) {
        return std::nullopt;
    }
    GArray* roleArray = g_array_new(FALSE, FALSE, sizeof(gint));
    for (int role : roles) {
        g_array_append_val(roleArray, role);
    }
    AtspiMatchRule* rule = atspi_match_rule_new(
        nullptr, ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, roleArray,
        ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    g_array_unref(roleArray);
    GError* error = nullptr;
    GArray* matches = atspi_collection_get_matches(
        collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, limit, TRUE, &error);
    g_object_unref(rule);
    g_object_unref(collection);
    Found found;
    if ((found.error = errorOf(error)) != AXError::success || matches == nullptr) {
        if (matches != nullptr) {
            g_array_unref(matches);
        }
        // An application that does not answer the interface is walked instead.
        return std::nullopt;
    }
    for (guint index = 0; index < matches->len && found.error == AXError::success; ++index) {
        AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, index);
        if (reachableByWalk(root.object(), match, wanted, depth, found.error)) {
            found.elements.emplace_back(
                adopt(root, static_cast<AtspiAccessible*>(g_object_ref(match))));
        }
    }
    for (guint index = 0; index < matches->len; ++index) {
        g_object_unref(g_array_index(matches, AtspiAccessible*, index));
    }
    g_array_unref(matches);
    if (found.error != AXError::success) {
        found.elements.clear();
    }
    return found;
}

AtspiTree::Found AtspiTree::find(const AtspiNode& root, const std::vector<int>& roles, int depth,
                                 int limit) {
    auto wanted = [&roles](int role) {
        return std::find(roles.begin(), roles.end(), role) != roles.end();
    };
    // Asking the application to search its own tree is one call instead of
    // one per element; browser engines nest their pages deep in their own
    // views.
    if (std::optional<Found> found = findThroughCollection(root, roles, wanted, depth, limit)) {
        return std::move(*found);
    }
    Found found;
    int visited = 0;
    std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* parent, int level) {
        GError* error = nullptr;
        int count = childCountOf(parent, &error);
        if ((found.error = errorOf(error)) != AXError::success) {
            return;
        }
        for (int index = 0; index < count && visited < limit; ++index) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, index, &error);
            if ((found.error = errorOf(error)) != AXError::success) {
                return;
            }
            if (child == nullptr) {
                continue;
            }
            visited += 1;
            int childRole = atspi_accessible_get_role(child, &error);
            if ((found.error = errorOf(error)) != AXError::success) {
                g_object_unref(child);
                return;
            }
            if (wanted(childRole)) {
                found.elements.emplace_back(adopt(root, child));
                continue;
            }
            if (level + 1 < depth && !AtspiRoles::isContent(childRole)) {
                walk(child, level + 1);
            }
            g_object_unref(child);
            if (found.error != AXError::success) {
                return;
            }
        }
    };
    walk(root.object(), 0);
    if (found.error != AXError::success) {
        found.elements.clear();
    }
    return found;
}

std::optional<std::string> AtspiTree::fingerprint(const AtspiNode& node) {
    AtspiAccessible* object = node.object();
    GError* error = nullptr;
    std::string print = nameOf(object, &error);
    if (errorOf(error) != AXError::success) {
        return std::nullopt;
    }
    int count = childCountOf(object, &error);
    if (errorOf(error) != AXError::success) {
        return std::nullopt;
    }
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
        if (errorOf(error) != AXError::success) {
            return std::nullopt;
        }
        if (child == nullptr) {
            continue;
        }
        print += '\x1e' + nameOf(child, &error);
        AtspiStateSet* states = statesOf(child);
        g_object_unref(child);
        if (errorOf(error) != AXError::success || states == nullptr) {
            if (states != nullptr) {
                g_object_unref(states);
            }
            return std::nullopt;
        }
        print += hasState(states, ATSPI_STATE_SELECTED) ? "\x1fs" : "";
        print += hasState(states, ATSPI_STATE_FOCUSED) ? "\x1ff" : "";
        g_object_unref(states);
    }
    return print;
}

AtspiTree::Frames AtspiTree::frames(const std::weak_ptr<AtspiConnection>& connection,
                                    ProcessIdentifier pid) {
    Frames frames;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    GError* error = nullptr;
    int applications = childCountOf(desktop, &error);
    if ((frames.error = errorOf(error)) != AXError::success) {
        g_object_unref(desktop);
        return frames;
    }
    for (int index = 0; index < applications; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        if (errorOf(error) != AXError::success || application == nullptr) {
            continue;  // an application leaving the bus is not our application's failure
        }
        guint owner = atspi_accessible_get_process_id(application, &error);
        if (errorOf(error) != AXError::success || owner != static_cast<guint>(pid)) {
            g_object_unref(application);
            continue;
        }
        // Every read goes to the application: what libatspi would keep is
        // only as fresh as the events it happened to see. An element's
        // interfaces never change, so they are kept. The states are kept all
        // the same, and dropped before each read of them (`statesOf`):
        // libatspi looks at the states of each element an application
        // announces (GTK announces every menu it builds) while it handles the
        // announcement, inside a call of ours that is waiting on the bus, and
        // asking the application for them there would wait forever.
        atspi_accessible_set_cache_mask(
            application, static_cast<AtspiCache>(ATSPI_CACHE_STATES | ATSPI_CACHE_INTERFACES));
        int count = childCountOf(application, &error);
        frames.error = errorOf(error);
        for (int child = 0; frames.error == AXError::success && child < count; ++child) {
            AtspiAccessible* frame =
                atspi_accessible_get_child_at_index(application, child, &error);
            if ((frames.error = errorOf(error)) != AXError::success || frame == nullptr) {
                break;
            }
            // Every child of an application is one of its top-level windows,
            // whatever role the toolkit gives the widget that fills it.
            auto node = std::make_shared<const AtspiNode>(connection, frame, pid);
            std::string name = nameOf(frame, &error);
            if ((frames.error = errorOf(error)) != AXError::success) {
                break;
            }
            AXError extentsError = AXError::success;
            std::optional<Rect> extents = extentsOf(frame, extentsError);
            frames.nodes.push_back(node);
            frames.described.push_back({name, extents});
        }
        g_object_unref(application);
        if (frames.error != AXError::success) {
            break;
        }
    }
    g_object_unref(desktop);
    if (frames.error != AXError::success) {
        frames.nodes.clear();
        frames.described.clear();
    }
    return frames;
}

bool AtspiTree::isAlive(const AtspiNode& node) {
    GError* error = nullptr;
    int role = atspi_accessible_get_role(node.object(), &error);
    if (errorOf(error) != AXError::success || role == ATSPI_ROLE_INVALID) {
        return false;
    }
    AtspiStateSet* states = statesOf(node.object());
    bool defunct = states == nullptr || hasState(states, ATSPI_STATE_DEFUNCT);
    if (states != nullptr) {
        g_object_unref(states);
    }
    return !defunct;
}

AtspiTree::TopLevel AtspiTree::topLevel(const AtspiNode& node) {
    // A tree deeper than this is not walked to its top within one call.
    constexpr int depthLimit = 64;
    TopLevel result;
    GError* error = nullptr;
    auto* current = static_cast<AtspiAccessible*>(g_object_ref(node.object()));
    for (int level = 0; level < depthLimit; ++level) {
        AtspiAccessible* parent = parentOf(current, &error);
        if ((result.error = errorOf(error)) != AXError::success || parent == nullptr) {
            break;
        }
        int role = atspi_accessible_get_role(parent, &error);
        if ((result.error = errorOf(error)) != AXError::success) {
            g_object_unref(parent);
            break;
        }
        if (role == ATSPI_ROLE_APPLICATION) {
            result.key = AtspiNode::keyOf(current);
            g_object_unref(parent);
            break;
        }
        g_object_unref(current);
        current = parent;
    }
    g_object_unref(current);
    return result;
}

AXAttributeResult AtspiTree::read(const AtspiNode& node, const std::string& attribute,
                                  Point displayOrigin) {
    AtspiAccessible* object = node.object();
    GError* error = nullptr;
    auto failed = [&]() -> std::optional<AXAttributeResult> {
        AXError code = errorOf(error);
        if (code == AXError::success) {
            return std::nullopt;
        }
        return AXAttributeResult{code, std::nullopt};
    };
    auto found = [](AXValue value) {
        return AXAttributeResult{AXError::success, std::move(value)};
    };
    const AXAttributeResult none{AXError::noValue, std::nullopt};

    AXError roleError = AXError::success;
    auto roleOf = [&]() -> std::optional<int> {
        int role = atspi_accessible_get_role(object, &error);
        if ((roleError = errorOf(error)) != AXError::success) {
            return std::nullopt;
        }
        return role;
    };
    if (attribute == "AXRole" || attribute == "AXSubrole") {
        std::optional<int> role = roleOf();
        if (!role) {
            return AXAttributeResult{roleError, std::nullopt};
        }
        AtspiRoles::Mapped mapped = AtspiRoles::map(*role);
        if (attribute == "AXRole") {
            return found(mapped.role);
        }
        return mapped.subrole ? found(*mapped.subrole) : none;
    }
    if (attribute == "AXTitle") {
        return readText(object, AtspiRoles::Source::name);
    }
    if (attribute == "AXDescription" || attribute == "AXValue" || attribute == "AXURL") {
        std::optional<int> role = roleOf();
        if (!role) {
            return AXAttributeResult{roleError, std::nullopt};
        }
        if (std::optional<AtspiRoles::Source> source = AtspiRoles::sourceOf(attribute, *role)) {
            return readText(object, *source);
        }
        if (attribute == "AXURL") {
            return AXAttributeResult{AXError::attributeUnsupported, std::nullopt};
        }
    }
    if (attribute == "AXIdentifier") {
        std::string text = identifierOf(object, &error);
        if (auto result = failed()) {
            return *result;
        }
        return text.empty() ? none : found(text);
    }
    if (attribute == "AXValue" || attribute == "AXSelected" || attribute == "AXEnabled" ||
        attribute == "AXFocused") {
        std::optional<int> known = roleOf();
        AtspiStateSet* states = known ? statesOf(object) : nullptr;
        if (states == nullptr) {
            return AXAttributeResult{known ? AXError::cannotComplete : roleError, std::nullopt};
        }
        const int role = *known;
        // Toolkits that do not report tabs as selectable mark the shown tab
        // as the focused one instead.
        bool selected = hasState(states, ATSPI_STATE_SELECTED) ||
                        (role == ATSPI_ROLE_PAGE_TAB && !hasState(states, ATSPI_STATE_SELECTABLE) &&
                         hasState(states, ATSPI_STATE_FOCUSED));
        bool checked = hasState(states, ATSPI_STATE_CHECKED);
        bool enabled = hasState(states, ATSPI_STATE_ENABLED);
        bool focused = hasState(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
        if (attribute == "AXSelected") {
            return found(AXValue::boolean(selected));
        }
        if (attribute == "AXEnabled") {
            return found(AXValue::boolean(enabled));
        }
        if (attribute == "AXFocused") {
            return found(AXValue::boolean(focused));
        }
        // A tab's value is whether it is the one shown; a check box's and a
        // toggle's whether they are on; a slider's or a bar's its number.
        if (role == ATSPI_ROLE_PAGE_TAB) {
            return found(AXValue::boolean(selected));
        }
        if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_TOGGLE_BUTTON ||
            role == ATSPI_ROLE_RADIO_BUTTON) {
            return found(AXValue::boolean(checked));
        }
        if (AtspiValue* number = atspi_accessible_get_value_iface(object)) {
            double current = atspi_value_get_current_value(number, &error);
            g_object_unref(number);
            if (auto result = failed()) {
                return *result;
            }
            return found(AXValue::real(current));
        }
        return none;
    }
    if (attribute == "AXChildren") {
        int count = childCountOf(object, &error);
        if (auto result = failed()) {
            return *result;
        }
        AXArray children;
        for (int index = 0; index < count; ++index) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
            if (auto result = failed()) {
                return *result;
            }
            if (child != nullptr) {
                children.emplace_back(adopt(node, child));
            }
        }
        return found(std::move(children));
    }
    if (attribute == "AXParent") {
        AtspiAccessible* parent = parentOf(object, &error);
        if (auto result = failed()) {
            return *result;
        }
        return parent != nullptr ? found(adopt(node, parent)) : none;
    }
    if (attribute == "AXPosition" || attribute == "AXSize") {
        AXError extentsError = AXError::success;
        std::optional<Rect> extents = extentsOf(object, extentsError);
        if (extentsError != AXError::success) {
            return AXAttributeResult{extentsError, std::nullopt};
        }
        if (!extents) {
            return none;
        }
        if (attribute == "AXSize") {
            return found(extents->size);
        }
        return found(
            Point{extents->origin.x - displayOrigin.x, extents->origin.y - displayOrigin.y});
    }
    return AXAttributeResult{AXError::attributeUnsupported, std::nullopt};
}

AXActionNamesResult AtspiTree::actionNames(const AtspiNode& node) {
    GError* error = nullptr;
    int role = atspi_accessible_get_role(node.object(), &error);
    if (AXError code = errorOf(error); code != AXError::success) {
        return {code, std::nullopt};
    }
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    // A tab can always be pressed: through its own action or by selecting it
    // in its tab bar.
    if (role == ATSPI_ROLE_PAGE_TAB) {
        add("AXPress");
    }
    if (AtspiAction* action = atspi_accessible_get_action_iface(node.object())) {
        int count = atspi_action_get_n_actions(action, &error);
        AXError code = errorOf(error);
        for (int index = 0; code == AXError::success && index < count; ++index) {
            std::string name = take(atspi_action_get_action_name(action, index, &error));
            if ((code = errorOf(error)) == AXError::success && !name.empty()) {
                add(AtspiRoles::isPressAction(name) ? "AXPress" : name);
            }
        }
        g_object_unref(action);
        if (code != AXError::success) {
            return {code, std::nullopt};
        }
    }
    return {AXError::success, names};
}

AXError AtspiTree::perform(const AtspiNode& node, const std::string& actionName) {
    AtspiAccessible* object = node.object();
    GError* error = nullptr;
    int role = atspi_accessible_get_role(object, &error);
    if (AXError code = errorOf(error); code != AXError::success) {
        return code;
    }
    if (AtspiAction* action = atspi_accessible_get_action_iface(object)) {
        std::optional<int> index;
        if (actionName == "AXPress") {
            index = pressActionIndex(action);
        } else {
            int count = atspi_action_get_n_actions(action, &error);
            for (int i = 0; errorOf(error) == AXError::success && i < count && !index; ++i) {
                if (take(atspi_action_get_action_name(action, i, &error)) == actionName) {
                    index = i;
                }
            }
        }
        bool done = index && atspi_action_do_action(action, *index, &error);
        g_object_unref(action);
        if (AXError code = errorOf(error); code != AXError::success) {
            return code;
        }
        if (done) {
            return AXError::success;
        }
    }
    if (actionName != "AXPress" || role != ATSPI_ROLE_PAGE_TAB) {
        return AXError::actionUnsupported;
    }
    // A tab without an action of its own is pressed by selecting it in its
    // tab bar.
    int index = atspi_accessible_get_index_in_parent(object, &error);
    AtspiAccessible* parent = parentOf(object, &error);
    if (AXError code = errorOf(error); code != AXError::success || parent == nullptr) {
        if (parent != nullptr) {
            g_object_unref(parent);
        }
        return code != AXError::success ? code : AXError::cannotComplete;
    }
    AtspiSelection* selection = atspi_accessible_get_selection_iface(parent);
    g_object_unref(parent);
    if (selection == nullptr) {
        return AXError::actionUnsupported;
    }
    bool selected = atspi_selection_select_child(selection, index, &error);
    g_object_unref(selection);
    if (AXError code = errorOf(error); code != AXError::success) {
        return code;
    }
    return selected ? AXError::success : AXError::cannotComplete;
}

AXError AtspiTree::focus(const AtspiNode& node) {
    AtspiComponent* component = atspi_accessible_get_component_iface(node.object());
    if (component == nullptr) {
        return AXError::attributeUnsupported;
    }
    GError* error = nullptr;
    bool focused = atspi_component_grab_focus(component, &error);
    g_object_unref(component);
    if (AXError code = errorOf(error); code != AXError::success) {
        return code;
    }
    return focused ? AXError::success : AXError::cannotComplete;
}

}  // namespace vorsett
