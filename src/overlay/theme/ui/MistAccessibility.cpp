#include "overlay/theme/ui/MistAccessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <mutex>

namespace vorsett {

namespace {

constexpr const char* kindProperty = "vorsettMistAccessibleKind";

bool isHidden(const QWidget* widget) {
    return mistAccessibleKind(widget) == MistAccessibleKind::hidden;
}

// The child widgets a group shows: in child order, leaving out windows of
// their own and hidden views.
QList<QWidget*> shownChildren(const QWidget* widget) {
    QList<QWidget*> result;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() && !isHidden(child)) {
            result.append(child);
        }
    }
    return result;
}

QString ownText(const QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) {
        return widget->accessibleName();
    }
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (!isHidden(label)) {
            return label->text();
        }
    }
    return QString();
}

class MistAccessibleInterface : public QAccessibleWidget {
  public:
    MistAccessibleInterface(QWidget* widget, MistAccessibleKind kind)
        : QAccessibleWidget(widget, mistAccessibleRole(kind)), kind_(kind) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (kind_ == MistAccessibleKind::hidden) {
            state.invisible = true;
            state.focusable = false;
        }
        if (kind_ == MistAccessibleKind::staticText || kind_ == MistAccessibleKind::heading) {
            state.readOnly = true;
        }
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind_) {
            case MistAccessibleKind::hidden:
                return QString();
            case MistAccessibleKind::staticText:
            case MistAccessibleKind::heading:
                if (kind == QAccessible::Name || kind == QAccessible::Value) {
                    return ownText(widget());
                }
                return QAccessibleWidget::text(kind);
            case MistAccessibleKind::group:
                return QAccessibleWidget::text(kind);
        }
        return QString();
    }

    int childCount() const override {
        return kind_ == MistAccessibleKind::group ? static_cast<int>(shownChildren(widget()).size())
                                                  : 0;
    }

    QAccessibleInterface* child(int index) const override {
        if (kind_ != MistAccessibleKind::group) {
            return nullptr;
        }
        const QList<QWidget*> children = shownChildren(widget());
        if (index < 0 || index >= children.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (kind_ != MistAccessibleKind::group || child == nullptr) {
            return -1;
        }
        return static_cast<int>(
            shownChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    MistAccessibleKind kind_;
};

QAccessibleInterface* mistAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    std::optional<MistAccessibleKind> kind = mistAccessibleKind(widget);
    if (!kind) {
        return nullptr;
    }
    return new MistAccessibleInterface(widget, *kind);
}

}  // namespace

QAccessible::Role mistAccessibleRole(MistAccessibleKind kind) {
    switch (kind) {
        case MistAccessibleKind::hidden:
            return QAccessible::NoRole;
        case MistAccessibleKind::staticText:
            return QAccessible::StaticText;
        case MistAccessibleKind::heading:
            return QAccessible::Heading;
        case MistAccessibleKind::group:
            return QAccessible::Grouping;
    }
    return QAccessible::NoRole;
}

void setMistAccessibleKind(QWidget* widget, MistAccessibleKind kind) {
    static std::once_flag installed;
    // Installed factories are asked before Qt's own, for every object; it
    // answers only for widgets that were given a kind.
    std::call_once(installed, [] { QAccessible::installFactory(&mistAccessibleFactory); });
    widget->setProperty(kindProperty, static_cast<int>(kind));
    // Qt may have made the widget's interface already (a label makes one when
    // its constructor sets a text and an assistive technology listens). Drop
    // one that is not ours so the next query comes to the factory.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && dynamic_cast<MistAccessibleInterface*>(existing) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

std::optional<MistAccessibleKind> mistAccessibleKind(const QWidget* widget) {
    const QVariant value = widget->property(kindProperty);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return static_cast<MistAccessibleKind>(value.toInt());
}

}  // namespace vorsett
