#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiKeptReads.h"
#include "platform/x11/AtspiOwedAnswers.h"
#include "platform/x11/AtspiTreeSearch.h"
#include "platform/x11/AtspiWire.h"

namespace vorsett {

// What one read found out about an element, all at once.
struct AtspiFacts {
    int role = 0;  // an AtspiRole
    std::string name;
    std::string description;
    std::string identifier;
    std::uint64_t states = 0;  // AtspiStateType bits
    // The element's application names tabs with notes after what the tab
    // shows (see AtspiToolkits).
    bool annotatedTabNames = false;
};

// A top-level window of an application's tree, as matching X windows needs it.
struct AtspiFrame {
    atspiWire::ObjectRef ref;
    std::string name;
    std::optional<Rect> extents;  // screen coordinates
};

// Everything the switcher reads of one window: its tab bars with their tabs,
// and its web documents.
struct AtspiWindowTabs {
    struct Bar {
        atspiWire::ObjectRef ref;
        int role = 0;  // a tab list, or a document (whose inside is not read)
        std::vector<std::pair<atspiWire::ObjectRef, AtspiFacts>> tabs;
    };
    AXError error = AXError::success;
    std::vector<Bar> bars;
    // The application's generation and the time when the read began.
    std::uint64_t generation = 0;
    double readAt = 0;
};

// What the port knows of the applications on the accessibility bus, kept on
// the bus's thread, and the reads it makes of them.
//
// The bus's events keep it current: any event of an application makes what
// was read of it before stale (so the next read asks again), and a read in
// flight is shared by everyone who asks for the same window meanwhile. An
// application that answers none of the calls it owes for longer than
// `stalledAfterSeconds`, or lets one time out, is stalled (`AtspiOwedAnswers`):
// reads of it fail at once instead of waiting, and one call stays in flight
// to see it come back, which the `resumed` handlers are told when a read was
// turned away or a call timed out meanwhile.
//
// Every method runs on the bus's thread; the `done` handlers run there too.
class AtspiApplications : public std::enable_shared_from_this<AtspiApplications> {
  public:
    AtspiApplications(std::shared_ptr<AtspiBus> bus, std::function<double()> now);
    ~AtspiApplications();

    // Starts following the bus's events.
    void start();

    // How long a call waits for an application before it counts as
    // unanswered. Long, so that a busy but healthy application's answer
    // still arrives and is kept for the next read.
    static constexpr int callMilliseconds = 4000;
    static constexpr double stalledAfterSeconds = 0.5;
    // How long what a read found is taken as still true while the
    // application sends no event. Short: some toolkits rename, add or close
    // tabs without an event, and a reader who asks again later must see it.
    static constexpr double factsLifetime = 1.0;
    // How long a read whose asker stopped waiting before it came is kept for
    // the next asker, while the application sends no event. A busy but alive
    // application answers later than a reader waits; were its answer dropped
    // by the time the reader asks again, every read of it would be too late.
    // The first asker to take such a read counts it as read then. As long as
    // a reader waits after a failure before it asks again.
    static constexpr double unclaimedLifetime = 60.0;
    // Whether facts read at `generation` and `readAt` are still true. Any thread.
    bool isCurrent(const std::string& busName, std::uint64_t generation, double readAt) const;
    double now() const { return now_(); }

    // Whether reads of the application are turned away now, as it stopped
    // answering; for an asker, who is then owed a `resumed` call when it
    // answers again.
    bool isStalled(const std::string& busName);

    // Sends `calls` to one application, keeping account of its answers.
    void ask(const std::string& busName, const std::vector<AtspiBus::Call>& calls,
             std::function<void(std::vector<atspiWire::Reply>)> done);

    // The top-level windows of every application of process `pid`. `done`
    // returns whether its asker still waited for them (see `windowTabs`).
    void frames(ProcessIdentifier pid, std::function<bool(AXError, std::vector<AtspiFrame>)> done);

    // The tab bars of a top-level window with their tabs, and its web
    // documents: one job per window, shared by everyone who asks while it
    // runs, and kept while current. `done` returns whether its asker still
    // waited for the answer; one that no asker took is kept for the next
    // (`unclaimedLifetime`).
    void windowTabs(const atspiWire::ObjectRef& frame, std::function<bool(AtspiWindowTabs)> done);

    // Whether the application is known to have no search of its own tree
    // (the collection interface): it refused one on an element that then
    // answered a walk, and is walked from then on without asking.
    bool searchesNoTree(const std::string& busName) const;
    void learnSearchesNoTree(const std::string& busName);

    // The first menu bar found in the top-level windows of process `pid`;
    // nothing when it has none.
    void menuBar(ProcessIdentifier pid,
                 std::function<void(AXError, std::optional<atspiWire::ObjectRef>)> done);

    // Reads of one element. Each is shared by everyone who asks while it is
    // out, and what it found is kept (`AtspiKeptReads`): for
    // `factsLifetime` once an asker took it, and for the next asker while
    // the application sends no event when it came after every asker gave up.
    // So a reader that asks again after a late answer finds it, and gets one
    // step further each time however late a busy application answers. Each
    // `done` returns whether its asker still waited.

