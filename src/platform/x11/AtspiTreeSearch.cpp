#include "platform/x11/AtspiTreeSearch.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "platform/x11/AtspiApplications.h"
#include "platform/x11/AtspiRoles.h"

namespace vorsett {

namespace {

using atspiWire::accessibleCall;
using atspiWire::ObjectRef;
using atspiWire::propertyCall;
using atspiWire::Reply;
using atspiWire::Variant;

bool isWanted(const std::vector<int>& roles, int role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The application's own search for elements of `roles` below `root`, in the
// window's order, at most `limit` of them.
atspiWire::Call matchesCall(const ObjectRef& root, const std::vector<int>& roles,
                            std::size_t limit) {
    // Roles go as a bit set of 32-bit words; states, attributes and
    // interfaces match anything (none of an empty set).
    std::vector<gint32> words(static_cast<std::size_t>(ATSPI_ROLE_LAST_DEFINED) / 32 + 1, 0);
    for (int role : roles) {
        words[static_cast<std::size_t>(role) / 32] |= static_cast<gint32>(1u << (role % 32));
    }
    GVariantBuilder roleBits;
    g_variant_builder_init(&roleBits, G_VARIANT_TYPE("ai"));
    for (gint32 word : words) {
        g_variant_builder_add(&roleBits, "i", word);
    }
    const gint32 none = ATSPI_Collection_MATCH_NONE;
    GVariant* rule = g_variant_new(
        "(@aii@a{ss}i@aii@asib)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), none,
        g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0), none,
        g_variant_builder_end(&roleBits), ATSPI_Collection_MATCH_ANY,
        g_variant_new_array(G_VARIANT_TYPE_STRING, nullptr, 0), none, FALSE);
    return {root.busName, root.path, "org.a11y.atspi.Collection", "GetMatches",
            Variant(g_variant_new("(@(aiia{ss}iaiiasib)uib)", rule,
                                  static_cast<guint32>(ATSPI_Collection_SORT_ORDER_CANONICAL),
                                  static_cast<gint32>(limit), TRUE))};
}

}  // namespace

void AtspiTreeSearch::find(AtspiApplications& applications, const ObjectRef& root,
                           const std::vector<int>& roles, int depth, std::size_t limit, Done done) {
    if (applications.isStalled(root.busName)) {
        done(AXError::cannotComplete, {});
        return;
    }
    if (applications.searchesNoTree(root.busName)) {
        walk(applications, root, roles, depth, limit, std::move(done));
        return;
    }
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    owner->ask(root.busName, {matchesCall(root, roles, limit)},
               [owner, root, roles, depth, limit, done](std::vector<Reply> replies) {
                   const Reply& reply = replies[0];
                   if (reply.timedOut) {
                       done(reply.error, {});
                       return;
                   }
                   if (!reply.succeeded()) {
                       // An application without a search of its own is walked,
                       // and is not asked for one again; one that failed to
                       // answer for another reason is asked next time.
                       const bool refused = reply.error == AXError::attributeUnsupported ||
                                            reply.error == AXError::invalidUIElement;
                       walk(*owner, root, roles, depth, limit, done, refused);
                       return;
                   }
                   std::vector<ObjectRef> refs = atspiWire::objectRefs(reply.value);
                   std::vector<atspiWire::Call> calls;
                   for (const ObjectRef& match : refs) {
                       calls.push_back(accessibleCall(match, "GetRole"));
                   }
                   owner->ask(root.busName, calls,
                              [owner, root, roles, depth, refs, done](std::vector<Reply> replies) {
                                  std::vector<Found> matches;
                                  for (std::size_t i = 0; i < refs.size(); ++i) {
                                      if (replies[i].timedOut) {
                                          done(replies[i].error, {});
                                          return;
                                      }
                                      if (auto role = atspiWire::unsignedValue(replies[i].value)) {
                                          matches.push_back({refs[i], static_cast<int>(*role)});
                                      }
                                  }
                                  keepReachable(*owner, root, roles, depth, std::move(matches),
                                                done);
                              });
               });
}

void AtspiTreeSearch::keepReachable(AtspiApplications& applications, const ObjectRef& root,
                                    const std::vector<int>& roles, int depth,
                                    std::vector<Found> matches, Done done) {
    // Each match climbs one parent a round, all matches at once, until it
    // reaches the root (kept), or an element the walk would not pass, the
    // depth limit or the top of the tree (dropped).
    struct Climb {
        std::vector<Found> matches;
        std::vector<ObjectRef> at;  // where each match's climb is
        std::vector<int> outcome;   // 0 climbing, 1 kept, -1 dropped
        int level = 1;
    };
    auto climb = std::make_shared<Climb>();
    climb->at.reserve(matches.size());
    for (const Found& match : matches) {
        climb->at.push_back(match.ref);
    }
    climb->outcome.assign(matches.size(), 0);
    climb->matches = std::move(matches);
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    auto step = std::make_shared<std::function<void()>>();
    auto finish = [climb, done, step](AXError error) {
        std::vector<Found> kept;
        for (std::size_t i = 0; i < climb->matches.size(); ++i) {
            if (climb->outcome[i] == 1) {
                kept.push_back(climb->matches[i]);
            }
        }
        done(error, error == AXError::success ? kept : std::vector<Found>{});
        *step = nullptr;  // ends the cycle of the step holding itself
    };
    *step = [owner, root, roles, depth, climb, finish, step] {
        std::vector<std::size_t> climbing;
        std::vector<atspiWire::Call> calls;
        for (std::size_t i = 0; i < climb->matches.size(); ++i) {
            if (climb->outcome[i] == 0) {
                climbing.push_back(i);
                calls.push_back(propertyCall(climb->at[i], "Parent"));
            }
        }
        if (climbing.empty()) {
            finish(AXError::success);
            return;
        }
        owner->ask(
            root.busName, calls,
            [owner, root, roles, depth, climb, finish, step, climbing](std::vector<Reply> replies) {
                std::vector<std::size_t> asking;
                std::vector<atspiWire::Call> roleCalls;
                for (std::size_t k = 0; k < climbing.size(); ++k) {
                    const std::size_t i = climbing[k];
                    if (replies[k].timedOut) {
                        finish(replies[k].error);
                        return;
                    }
                    std::optional<ObjectRef> parent = atspiWire::objectRef(replies[k].value);
                    if (!parent || parent->isNull() || climb->level > depth) {
                        climb->outcome[i] = -1;
                    } else if (*parent == root) {
                        climb->outcome[i] = 1;
                    } else {
                        climb->at[i] = *parent;
                        asking.push_back(i);
                        roleCalls.push_back(accessibleCall(*parent, "GetRole"));
                    }
                }
                owner->ask(root.busName, roleCalls,
                           [roles, climb, finish, step, asking](std::vector<Reply> replies) {
                               for (std::size_t k = 0; k < asking.size(); ++k) {
                                   if (replies[k].timedOut) {
                                       finish(replies[k].error);
                                       return;
                                   }
                                   std::optional<std::uint32_t> role =
                                       atspiWire::unsignedValue(replies[k].value);
                                   if (!role || isWanted(roles, static_cast<int>(*role)) ||
                                       AtspiRoles::isContent(static_cast<int>(*role)) ||
                                       AtspiRoles::isLeaf(static_cast<int>(*role))) {
                                       climb->outcome[asking[k]] = -1;
                                   }
                               }
                               climb->level += 1;
                               auto next = *step;
                               next();
                           });
            });
    };
    auto start = *step;
    start();
}

void AtspiTreeSearch::walk(AtspiApplications& applications, const ObjectRef& root,
                           const std::vector<int>& roles, int depth, std::size_t limit, Done done,
                           bool searchRefused) {
    struct Walk {
        std::vector<ObjectRef> level;
        int depth = 0;
        std::size_t visited = 0;
        std::vector<Found> found;
    };
    auto state = std::make_shared<Walk>();
    state->level = {root};
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    auto step = std::make_shared<std::function<void()>>();
    auto finish = [state, done, step](AXError error) {
        done(error, error == AXError::success ? state->found : std::vector<Found>{});
        *step = nullptr;  // ends the cycle of the step holding itself
    };
    *step = [owner, root, roles, depth, limit, searchRefused, state, finish, step] {
        if (state->level.empty() || state->depth >= depth) {
            finish(AXError::success);
            return;
        }
        std::vector<atspiWire::Call> calls;
        for (const ObjectRef& node : state->level) {
            calls.push_back(accessibleCall(node, "GetChildren"));
        }
        const bool atRoot = state->depth == 0;
        owner->ask(
            root.busName, calls,
            [owner, root, roles, limit, searchRefused, atRoot, state, finish,
             step](std::vector<Reply> replies) {
                // Some toolkits refuse a search as if the element were
                // unknown; only once the element itself answered is the
                // refusal taken as the application having no search.
                if (searchRefused && atRoot && replies[0].succeeded()) {
                    owner->learnSearchesNoTree(root.busName);
                }
                std::vector<ObjectRef> children;
                std::vector<std::size_t> parents;  // of each child, in `replies`
                for (std::size_t k = 0; k < replies.size(); ++k) {
                    const Reply& reply = replies[k];
                    if (reply.timedOut) {
                        finish(reply.error);
                        return;
                    }
                    // An element that went away meanwhile has nothing to search.
                    for (const ObjectRef& child : atspiWire::objectRefs(reply.value)) {
                        if (state->visited++ < limit && !child.isNull()) {
                            children.push_back(child);
                            parents.push_back(k);
                        }
                    }
                }
                std::vector<atspiWire::Call> roleCalls;
                for (const ObjectRef& child : children) {
                    roleCalls.push_back(accessibleCall(child, "GetRole"));
                }
                owner->ask(
                    root.busName, roleCalls,
                    [roles, state, finish, step, children, parents](std::vector<Reply> replies) {
                        std::vector<int> childRoles(replies.size(), -1);
                        // Parents with a tab list among their children.
                        std::vector<bool> holdsTabList(parents.empty() ? 0 : parents.back() + 1);
                        for (std::size_t i = 0; i < replies.size(); ++i) {
                            if (replies[i].timedOut) {
                                finish(replies[i].error);
                                return;
                            }
                            if (std::optional<std::uint32_t> role =
                                    atspiWire::unsignedValue(replies[i].value)) {
                                childRoles[i] = static_cast<int>(*role);
                                if (childRoles[i] == ATSPI_ROLE_PAGE_TAB_LIST) {
                                    holdsTabList[parents[i]] = true;
                                }
                            }
                        }
                        std::vector<ObjectRef> next;
                        for (std::size_t i = 0; i < replies.size(); ++i) {
                            const int value = childRoles[i];
                            if (value < 0) {
                                continue;
                            }
                            if (isWanted(roles, value)) {
                                state->found.push_back({children[i], value});
                            } else if (!AtspiRoles::isContent(value) &&
                                       !AtspiRoles::isLeaf(value) &&
                                       !(holdsTabList[parents[i]] &&
                                         AtspiRoles::holdsTabPages(value))) {
                                next.push_back(children[i]);
                            }
                        }
                        state->level = std::move(next);
                        state->depth += 1;
                        auto again = *step;
                        again();
                    });
            });
    };
    auto start = *step;
    start();
}

}  // namespace vorsett
