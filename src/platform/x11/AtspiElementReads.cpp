#include "platform/x11/AtspiElementReads.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "platform/x11/AtspiRoles.h"
#include "platform/x11/AtspiToolkits.h"

namespace vorsett {

namespace {

using atspiWire::accessibleCall;
using atspiWire::hasState;
using atspiWire::ObjectRef;
using atspiWire::propertyCall;
using atspiWire::Reply;
using atspiWire::rootPath;
using atspiWire::Variant;
using Call = AtspiBus::Call;

// A tree deeper than this is not walked to its top.
constexpr int depthLimit = 64;

AXElement elementOf(const AtspiNode& relative, const ObjectRef& ref) {
    return AXElement(std::make_shared<AtspiNode>(ref, relative.pid(), relative.frame()));
}

bool isSelected(const AtspiFacts& facts) {
    // Toolkits that do not report tabs as selectable mark the shown tab as
    // the focused one instead.
    return hasState(facts.states, ATSPI_STATE_SELECTED) ||
           (facts.role == ATSPI_ROLE_PAGE_TAB && !hasState(facts.states, ATSPI_STATE_SELECTABLE) &&
            hasState(facts.states, ATSPI_STATE_FOCUSED));
}

// The index of the action `name` ("AXPress": the one that presses).
std::optional<int> actionIndex(const std::vector<std::string>& names, const std::string& name) {
    if (name == "AXPress") {
        return AtspiRoles::pressActionIndex(names);
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == name) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

// A call that cannot be answered because the application does not answer.
bool refuseStalled(AtspiApplications& applications, const AtspiNode& node) {
    return applications.isStalled(node.ref().busName);
}

}  // namespace

bool AtspiElementReads::isFact(const std::string& attribute) {
    return attribute == "AXRole" || attribute == "AXSubrole" || attribute == "AXTitle" ||
           attribute == "AXDescription" || attribute == "AXIdentifier" || attribute == "AXValue" ||
           attribute == "AXSelected" || attribute == "AXEnabled" || attribute == "AXFocused";
}

std::optional<AXAttributeResult> AtspiElementReads::fromFacts(const AtspiFacts& facts,
                                                              const std::string& attribute) {
    const AXAttributeResult none{AXError::noValue, std::nullopt};
    if (attribute == "AXRole" || attribute == "AXSubrole") {
        AtspiRoles::Mapped mapped = AtspiRoles::map(facts.role);
        if (attribute == "AXRole") {
            return answer(mapped.role);
        }
        return mapped.subrole ? answer(*mapped.subrole) : none;
    }
    if (attribute == "AXTitle") {
        // A tab's title is what its tab strip shows.
        if (facts.role == ATSPI_ROLE_PAGE_TAB && facts.annotatedTabNames) {
            return answer(AtspiToolkits::tabTitle(facts.name));
        }
        return answer(facts.name);
    }
    if (attribute == "AXDescription") {
        // Groups, images and documents carry their label as their name.
        const bool labelled =
            AtspiRoles::sourceOf(attribute, facts.role) == AtspiRoles::Source::descriptionOrName;
        return answer(labelled && facts.description.empty() ? facts.name : facts.description);
    }
    if (attribute == "AXIdentifier") {
        return facts.identifier.empty() ? none : answer(facts.identifier);
    }
    if (attribute == "AXSelected") {
        return answer(AXValue::boolean(isSelected(facts)));
    }
    if (attribute == "AXEnabled") {
        return answer(AXValue::boolean(hasState(facts.states, ATSPI_STATE_ENABLED)));
    }
    if (attribute == "AXFocused") {
        return answer(AXValue::boolean(hasState(facts.states, ATSPI_STATE_FOCUSED)));
    }
    if (attribute == "AXValue") {
        // A static text's value is its text: its name, or what it shows
        // when it has no name (read live).
        if (AtspiRoles::sourceOf(attribute, facts.role) == AtspiRoles::Source::nameOrText) {
            return facts.name.empty() ? std::nullopt : std::optional(answer(facts.name));
        }
        // A tab's value is whether it is the one shown; a check box's and a
        // toggle's whether they are on. A slider's number is read live.
        if (facts.role == ATSPI_ROLE_PAGE_TAB) {
            return answer(AXValue::boolean(isSelected(facts)));
        }
        if (facts.role == ATSPI_ROLE_CHECK_BOX || facts.role == ATSPI_ROLE_TOGGLE_BUTTON ||
            facts.role == ATSPI_ROLE_RADIO_BUTTON) {
            return answer(AXValue::boolean(hasState(facts.states, ATSPI_STATE_CHECKED)));
        }
    }
    return std::nullopt;
}

void AtspiElementReads::read(AtspiApplications& applications, const AtspiNode& node,
                             const std::string& attribute, Point origin,
                             std::function<bool(AXAttributeResult)> done) {
    const ObjectRef ref = node.ref();
    const std::string& bus = ref.busName;
    // Children and facts may be kept from an earlier read, even of an
    // application that stalled since; those reads refuse it themselves.
    if (attribute != "AXChildren" && !isFact(attribute) && refuseStalled(applications, node)) {
        done(refusal(AXError::cannotComplete));
        return;
    }
    if (isFact(attribute)) {
        std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
        applications.facts(ref, [owner, ref, attribute, done](AtspiApplications::Facts read) {
            if (read.error != AXError::success) {
                return done(refusal(read.error));
            }
            const AtspiFacts& facts = *read.facts;
            if (std::optional<AXAttributeResult> known = fromFacts(facts, attribute)) {
                return done(*known);
            }
            if (AtspiRoles::sourceOf(attribute, facts.role) == AtspiRoles::Source::nameOrText) {
                owner->ask(
                    ref.busName,
                    {{ref.busName, ref.path, "org.a11y.atspi.Text", "GetText",
                      Variant(g_variant_new("(ii)", 0, -1))}},
                    [done](std::vector<Reply> replies) {
                        if (replies[0].error == AXError::attributeUnsupported) {
                            done(answer(std::string()));
                        } else if (!replies[0].succeeded()) {
                            done(refusal(replies[0].error));
                        } else {
                            done(answer(
                                atspiWire::stringValue(replies[0].value).value_or(std::string())));
                        }
                    });
                return true;
            }
            // A number: a slider's or a bar's value.
            owner->ask(
                ref.busName,
                {{ref.busName, ref.path, "org.freedesktop.DBus.Properties", "Get",
                  Variant(g_variant_new("(ss)", "org.a11y.atspi.Value", "CurrentValue"))}},
                [done](std::vector<Reply> replies) {
                    GVariant* boxed = nullptr;
                    if (replies[0].timedOut) {
                        done(refusal(replies[0].error));
                        return;
                    }
                    if (replies[0].value) {
                        g_variant_get(replies[0].value.get(), "(v)", &boxed);
                    }
                    if (boxed != nullptr && g_variant_is_of_type(boxed, G_VARIANT_TYPE_DOUBLE)) {
                        const double current = g_variant_get_double(boxed);
                        g_variant_unref(boxed);
                        done(answer(AXValue::real(current)));
                        return;
                    }
                    if (boxed != nullptr) {
                        g_variant_unref(boxed);
                    }
                    done(refusal(AXError::noValue));
                });
            return true;
        });
        return;
    }
    if (attribute == "AXURL") {
        readAddress(applications, ref, std::move(done));
        return;
    }
    auto copy = std::make_shared<AtspiNode>(node.ref(), node.pid(), node.frame());
    if (attribute == "AXChildren") {
        // Whoever reads an element's children reads what they are next: each
        // child comes knowing its facts, read with it.
        applications.children(ref, [copy, done](AtspiApplications::Children read) {
            if (read.error != AXError::success) {
                return done(refusal(read.error));
            }
            AXArray children;
            for (auto& [child, facts] : read.children) {
                std::shared_ptr<AtspiNode::Known> known;
                if (facts) {
                    known = std::make_shared<AtspiNode::Known>();
                    known->generation = read.generation;
                    known->readAt = read.readAt;
                    known->facts = std::move(*facts);
                }
                children.emplace_back(AXElement(std::make_shared<AtspiNode>(
                    child, copy->pid(), copy->frame(), std::move(known))));
            }
            return done(answer(std::move(children)));
        });
        return;
    }
    if (attribute == "AXParent") {
        applications.ask(
            bus, {propertyCall(ref, "Parent")}, [copy, done](std::vector<Reply> replies) {
                if (!replies[0].succeeded()) {
                    done(refusal(replies[0].error));
                    return;
                }
                std::optional<ObjectRef> parent = atspiWire::objectRef(replies[0].value);
                if (!parent) {
                    done(refusal(AXError::cannotComplete));
                    return;
                }
                if (parent->isNull()) {
                    done(refusal(AXError::noValue));
                    return;
                }
                done(answer(elementOf(*copy, *parent)));
            });
        return;
    }
    if (attribute == "AXPosition" || attribute == "AXSize") {
        applications.ask(
            bus,
            {{ref.busName, ref.path, "org.a11y.atspi.Component", "GetExtents",
              Variant(g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)))}},
            [attribute, origin, done](std::vector<Reply> replies) {
                if (replies[0].error == AXError::attributeUnsupported) {
                    done(refusal(AXError::noValue));
                    return;
                }
                if (!replies[0].succeeded()) {
                    done(refusal(replies[0].error));
                    return;
                }
                std::optional<Rect> extents = atspiWire::extents(replies[0].value);
                if (!extents) {
                    done(refusal(AXError::noValue));
                } else if (attribute == "AXSize") {
                    done(answer(extents->size));
                } else {
                    done(answer(Point{extents->origin.x - origin.x, extents->origin.y - origin.y}));
                }
            });
        return;
    }
    done(refusal(AXError::attributeUnsupported));
}

