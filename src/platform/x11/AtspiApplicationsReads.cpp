// What the port reads of applications: their windows, each window's tab bars
// with their tabs, and elements' children, facts and actions.

#include "platform/x11/AtspiApplications.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <cassert>

#include "platform/x11/AtspiRoles.h"
#include "platform/x11/AtspiToolkits.h"

namespace vorsett {

namespace {

using atspiWire::accessibleCall;
using atspiWire::actionCountCall;
using atspiWire::actionNameCall;
using atspiWire::extentsCall;
using atspiWire::ObjectRef;
using atspiWire::propertyCall;
using atspiWire::Reply;
using atspiWire::rootPath;
using atspiWire::Variant;
using Call = AtspiBus::Call;

// Frames are read again after this long even without an event, as windows
// move without telling the bus.
constexpr double framesLifetime = 2.0;
// Where a window's tab bars and documents are is searched again after this
// long even without an event, as toolkits add them without telling the bus.
constexpr double barsLifetime = 10.0;

// The first failure among replies that matter; a missing reply outranks a refusal.
AXError firstFailure(const std::vector<Reply>& replies) {
    AXError failure = AXError::success;
    for (const Reply& reply : replies) {
        if (reply.timedOut) {
            return reply.error;
        }
        if (!reply.succeeded() && failure == AXError::success) {
            failure = reply.error;
        }
    }
    return failure;
}

// The calls that read an element's facts, and the facts from their replies
// (from `first` on). An element without an identifier has none; anything
// else missing means no facts. An application whose toolkit has no
// identifiers refuses the property for every element; once it has, it is
// not asked again, which saves a call for each element read.
struct FactsCalls {
    bool identifier = true;
    bool annotatedTabNames = false;

    // As what is known of the application asks.
    template <class Application>
    static FactsCalls of(const Application& application) {
        return {!application.withoutIdentifiers, application.annotatedTabNames};
    }

    std::size_t count() const { return identifier ? 5 : 4; }

    void add(const ObjectRef& element, std::vector<Call>& calls) const {
        calls.push_back(accessibleCall(element, "GetRole"));
        calls.push_back(accessibleCall(element, "GetState"));
        calls.push_back(propertyCall(element, "Name"));
        calls.push_back(propertyCall(element, "Description"));
        if (identifier) {
            calls.push_back(propertyCall(element, "AccessibleId"));
        }
    }

    std::optional<AtspiFacts> from(const std::vector<Reply>& replies, std::size_t first) const {
        std::optional<std::uint32_t> role = atspiWire::unsignedValue(replies[first].value);
        std::optional<std::uint64_t> states = atspiWire::states(replies[first + 1].value);
        std::optional<std::string> name = atspiWire::stringValue(replies[first + 2].value);
        std::optional<std::string> description = atspiWire::stringValue(replies[first + 3].value);
        std::optional<std::string> identifierRead =
            identifier ? atspiWire::stringValue(replies[first + 4].value) : std::nullopt;
        if (!role || !states || !name || !description) {
            return std::nullopt;
        }
        AtspiFacts facts{static_cast<int>(*role), *name, *description, identifierRead.value_or(""),
                         *states};
        facts.annotatedTabNames = annotatedTabNames;
        return facts;
    }

    // The first failure among the replies; an element without an
    // identifier is no failure.
    AXError failure(const std::vector<Reply>& replies) const {
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (replies[i].timedOut) {
                return replies[i].error;
            }
            if (!replies[i].succeeded() && !(identifier && i % count() == 4)) {
                return replies[i].error;
            }
        }
        return AXError::success;
    }

