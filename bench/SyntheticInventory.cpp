#include "bench/SyntheticInventory.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vorsett::bench {
namespace {

constexpr int applicationCount = 40;

// A small generator of our own, so that the records do not depend on how a
// standard library implements its distributions.
class Sequence {
  public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 33;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& values) {
        return values[below(N)];
    }

  private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 10> projects = {
    "vorsett", "atlas", "hydra", "kestrel", "orion", "quill", "meridian", "tundra", "Café", "設計"};
constexpr std::array<std::string_view, 14> files = {
    "main.cpp",    "README.md",       "Cargo.toml", "index.html",     "layout.css",
    "notes.txt",   "SwitchModel.cpp", "report.pdf", "budget.xlsx",    "Résumé.pdf",
    "設計書.docx", "Makefile",        "deploy.sh",  "Übersicht.pages"};
constexpr std::array<std::string_view, 12> topics = {
    "release planning", "flaky test",    "window tracker", "search ranking",
    "quarterly report", "crash on wake", "font metrics",   "onboarding",
    "Straßenbahn",      "naïve résumé",  "天気予報",       "dark mode"};
constexpr std::array<std::string_view, 6> channels = {"general", "random",  "build-failures",
                                                      "design",  "support", "releases"};

enum class Kind { browser, terminal, editor, fileManager, chat, ide, mail, documents };

struct Application {
    std::string name;
    std::string bundleIdentifier;
    Kind kind;
};

Application application(int index) {
    const Kind kind = static_cast<Kind>(index % 8);
    const std::string number = std::to_string(index);
    switch (kind) {
        case Kind::browser:
            return {index == 0 ? "Safari" : "Browser " + number,
                    index == 0 ? "com.apple.Safari" : "org.example.browser" + number, kind};
        case Kind::terminal:
            return {"Terminal " + number, "org.example.terminal" + number, kind};
        case Kind::editor:
            return {"Editor " + number, "org.example.editor" + number, kind};
        case Kind::fileManager:
            return {index == 3 ? "Finder" : "Files " + number,
                    index == 3 ? "com.apple.finder" : "org.example.files" + number, kind};
        case Kind::chat:
            return {"Chat " + number, "org.example.chat" + number, kind};
        case Kind::ide:
            return {index == 5 ? "IntelliJ IDEA" : "Studio " + number,
                    index == 5 ? "com.jetbrains.intellij" : "org.example.studio" + number, kind};
        case Kind::mail:
            return {"Mail " + number, "org.example.mail" + number, kind};
        case Kind::documents:
            break;
    }
    return {"Pages " + number, "org.example.pages" + number, kind};
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string result;
    for (auto part : parts) {
        result += part;
    }
    return result;
}

std::string title(Kind kind, Sequence& random, std::size_t serial) {
    const std::string n = std::to_string(serial);
    switch (kind) {
        case Kind::browser:
            switch (random.below(6)) {
                case 0:
                    return concat({"Pull request #", n, " · ", random.pick(topics), " · org/",
                                   random.pick(projects), " · GitHub"});
                case 1:
                    return concat({"Inbox (", n, ") - someone@example.com - Mail"});
                case 2:
                    return concat(
                        {random.pick(projects), " documentation — ", random.pick(topics)});
                case 3:
                    return concat({"Search results for “", random.pick(topics), "” ", n});
                case 4:
                    return concat({"東京の天気 ", n, " - 天気予報"});
                default:
                    return concat({random.pick(topics), " tutorial 🎬 part ", n});
            }
        case Kind::terminal:
            switch (random.below(3)) {
                case 0:
                    return concat({"user@host: ~/src/", random.pick(projects), " (", n, ")"});
                case 1:
                    return concat({"vim ", random.pick(files), " — ", n});
                default:
                    return concat({"ssh build-", n, ".example.net"});
            }
        case Kind::editor:
        case Kind::ide:
            return concat({random.pick(files), " — ", random.pick(projects), " ", n});
        case Kind::fileManager:
            return concat({random.pick(projects), " ", n});
        case Kind::chat:
            return concat({"#", random.pick(channels), " | Workspace ", n});
        case Kind::mail:
            return concat({"Re: ", random.pick(topics), " (", n, ")"});
        case Kind::documents:
            break;
    }
    return concat({random.pick(files), " ", n});
}

// How many records one physical window of the kind takes: the window and its
// tabs.
std::size_t recordsPerWindow(Kind kind) {
    switch (kind) {
        case Kind::browser:
        case Kind::fileManager:
        case Kind::ide:
            return 8;
        case Kind::terminal:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

std::vector<WindowModel> syntheticInventory(std::size_t recordCount) {
    Sequence random(recordCount * 7919 + 17);
    std::vector<WindowModel> records;
    records.reserve(recordCount);
    std::uint32_t nextWindowNumber = 1;
    std::uint64_t nextTabIdentifier = 1;
    for (int index = 0; index < applicationCount; ++index) {
        const Application app = application(index);
        const std::int32_t pid = 1000 + index;
        const std::size_t share =
            recordCount / applicationCount +
            (static_cast<std::size_t>(index) < recordCount % applicationCount ? 1 : 0);
        const std::size_t perWindow = recordsPerWindow(app.kind);
        std::size_t made = 0;
        while (made < share) {
            WindowModel host;
            host.identity = WindowIdentity{pid, nextWindowNumber++, std::nullopt};
            host.applicationName = app.name;
            host.applicationBundleIdentifier = app.bundleIdentifier;
            host.title = title(app.kind, random, records.size());
            host.frame = Rect{{100, 100}, {1200, 800}};
            if (random.below(20) == 0) {
                host.state = WindowState(WindowState::minimizedBit);
            }
            if (app.kind == Kind::browser && index == 0 && random.below(3) == 0) {
                host.profile = WindowProfile{"Work", std::nullopt, false};
            }
            const std::size_t tabs = std::min(perWindow, share - made) - 1;
            if (app.kind == Kind::terminal) {
                // Native tabs: root windows of their own sharing the host's window.
                records.push_back(host);
                for (std::size_t t = 0; t < tabs; ++t) {
                    WindowModel tab = host;
                    tab.identity = WindowIdentity{pid, nextWindowNumber++, std::nullopt};
                    tab.title = title(app.kind, random, records.size());
                    tab.containerIdentity = host.identity;
                    tab.childOrder = static_cast<std::int64_t>(t + 1);
                    records.push_back(std::move(tab));
                }
                records.back().childOrder = 0;
            } else {
                std::vector<WindowModel> nested;
                for (std::size_t t = 0; t < tabs; ++t) {
                    WindowModel tab = host;
                    tab.identity =
                        WindowIdentity{pid, host.identity.windowIdentifier, nextTabIdentifier++};
                    tab.title = title(app.kind, random, records.size() + 1 + t);
                    tab.destinationKind = WindowDestinationKind::nestedTab;
                    tab.parentIdentity = host.identity;
                    tab.containerIdentity = host.identity;
                    tab.childOrder = static_cast<std::int64_t>(t);
                    tab.isFrontTab = t == 0;
                    nested.push_back(std::move(tab));
                }
                if (!nested.empty()) {
                    // The window is titled after its front tab.
                    host.title = nested.front().title;
                    for (auto& tab : nested) {
                        tab.containerTitle = host.title;
                    }
                }
                records.push_back(host);
                for (auto& tab : nested) {
                    records.push_back(std::move(tab));
                }
            }
            made += tabs + 1;
        }
    }
    // Most recently used first: a fixed shuffle of everything.
    for (std::size_t i = records.size(); i > 1; --i) {
        std::swap(records[i - 1], records[random.below(i)]);
    }
    return records;
}

}  // namespace vorsett::bench
