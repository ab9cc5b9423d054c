#include "platform/x11/X11StartupNotification.h"

#include <gio/gdesktopappinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

namespace vorsett {

namespace {

// The number of the program's launches so far: with the process identifier
// and the time, it makes each identifier unique.
std::atomic<unsigned> launchCount{0};

}  // namespace

std::string startupNotificationMessage(
    const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string text = kind + ":";
    for (const auto& [key, value] : fields) {
        text += " " + key + "=\"";
        for (char c : value) {
            if (c == '"' || c == '\\') {
                text.push_back('\\');
            }
            text.push_back(c);
        }
        text.push_back('"');
    }
    return text;
}

void broadcastStartupNotification(X11Connection& connection, const std::string& message) {
    xcb_connection_t* raw = connection.raw();
    // The messages name a window of the sender's; one made for them is
    // enough, and it goes once they are out.
    const xcb_window_t window = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection.root(), -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t begin = connection.atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = connection.atom("_NET_STARTUP_INFO");
    // The zero byte ends the text; the last chunk is padded with more.
    const std::string text = message + std::string(1, '\0');
    constexpr std::size_t chunk = 20;
    for (std::size_t offset = 0; offset < text.size(); offset += chunk) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = offset == 0 ? begin : more;
        const std::size_t length = std::min(chunk, text.size() - offset);
        std::memcpy(event.data.data8, text.data() + offset, length);
        xcb_send_event(raw, 0, connection.root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(raw, window);
    connection.flush();
}

}  // namespace vorsett

// ---- The launch context ------------------------------------------------------------------------

namespace {

struct StartupState {
    std::shared_ptr<vorsett::X11Connection> connection;
    xcb_timestamp_t userTime = XCB_CURRENT_TIME;
};

struct VorsettStartupContext {
    GAppLaunchContext parent;
    StartupState* state;
};

struct VorsettStartupContextClass {
    GAppLaunchContextClass parent;
};

G_DEFINE_TYPE(VorsettStartupContext, vorsett_startup_context, G_TYPE_APP_LAUNCH_CONTEXT)

VorsettStartupContext* asStartupContext(GAppLaunchContext* context) {
    return reinterpret_cast<VorsettStartupContext*>(context);
}

std::string startupText(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

char* startupIdentifier(GAppLaunchContext* context, GAppInfo* info, GList* /*files*/) {
    StartupState& state = *asStartupContext(context)->state;
    std::string identifier = "vorsett-" + std::to_string(::getpid()) + "-" +
                             std::to_string(vorsett::launchCount.fetch_add(1) + 1);
    if (state.userTime != XCB_CURRENT_TIME) {
        identifier += "_TIME" + std::to_string(state.userTime);
    }
    std::vector<std::pair<std::string, std::string>> fields = {
        {"ID", identifier},
        {"NAME", startupText(g_app_info_get_name(info))},
        {"SCREEN", std::to_string(state.connection->screenNumber())},
    };
    if (const char* executable = g_app_info_get_executable(info)) {
        fields.emplace_back("BIN", std::filesystem::path(executable).filename().string());
    }
    if (GIcon* icon = g_app_info_get_icon(info); icon != nullptr && G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        if (names != nullptr && names[0] != nullptr) {
            fields.emplace_back("ICON", names[0]);
        }
    }
    if (std::optional<std::uint32_t> desktop = state.connection->currentDesktop()) {
        fields.emplace_back("DESKTOP", std::to_string(*desktop));
    }
    if (state.userTime != XCB_CURRENT_TIME) {
        fields.emplace_back("TIMESTAMP", std::to_string(state.userTime));
    }
    if (G_IS_DESKTOP_APP_INFO(info)) {
        GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(info);
        if (const char* file = g_desktop_app_info_get_filename(entry)) {
            fields.emplace_back("APPLICATION_ID", file);
        }
        if (const char* windowClass = g_desktop_app_info_get_startup_wm_class(entry)) {
            fields.emplace_back("WMCLASS", windowClass);
        }
    }
    vorsett::broadcastStartupNotification(*state.connection,
                                          vorsett::startupNotificationMessage("new", fields));
    return g_strdup(identifier.c_str());
}

void startupFailed(GAppLaunchContext* context, const char* identifier) {
    StartupState& state = *asStartupContext(context)->state;
    vorsett::broadcastStartupNotification(
        *state.connection,
        vorsett::startupNotificationMessage("remove", {{"ID", startupText(identifier)}}));
}

void vorsett_startup_context_finalize(GObject* object) {
    delete reinterpret_cast<VorsettStartupContext*>(object)->state;
    G_OBJECT_CLASS(vorsett_startup_context_parent_class)->finalize(object);
}

void vorsett_startup_context_class_init(VorsettStartupContextClass* type) {
    G_OBJECT_CLASS(type)->finalize = vorsett_startup_context_finalize;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->get_startup_notify_id = startupIdentifier;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->launch_failed = startupFailed;
}

void vorsett_startup_context_init(VorsettStartupContext* context) {
    context->state = new StartupState();
}

}  // namespace

namespace vorsett {

GAppLaunchContext* makeStartupLaunchContext(std::shared_ptr<X11Connection> connection,
                                            xcb_timestamp_t userTime) {
    auto* context = static_cast<VorsettStartupContext*>(
        g_object_new(vorsett_startup_context_get_type(), nullptr));
    context->state->connection = std::move(connection);
    context->state->userTime = userTime;
    return G_APP_LAUNCH_CONTEXT(context);
}

}  // namespace vorsett