    // Whether the application refused the identifier of an element that
    // answered everything else: it does not know the property at all.
    bool refusesIdentifiers(const std::vector<Reply>& replies) const {
        if (!identifier) {
            return false;
        }
        for (std::size_t first = 0; first + count() <= replies.size(); first += count()) {
            if (replies[first + 4].error == AXError::attributeUnsupported &&
                replies[first].succeeded() && replies[first + 2].succeeded()) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace

void AtspiApplications::frames(ProcessIdentifier pid,
                               std::function<bool(AXError, std::vector<AtspiFrame>)> done) {
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    bus_->applications([weak, pid, done = std::move(done)](
                           std::optional<AtspiBus::ApplicationList> applications) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Without the registry's list, no frames is not known to be true.
        if (!applications) {
            done(AXError::cannotComplete, {});
            return;
        }
        std::vector<std::string> names;
        for (const auto& [name, owner] : *applications) {
            if (owner == pid) {
                names.push_back(name);
            }
        }
        for (const std::string& name : names) {
            if (self->isStalled(name)) {
                done(AXError::cannotComplete, {});
                return;
            }
        }
        // Every application of the process is read; the frames are gathered
        // in the order of the bus's list once all are in.
        auto remaining = std::make_shared<std::size_t>(names.size());
        auto failure = std::make_shared<AXError>(AXError::success);
        auto finish = [weak, names, done, failure] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::vector<AtspiFrame> frames;
            for (const std::string& name : names) {
                const Application& application = self->applications_[name];
                frames.insert(frames.end(), application.frames.begin(), application.frames.end());
            }
            const double handedAt = self->now_();
            const bool taken =
                done(*failure, *failure == AXError::success ? frames : std::vector<AtspiFrame>{});
            if (!taken || *failure != AXError::success) {
                return;
            }
            for (const std::string& name : names) {
                if (auto found = self->applications_.find(name);
                    found != self->applications_.end() && !found->second.framesClaimed &&
                    found->second.framesRead) {
                    // The first to see a read counts it as read when it was handed over.
                    found->second.framesClaimed = true;
                    found->second.framesRead->second = handedAt;
                }
            }
        };
        if (names.empty()) {
            finish();
            return;
        }
        for (const std::string& name : names) {
            self->readFrames(name, [remaining, failure, finish](AXError error) {
                // An application that leaves the bus meanwhile has no frames;
                // that is no failure of the others.
                if (error != AXError::success && error != AXError::invalidUIElement &&
                    *failure == AXError::success) {
                    *failure = error;
                }
                if (--*remaining == 0) {
                    finish();
                }
            });
        }
    });
}

void AtspiApplications::readFrames(const std::string& busName, std::function<void(AXError)> done) {
    Application& application = applications_[busName];
    if (application.framesRead && application.framesRead->first == application.generation &&
        (application.framesClaimed ? now_() - application.framesRead->second < framesLifetime
                                   : isKeptUnclaimed(busName, application.framesRead->first,
                                                     application.framesRead->second))) {
        done(AXError::success);
        return;
    }
    const std::uint64_t generation = application.generation;
    const double startedAt = now_();
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    std::vector<Call> calls{accessibleCall({busName, rootPath}, "GetChildren")};
    // Which toolkit publishes the tree tells how it names what it shows; it
    // is asked once, with the first frames.
    const bool asksToolkit = !application.toolkitKnown;
    if (asksToolkit) {
        calls.push_back(
            {busName, rootPath, "org.freedesktop.DBus.Properties", "Get",
             Variant(g_variant_new("(ss)", "org.a11y.atspi.Application", "ToolkitName"))});
    }
    ask(busName, calls,
        [weak, busName, generation, startedAt, asksToolkit, done](std::vector<Reply> replies) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (!replies[0].succeeded()) {
                done(replies[0].error);
                return;
            }
            if (asksToolkit && replies.size() > 1 && !replies[1].timedOut) {
                Application& application = self->applications_[busName];
                application.toolkitKnown = true;
                application.annotatedTabNames = AtspiToolkits::annotatesTabNames(
                    atspiWire::stringValue(replies[1].value).value_or(""));
            }
            std::vector<ObjectRef> refs = atspiWire::objectRefs(replies[0].value);
            std::vector<Call> calls;
            for (const ObjectRef& frame : refs) {
                calls.push_back(propertyCall(frame, "Name"));
                calls.push_back(extentsCall(frame));
            }
            self->ask(
                busName, calls,
                [weak, busName, refs, generation, startedAt, done](std::vector<Reply> replies) {
                    auto self = weak.lock();
                    if (!self) {
                        return;
                    }
                    std::vector<AtspiFrame> frames;
                    for (std::size_t i = 0; i < refs.size(); ++i) {
                        const Reply& name = replies[2 * i];
                        const Reply& extents = replies[2 * i + 1];
                        if (name.timedOut || extents.timedOut) {
                            done(AXError::cannotComplete);
                            return;
                        }
                        std::optional<std::string> text = atspiWire::stringValue(name.value);
                        if (!text) {
                            continue;  // a window closing while it was read
                        }
                        frames.push_back({refs[i], *text, atspiWire::extents(extents.value)});
                    }
                    Application& application = self->applications_[busName];
                    application.frames = std::move(frames);
                    application.framesRead = std::make_pair(generation, startedAt);
                    application.framesClaimed = false;
                    done(AXError::success);
                });
        });
}

bool AtspiApplications::searchesNoTree(const std::string& busName) const {
    auto found = applications_.find(busName);
    return found != applications_.end() && found->second.withoutSearch;
}

void AtspiApplications::learnSearchesNoTree(const std::string& busName) {
    applications_[busName].withoutSearch = true;
}

void AtspiApplications::windowTabs(const ObjectRef& frame,
                                   std::function<bool(AtspiWindowTabs)> done) {
    Application& application = applications_[frame.busName];
    if (auto cached = application.tabsByFrame.find(frame.path);
        cached != application.tabsByFrame.end()) {
        const Application::KeptTabs& kept = cached->second;
        if (kept.claimed ? isCurrent(frame.busName, kept.tabs.generation, kept.tabs.readAt)
                         : isKeptUnclaimed(frame.busName, kept.tabs.generation, kept.keptAt)) {
            AtspiWindowTabs tabs = kept.tabs;
            const bool claims = !kept.claimed;
            if (claims) {
                // The first to see a read counts it as read when it was handed over.
                tabs.readAt = now_();
            }
            if (done(tabs) && claims) {
                Application::KeptTabs& taken = applications_[frame.busName].tabsByFrame[frame.path];
                taken.tabs.readAt = tabs.readAt;
                taken.claimed = true;
            }
            return;
        }
    }
    if (isStalled(frame.busName)) {
        done(AtspiWindowTabs{AXError::cannotComplete, {}});
        return;
    }
    std::vector<std::function<bool(AtspiWindowTabs)>>& waiting =
        application.waitingByFrame[frame.path];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) {
        return;  // the read in flight answers this one too
    }
    const std::uint64_t generation = application.generation;
    const double readAt = now_();
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    auto finish = [weak, frame, generation, readAt](AtspiWindowTabs tabs) {
        if (auto self = weak.lock()) {
            self->finishWindowTabs(frame, generation, readAt, std::move(tabs));
        }
    };
    auto searchAndRead = [weak, frame, finish] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->findBars(
            frame, [weak, frame, finish](AXError error, std::vector<AtspiTreeSearch::Found> bars) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                if (error != AXError::success) {
                    finish(AtspiWindowTabs{error, {}});
                    return;
                }
                self->readBars(frame, bars, finish);
            });
    };
    auto known = application.barsByFrame.find(frame.path);
    if (known == application.barsByFrame.end() ||
        known->second.generation != application.generation ||
        now_() - known->second.foundAt >= barsLifetime) {
        searchAndRead();
        return;
    }
    // The bars found last time, unless one of them went away meanwhile.
    readBars(frame, known->second.found, [finish, searchAndRead](AtspiWindowTabs tabs) {
        if (tabs.error == AXError::invalidUIElement) {
            searchAndRead();
            return;
        }
        finish(std::move(tabs));
    });
}