    // The children of an element, each with its facts when they could be
    // read, all read at once; with the application's generation and the time
    // when the read began.
    struct Children {
        AXError error = AXError::success;
        std::vector<std::pair<atspiWire::ObjectRef, std::optional<AtspiFacts>>> children;
        std::uint64_t generation = 0;
        double readAt = 0;
    };
    void children(const atspiWire::ObjectRef& parent, std::function<bool(Children)> done);

    // The facts of one element, read at once.
    struct Facts {
        AXError error = AXError::success;
        std::optional<AtspiFacts> facts;
    };
    void facts(const atspiWire::ObjectRef& element, std::function<bool(Facts)> done);

    // An element's role, its actions' names by index (empty where it has
    // none) and its parent, read in two rounds.
    struct Actions {
        AXError error = AXError::success;
        int role = 0;
        std::vector<std::string> names;
        std::optional<atspiWire::ObjectRef> parent;
    };
    void actions(const atspiWire::ObjectRef& element, std::function<bool(Actions)> done);

    // Called with an application's bus name when it answers again after
    // being stalled while someone missed an answer of it, and when it leaves
    // the bus.
    std::uint64_t addResumedHandler(std::function<void(const std::string&)> handler);
    void removeResumedHandler(std::uint64_t token);

    // A count that moves whenever something of the application may have
    // changed (an event, or its return after it stopped answering), so that
    // facts read at one generation are known true while it stays the same.
    // Any thread.
    std::uint64_t generation(const std::string& busName) const;

  private:
    struct Application {
        std::uint64_t generation = 0;
        AtspiOwedAnswers owed{stalledAfterSeconds};
        bool probing = false;  // a call is out only to see the application answer
        std::optional<std::pair<std::uint64_t, double>> framesRead;  // generation, time
        bool framesClaimed = false;  // an asker took the frames read
        std::vector<AtspiFrame> frames;
        // Its toolkit refused an element's identifier: it has none to read.
        bool withoutIdentifiers = false;
        // Its toolkit, asked once with its first frames.
        bool toolkitKnown = false;
        bool annotatedTabNames = false;
        bool withoutSearch = false;
        // Where each window's tab bars and documents were found: by a search
        // at a generation and a time.
        struct Bars {
            std::uint64_t generation = 0;
            double foundAt = 0;
            std::vector<AtspiTreeSearch::Found> found;
        };
        std::map<std::string, Bars> barsByFrame;
        // What the last good read of each window found, and whether an
        // asker took it, with the time it came in.
        struct KeptTabs {
            AtspiWindowTabs tabs;
            bool claimed = false;
            double keptAt = 0;
        };
        std::map<std::string, KeptTabs> tabsByFrame;
        std::map<std::string, std::vector<std::function<bool(AtspiWindowTabs)>>> waitingByFrame;
        // Reads of single elements, by the element's path.
        AtspiKeptReads<Children> childReads{factsLifetime, unclaimedLifetime};
        AtspiKeptReads<Facts> factReads{factsLifetime, unclaimedLifetime};
        AtspiKeptReads<Actions> actionReads{factsLifetime, unclaimedLifetime};
    };

    // Whether a read made at `generation` that came in at `keptAt` and no
    // asker took is still kept for the next.
    bool isKeptUnclaimed(const std::string& busName, std::uint64_t generation, double keptAt) const;

    void changed(const std::string& busName);
    // Whether it is stalled, asked by no reader.
    bool stalled(const std::string& busName);
    void handle(const AtspiBus::Event& event);
    void answered(const std::string& busName, double sentAt, bool timedOut);
    void probe(const std::string& busName);
    void resumed(const std::string& busName);
    void readFrames(const std::string& busName, std::function<void(AXError)> done);
    void findBars(const atspiWire::ObjectRef& frame,
                  std::function<void(AXError, std::vector<AtspiTreeSearch::Found>)> done);
    void readBars(const atspiWire::ObjectRef& frame,
                  const std::vector<AtspiTreeSearch::Found>& bars,
                  std::function<void(AtspiWindowTabs)> done);
    // Answers `done` from what is kept of the element, refuses it when the
    // application is stalled, or joins the read of the element in flight;
    // false when none of these, and the caller is to send the read.
    template <class T>
    bool answerWithoutAsking(AtspiKeptReads<T> Application::*reads,
                             const atspiWire::ObjectRef& element, std::function<bool(T)>& done,
                             T refusal);
    // Hands the read of an element sent at `generation` to its askers.
    template <class T>
    void finishRead(AtspiKeptReads<T> Application::*reads, const atspiWire::ObjectRef& element,
                    std::uint64_t generation, const T& value);
    void finishWindowTabs(const atspiWire::ObjectRef& frame, std::uint64_t generation,
                          double readAt, AtspiWindowTabs tabs);

    const std::shared_ptr<AtspiBus> bus_;
    const std::function<double()> now_;
    std::uint64_t sinkToken_ = 0;
    std::map<std::string, Application> applications_;
    std::uint64_t nextHandlerToken_ = 1;
    std::map<std::uint64_t, std::function<void(const std::string&)>> resumedHandlers_;

    mutable std::mutex generationsMutex_;
    std::map<std::string, std::uint64_t> generations_;  // guarded; a copy for other threads
};

}  // namespace vorsett