void AtspiElementReads::readAddress(AtspiApplications& applications, const ObjectRef& ref,
                                    std::function<void(AXAttributeResult)> done) {
    // A web document's address is among its attributes, under one of the
    // keys browser engines use.
    std::vector<Call> calls{accessibleCall(ref, "GetRole")};
    for (std::string_view key : AtspiRoles::documentAddressKeys) {
        calls.push_back({ref.busName, ref.path, "org.a11y.atspi.Document", "GetAttributeValue",
                         Variant(g_variant_new("(s)", std::string(key).c_str()))});
    }
    applications.ask(ref.busName, calls, [done](std::vector<Reply> replies) {
        std::optional<std::uint32_t> role = atspiWire::unsignedValue(replies[0].value);
        if (!role) {
            done(refusal(replies[0].succeeded() ? AXError::cannotComplete : replies[0].error));
            return;
        }
        if (AtspiRoles::sourceOf("AXURL", static_cast<int>(*role)) !=
            AtspiRoles::Source::documentAddress) {
            done(refusal(AXError::attributeUnsupported));
            return;
        }
        for (std::size_t i = 1; i < replies.size(); ++i) {
            if (replies[i].timedOut) {
                done(refusal(replies[i].error));
                return;
            }
            std::optional<std::string> address = atspiWire::stringValue(replies[i].value);
            if (address && !address->empty()) {
                done(answer(AXValue(AXURL{*address})));
                return;
            }
        }
        done(refusal(AXError::noValue));
    });
}