void AtspiApplications::finishWindowTabs(const ObjectRef& frame, std::uint64_t generation,
                                         double readAt, AtspiWindowTabs tabs) {
    Application& application = applications_[frame.busName];
    tabs.generation = generation;
    tabs.readAt = readAt;
    std::vector<std::function<bool(AtspiWindowTabs)>> waiting =
        std::move(application.waitingByFrame[frame.path]);
    application.waitingByFrame.erase(frame.path);
    if (tabs.error != AXError::success) {
        application.tabsByFrame.erase(frame.path);
    } else {
        application.tabsByFrame[frame.path] = {tabs, false, now_()};
        // What was read of a bar's children answers the next read of their
        // facts too: whoever looks at a tab list's other buttons asks for
        // them again at once.
        for (const AtspiWindowTabs::Bar& bar : tabs.bars) {
            for (const auto& [tab, facts] : bar.tabs) {
                application.factReads.finish(tab.path, generation, now_(),
                                             Facts{AXError::success, facts}, true);
            }
        }
    }
    bool claimed = false;
    for (const auto& done : waiting) {
        claimed = done(tabs) || claimed;
    }
    if (claimed && tabs.error == AXError::success) {
        applications_[frame.busName].tabsByFrame[frame.path].claimed = true;
    }
}

void AtspiApplications::findBars(
    const ObjectRef& frame,
    std::function<void(AXError, std::vector<AtspiTreeSearch::Found>)> done) {
    const std::uint64_t generation = applications_[frame.busName].generation;
    const double foundAt = now_();
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    AtspiTreeSearch::find(
        *this, frame, AtspiRoles::windowChildRoles(), AtspiTreeSearch::windowDepth,
        AtspiTreeSearch::windowElements,
        [weak, frame, generation, foundAt, done](AXError error,
                                                 std::vector<AtspiTreeSearch::Found> found) {
            auto self = weak.lock();
            if (self && error == AXError::success) {
                Application& application = self->applications_[frame.busName];
                application.barsByFrame[frame.path] = {generation, foundAt, found};
            }
            done(error, std::move(found));
        });
}

