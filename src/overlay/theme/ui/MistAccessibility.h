#pragma once

#include <QAccessible>
#include <optional>

class QWidget;

namespace vorsett {

// How a view of the control kit presents itself to assistive technologies
// where Qt's own accessibility for the widget class would say the wrong
// thing. Buttons and the switch need nothing here: Qt presents a button as a
// push button named by its accessible name, and a checkable one as a check
// box with its checked state.
enum class MistAccessibleKind {
    // Decoration: not part of the accessibility tree. Kit containers leave
    // such views out of their children; the view itself has no role, no
    // name and no children, and is marked invisible.
    hidden,
    // Read-only text named by its own text: a label's text, or for a
    // container the text of its first label that is not hidden. It has no
    // children, so its parts are not read twice.
    staticText,
    // As `staticText`, but a heading, so readers can jump between headings.
    heading,
    // A container whose children are its child widgets less hidden ones.
    group,
};

// Gives `widget` a kind. Set it before the widget is first asked for its
// accessibility (normally in the constructor): Qt keeps the interface it made
// first for the widget's lifetime.
void setMistAccessibleKind(QWidget* widget, MistAccessibleKind kind);

// The kind given to `widget`, if any.
std::optional<MistAccessibleKind> mistAccessibleKind(const QWidget* widget);

// The role a kind has.
QAccessible::Role mistAccessibleRole(MistAccessibleKind kind);

}  // namespace vorsett