void AtspiElementReads::actionNames(AtspiApplications& applications, const AtspiNode& node,
                                    std::function<bool(AXActionNamesResult)> done) {
    // What was read of the element's actions may be kept from an earlier
    // read; the read refuses a stalled application itself.
    applications.actions(node.ref(), [done](AtspiApplications::Actions read) {
        if (read.error != AXError::success) {
            return done({read.error, std::nullopt});
        }
        std::vector<std::string> names;
        auto add = [&](const std::string& name) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        };
        // A tab can always be pressed: through its own action or by
        // selecting it in its tab bar.
        if (read.role == ATSPI_ROLE_PAGE_TAB) {
            add("AXPress");
        }
        for (const std::string& name : read.names) {
            if (!name.empty()) {
                add(AtspiRoles::isPressAction(name) ? "AXPress" : name);
            }
        }
        return done({AXError::success, names});
    });
}

void AtspiElementReads::perform(AtspiApplications& applications, const AtspiNode& node,
                                const std::string& action, std::function<void(AXError)> done) {
    if (refuseStalled(applications, node)) {
        done(AXError::cannotComplete);
        return;
    }
    const ObjectRef ref = node.ref();
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    applications.actions(ref, [owner, ref, action, done](AtspiApplications::Actions read) {
        if (read.error != AXError::success) {
            done(read.error);
            return true;
        }
        const std::optional<int> index = actionIndex(read.names, action);
        if (read.role == ATSPI_ROLE_PAGE_TAB && action == "AXPress") {
            pressTab(*owner, ref, read.parent, index, done);
            return true;
        }
        if (!index) {
            done(AXError::actionUnsupported);
            return true;
        }
        owner->ask(ref.busName,
                   {{ref.busName, ref.path, "org.a11y.atspi.Action", "DoAction",
                     Variant(g_variant_new("(i)", *index))}},
                   [done](std::vector<Reply> replies) {
                       if (!replies[0].succeeded()) {
                           done(replies[0].error);
                       } else {
                           done(atspiWire::booleanValue(replies[0].value).value_or(false)
                                    ? AXError::success
                                    : AXError::cannotComplete);
                       }
                   });
        return true;
    });
}