void AtspiApplications::readBars(const ObjectRef& frame,
                                 const std::vector<AtspiTreeSearch::Found>& bars,
                                 std::function<void(AtspiWindowTabs)> done) {
    // A tab list's tabs are read; a document is content, and only asked
    // whether it is still there (a page that loads replaces its document).
    // The calls of the tab lists come first.
    std::vector<Call> calls;
    std::vector<std::size_t> lists;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].role == ATSPI_ROLE_PAGE_TAB_LIST) {
            lists.push_back(i);
            calls.push_back(accessibleCall(bars[i].ref, "GetChildren"));
        }
    }
    for (const AtspiTreeSearch::Found& found : bars) {
        if (found.role != ATSPI_ROLE_PAGE_TAB_LIST) {
            calls.push_back(accessibleCall(found.ref, "GetRole"));
        }
    }
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    ask(frame.busName, calls, [weak, frame, bars, lists, done](std::vector<Reply> replies) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (AXError error = firstFailure(replies); error != AXError::success) {
            // A bar that went away: the window's shape changed, so it is
            // searched again next time.
            if (error == AXError::invalidUIElement) {
                self->applications_[frame.busName].barsByFrame.erase(frame.path);
            }
            done(AtspiWindowTabs{error, {}});
            return;
        }
        AtspiWindowTabs read;
        std::vector<Call> tabCalls;
        const FactsCalls factsCalls = FactsCalls::of(self->applications_[frame.busName]);
        for (const AtspiTreeSearch::Found& found : bars) {
            read.bars.push_back({found.ref, found.role, {}});
        }
        for (std::size_t k = 0; k < lists.size(); ++k) {
            AtspiWindowTabs::Bar& bar = read.bars[lists[k]];
            for (const ObjectRef& tab : atspiWire::objectRefs(replies[k].value)) {
                bar.tabs.push_back({tab, AtspiFacts{}});
                factsCalls.add(tab, tabCalls);
            }
        }
        self->ask(frame.busName, tabCalls,
                  [weak, frame, factsCalls, read = std::move(read),
                   done](std::vector<Reply> replies) mutable {
                      if (auto self = weak.lock(); self && factsCalls.refusesIdentifiers(replies)) {
                          self->applications_[frame.busName].withoutIdentifiers = true;
                      }
                      if (AXError error = factsCalls.failure(replies);
                          error != AXError::success && error != AXError::invalidUIElement) {
                          done(AtspiWindowTabs{error, {}});
                          return;
                      }
                      std::size_t next = 0;
                      for (AtspiWindowTabs::Bar& bar : read.bars) {
                          std::vector<std::pair<ObjectRef, AtspiFacts>> tabs;
                          for (auto& [tab, facts] : bar.tabs) {
                              std::optional<AtspiFacts> found = factsCalls.from(replies, next);
                              next += factsCalls.count();
                              // A tab closed while it was read is no longer there.
                              if (found) {
                                  tabs.emplace_back(tab, *found);
                              }
                          }
                          bar.tabs = std::move(tabs);
                      }
                      done(std::move(read));
                  });
    });
}

template <class T>
bool AtspiApplications::answerWithoutAsking(AtspiKeptReads<T> Application::*reads,
                                            const ObjectRef& element, std::function<bool(T)>& done,
                                            T refusal) {
    Application& application = applications_[element.busName];
    if ((application.*reads).answerKept(element.path, application.generation, now_(), done)) {
        return true;
    }
    if (isStalled(element.busName)) {
        done(std::move(refusal));
        return true;
    }
    return (applications_[element.busName].*reads).joinRead(element.path, std::move(done));
}

template <class T>
void AtspiApplications::finishRead(AtspiKeptReads<T> Application::*reads, const ObjectRef& element,
                                   std::uint64_t generation, const T& value) {
    (applications_[element.busName].*reads)
        .finish(element.path, generation, now_(), value, value.error == AXError::success);
}