void AtspiElementReads::pressTab(AtspiApplications& applications, const ObjectRef& tab,
                                 std::optional<ObjectRef> bar, std::optional<int> actionIndex,
                                 std::function<void(AXError)> done) {
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    // Last, the tab bar is asked to select the tab: the route of toolkits
    // whose tabs have no action, and of those whose action did not show the
    // tab. A tab whose own action was taken counts as pressed even when its
    // bar refuses, as a toolkit may show it a moment later; whether it did is
    // for whoever confirms the switch to find.
    auto selectInBar = [owner, tab, bar, done](bool acted) {
        auto refused = [acted, done](AXError error) { done(acted ? AXError::success : error); };
        if (!bar || bar->isNull()) {
            refused(AXError::cannotComplete);
            return;
        }
        owner->ask(
            tab.busName, {accessibleCall(tab, "GetIndexInParent")},
            [owner, bar = *bar, refused, done](std::vector<Reply> replies) {
                std::optional<std::int32_t> position = atspiWire::integerValue(replies[0].value);
                if (!position) {
                    refused(replies[0].succeeded() ? AXError::cannotComplete : replies[0].error);
                    return;
                }
                owner->ask(
                    bar.busName,
                    {{bar.busName, bar.path, "org.a11y.atspi.Selection", "SelectChild",
                      Variant(g_variant_new("(i)", *position))}},
                    [refused, done](std::vector<Reply> replies) {
                        if (replies[0].error == AXError::attributeUnsupported) {
                            refused(AXError::actionUnsupported);
                        } else if (!replies[0].succeeded()) {
                            refused(replies[0].error);
                        } else if (atspiWire::booleanValue(replies[0].value).value_or(false)) {
                            done(AXError::success);
                        } else {
                            refused(AXError::cannotComplete);
                        }
                    });
            });
    };
    if (!actionIndex) {
        selectInBar(false);
        return;
    }
    // The tab's own action first, as its toolkit offers it; what tells
    // whether it showed the tab is the tab's state afterwards, since
    // toolkits answer an action they took whatever it did.
    owner->ask(tab.busName,
               {{tab.busName, tab.path, "org.a11y.atspi.Action", "DoAction",
                 Variant(g_variant_new("(i)", *actionIndex))},
                accessibleCall(tab, "GetState")},
               [selectInBar, done](std::vector<Reply> replies) {
                   if (!replies[0].succeeded()) {
                       done(replies[0].error);
                       return;
                   }
                   const bool acted = atspiWire::booleanValue(replies[0].value).value_or(false);
                   std::optional<std::uint64_t> states = atspiWire::states(replies[1].value);
                   if (acted && states &&
                       isSelected(AtspiFacts{ATSPI_ROLE_PAGE_TAB, {}, {}, {}, *states})) {
                       done(AXError::success);
                       return;
                   }
                   selectInBar(acted);
               });
}

void AtspiElementReads::focus(AtspiApplications& applications, const AtspiNode& node,
                              std::function<void(AXError)> done) {
    if (refuseStalled(applications, node)) {
        done(AXError::cannotComplete);
        return;
    }
    const ObjectRef ref = node.ref();
    applications.ask(ref.busName,
                     {{ref.busName, ref.path, "org.a11y.atspi.Component", "GrabFocus", {}}},
                     [done](std::vector<Reply> replies) {
                         if (!replies[0].succeeded()) {
                             done(replies[0].error);
                             return;
                         }
                         done(atspiWire::booleanValue(replies[0].value).value_or(false)
                                  ? AXError::success
                                  : AXError::cannotComplete);
                     });
}

void AtspiElementReads::topLevel(AtspiApplications& applications, const AtspiNode& node,
                                 std::function<void(AXError, std::optional<ObjectRef>)> done) {
    if (node.frame()) {
        done(AXError::success, node.frame());
        return;
    }
    if (refuseStalled(applications, node)) {
        done(AXError::cannotComplete, std::nullopt);
        return;
    }
    // Up one parent at a time: each step needs the answer of the one before.
    auto step = std::make_shared<std::function<void(ObjectRef, int)>>();
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    *step = [owner, step, done](ObjectRef current, int level) {
        if (level >= depthLimit) {
            done(AXError::success, std::nullopt);
            *step = nullptr;
            return;
        }
        owner->ask(current.busName, {propertyCall(current, "Parent")},
                   [step, current, level, done](std::vector<Reply> replies) {
                       std::optional<ObjectRef> parent = atspiWire::objectRef(replies[0].value);
                       if (!replies[0].succeeded() || !parent) {
                           done(replies[0].succeeded() ? AXError::cannotComplete : replies[0].error,
                                std::nullopt);
                           *step = nullptr;
                           return;
                       }
                       if (parent->isNull()) {
                           done(AXError::success, std::nullopt);
                           *step = nullptr;
                       } else if (parent->path == rootPath) {
                           done(AXError::success, current);
                           *step = nullptr;
                       } else {
                           auto next = *step;
                           next(*parent, level + 1);
                       }
                   });
    };
    auto start = *step;
    start(node.ref(), 0);
}

}  // namespace vorsett