void AtspiApplications::children(const ObjectRef& parent, std::function<bool(Children)> done) {
    if (answerWithoutAsking(&Application::childReads, parent, done,
                            Children{AXError::cannotComplete, {}, 0, 0})) {
        return;
    }
    const std::uint64_t generation = applications_[parent.busName].generation;
    Children read{AXError::success, {}, generation, now_()};
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    auto finish = [weak, parent, generation](Children read) {
        if (auto self = weak.lock()) {
            self->finishRead(&Application::childReads, parent, generation, read);
        }
    };
    ask(parent.busName, {accessibleCall(parent, "GetChildren")},
        [weak, parent, read, finish](std::vector<Reply> replies) mutable {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (!replies[0].succeeded()) {
                read.error = replies[0].error;
                finish(std::move(read));
                return;
            }
            std::vector<Call> calls;
            const FactsCalls factsCalls = FactsCalls::of(self->applications_[parent.busName]);
            for (const ObjectRef& child : atspiWire::objectRefs(replies[0].value)) {
                if (!child.isNull()) {
                    read.children.emplace_back(child, std::nullopt);
                    factsCalls.add(child, calls);
                }
            }
            self->ask(
                parent.busName, calls,
                [weak, parent, factsCalls, read = std::move(read),
                 finish](std::vector<Reply> replies) mutable {
                    if (auto self = weak.lock(); self && factsCalls.refusesIdentifiers(replies)) {
                        self->applications_[parent.busName].withoutIdentifiers = true;
                    }
                    for (std::size_t i = 0; i < replies.size(); ++i) {
                        if (replies[i].timedOut) {
                            finish(Children{replies[i].error, {}, 0, 0});
                            return;
                        }
                    }
                    // A child that went away meanwhile is still listed,
                    // without facts.
                    for (std::size_t k = 0; k < read.children.size(); ++k) {
                        read.children[k].second = factsCalls.from(replies, k * factsCalls.count());
                    }
                    finish(std::move(read));
                });
        });
}

void AtspiApplications::facts(const ObjectRef& element, std::function<bool(Facts)> done) {
    if (answerWithoutAsking(&Application::factReads, element, done,
                            Facts{AXError::cannotComplete, std::nullopt})) {
        return;
    }
    const std::uint64_t generation = applications_[element.busName].generation;
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    std::vector<Call> calls;
    const FactsCalls factsCalls = FactsCalls::of(applications_[element.busName]);
    factsCalls.add(element, calls);
    ask(element.busName, calls,
        [weak, element, generation, factsCalls](std::vector<Reply> replies) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (factsCalls.refusesIdentifiers(replies)) {
                self->applications_[element.busName].withoutIdentifiers = true;
            }
            Facts read;
            if (AXError error = factsCalls.failure(replies); error != AXError::success) {
                read.error = error;
            } else {
                read.facts = factsCalls.from(replies, 0);
                read.error = read.facts ? AXError::success : AXError::cannotComplete;
            }
            self->finishRead(&Application::factReads, element, generation, read);
        });
}

void AtspiApplications::actions(const ObjectRef& element, std::function<bool(Actions)> done) {
    if (answerWithoutAsking(&Application::actionReads, element, done,
                            Actions{AXError::cannotComplete, 0, {}, std::nullopt})) {
        return;
    }
    // Toolkits list more actions than anyone presses; a few are enough.
    static constexpr std::int32_t actionLimit = 16;
    const std::uint64_t generation = applications_[element.busName].generation;
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    auto finish = [weak, element, generation](const Actions& read) {
        if (auto self = weak.lock()) {
            self->finishRead(&Application::actionReads, element, generation, read);
        }
    };
    ask(element.busName,
        {accessibleCall(element, "GetRole"), actionCountCall(element),
         propertyCall(element, "Parent")},
        [weak, element, finish](std::vector<Reply> replies) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            Actions read;
            // A missing answer is a failure to complete, never a missing action.
            for (const Reply& reply : replies) {
                if (reply.timedOut) {
                    read.error = reply.error;
                    finish(read);
                    return;
                }
            }
            std::optional<std::uint32_t> role = atspiWire::unsignedValue(replies[0].value);
            if (!role) {
                read.error = replies[0].succeeded() ? AXError::cannotComplete : replies[0].error;
                finish(read);
                return;
            }
            read.role = static_cast<int>(*role);
            read.parent = atspiWire::objectRef(replies[2].value);
            // Without an action interface an element has no actions.
            const std::int32_t count =
                std::clamp(atspiWire::integerValue(replies[1].value).value_or(0), 0, actionLimit);
            std::vector<Call> calls;
            for (std::int32_t index = 0; index < count; ++index) {
                calls.push_back(actionNameCall(element, index));
            }
            self->ask(element.busName, calls,
                      [read = std::move(read), finish](std::vector<Reply> replies) mutable {
                          for (const Reply& reply : replies) {
                              if (reply.timedOut) {
                                  read.error = reply.error;
                                  finish(read);
                                  return;
                              }
                              read.names.push_back(
                                  atspiWire::stringValue(reply.value).value_or(std::string()));
                          }
                          finish(read);
                      });
        });
}

}  // namespace vorsett
