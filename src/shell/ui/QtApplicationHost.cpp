#include "shell/ui/QtApplicationHost.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/Confinement.h"
#include "platform/Font.h"
#include "platform/Installed.h"
#include "platform/KeyEvent.h"
#include "platform/Strings.h"
#include "platform/SymbolImageSource.h"
#include "platform/qt/QtConversions.h"
#include "windows/ui/KeyboardFocus.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// The main menu's key equivalents as a Linux desktop writes them: the
// Command key of the stored descriptions is Ctrl here (Ctrl+Q, Ctrl+,).
QKeySequence applicationKeySequence(const MenuItemDescription& item) {
    const QString key = QString::fromStdString(item.keyEquivalent);
    if (key.size() != 1) {
        return QKeySequence();
    }
    Qt::KeyboardModifiers modifiers;
    if (item.keyEquivalentModifiers & ModifierFlags::command) {
        modifiers |= Qt::ControlModifier;
    }
    const bool upper = key.at(0).isUpper();
    if ((item.keyEquivalentModifiers & ModifierFlags::shift) || upper) {
        modifiers |= Qt::ShiftModifier;
    }
    const auto code = static_cast<Qt::Key>(key.at(0).toUpper().unicode());
    return QKeySequence(QKeyCombination(modifiers, code));
}

// Runs the action after the event that chose it has been handled, so that
// a menu or shortcut is closed before a window or a modal panel opens.
void runLater(const std::function<void()>& action) {
    if (action) {
        QTimer::singleShot(0, qApp, action);
    }
}

// Opens `menu` at the pointer once the click that chose it is over and the
// toolkit knows where the keyboard focus is:
// - The tray tells of a click as the button goes down; a menu opened then,
//   while the button's release was still on its way to the icon, was seen to
//   close again at once.
// - A window of the program that had the focus and was just hidden (Ctrl+H,
//   then a click on the icon) leaves the toolkit to learn a moment later where
//   the focus went; when it went to no window of the program, the toolkit
//   closes every menu then, a menu opened meanwhile too.
// Activation without the button down (a tray that speaks D-Bus) waits for no
// release.
class MenuAfterClick final : public QObject {
  public:
    static void open(QMenu& menu) {
        auto* waiting = static_cast<MenuAfterClick*>(
            menu.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
        // One click opens the menu once, however often it is told.
        if (waiting != nullptr && waiting->awaitsRelease_) {
            return;
        }
        // A new click while the focus is awaited starts again: the hidden
        // window may be back by now.
        delete waiting;
        new MenuAfterClick(menu);
    }

    ~MenuAfterClick() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (awaitsRelease_ && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            qApp->removeEventFilter(this);
            awaitsRelease_ = false;
            // Opened after the release has reached every receiver.
            QTimer::singleShot(0, this, [this] { openOnceTheFocusIsKnown(); });
        }
        return false;
    }

  private:
    explicit MenuAfterClick(QMenu& menu) : QObject(&menu), menu_(&menu) {
        setObjectName(name());
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            awaitsRelease_ = true;
            qApp->installEventFilter(this);
        } else {
            openOnceTheFocusIsKnown();
        }
    }

    void openOnceTheFocusIsKnown() {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus != nullptr && !focus->isVisible()) {
            // The toolkit tells of the change once it has closed its menus
            // for it.
            focusChange_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
                disconnect(focusChange_);
                QTimer::singleShot(0, this, [this] { openOnceTheFocusIsKnown(); });
            });
            return;
        }
        menu_->popup(QCursor::pos());
        deleteLater();
    }

    static QString name() { return QStringLiteral("vorsett-menu-after-click"); }

    QMenu* menu_;
    bool awaitsRelease_ = false;
    QMetaObject::Connection focusChange_;
};

// The program's ordinary windows (settings, welcome, insights, messages), as
// opposed to the overlay's panels and other tool windows, which handle their
// keys themselves, and to the window Qt hands the desktop's tray for the
// status icon, which the tray places and shows and no window manager sees.
bool isOrdinaryWindow(const QWidget& widget) {
    return widget.isWindow() &&
           (widget.windowType() == Qt::Window || widget.windowType() == Qt::Dialog) &&
           !widget.windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

}  // namespace

// The main menu's commands as keys of every ordinary window of the program.
// Qt fires a shortcut only while a widget that carries it is shown, so the
// commands are added to each ordinary window as it is shown, and work in
// whichever of them is active. Commands without an action of their own (the
// editing commands) are left to the focused field.
class QtApplicationHost::MainMenuShortcuts final : public QObject {
  public:
    explicit MainMenuShortcuts(const std::vector<MenuItemDescription>& items) {
        for (const MenuItemDescription& item : items) {
            if (item.isSeparator || !item.action) {
                continue;
            }
            const QKeySequence sequence = applicationKeySequence(item);
            if (sequence.isEmpty()) {
                continue;
            }
            auto* action = new QAction(QString::fromStdString(item.title), this);
            action->setShortcut(sequence);
            action->setShortcutContext(Qt::WindowShortcut);
            const std::function<void()> run = item.action;
            QObject::connect(action, &QAction::triggered, [run] { runLater(run); });
            actions_.push_back(action);
        }
        qApp->installEventFilter(this);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            adopt(*window);
        }
    }
    ~MainMenuShortcuts() override { qApp->removeEventFilter(this); }
    MainMenuShortcuts(const MainMenuShortcuts&) = delete;
    MainMenuShortcuts& operator=(const MainMenuShortcuts&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            adopt(*static_cast<QWidget*>(watched));
        }
        return false;
    }

  private:
    void adopt(QWidget& window) {
        if (isOrdinaryWindow(window)) {
            window.addActions(actions_);
        }
    }

    QList<QAction*> actions_;
};

QtApplicationHost::QtApplicationHost(PanelTextColor panelTextColor)
    : panelTextColor_(std::move(panelTextColor)) {
    // Every window of the program and its message boxes show the program's
    // icon in the taskbar and the window list, not the toolkit's.
    QApplication::setWindowIcon(programIcon());
}

QtApplicationHost::~QtApplicationHost() {
    removeStatusItem();
    delete about_.data();
}

void QtApplicationHost::installMainMenu(std::vector<MenuItemDescription> items) {
    VORSETT_ASSERT_MAIN_QUEUE();
    mainMenu_ = std::move(items);
    mainMenuShortcuts_.reset();
    mainMenuShortcuts_ = std::make_unique<MainMenuShortcuts>(mainMenu_);
}

void QtApplicationHost::showStatusItem(std::vector<MenuItemDescription> menu) {
    VORSETT_ASSERT_MAIN_QUEUE();
    removeStatusItem();
    trayItems_ = std::move(menu);
    trayMenu_ = std::make_unique<QMenu>();
    for (const MenuItemDescription& item : trayItems_) {
        if (item.isSeparator) {
            trayMenu_->addSeparator();
            continue;
        }
        QString title = QString::fromStdString(item.title);
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = trayMenu_->addAction(title);
        action->setEnabled(item.isEnabled);
        if (QKeySequence sequence = applicationKeySequence(item); !sequence.isEmpty()) {
            action->setShortcut(sequence);
            action->setShortcutVisibleInContextMenu(true);
        }
        const std::function<void()> run = item.action;
        QObject::connect(action, &QAction::triggered, [run] { runLater(run); });
        if (item.isEnabledNow) {
            QObject::connect(
                trayMenu_.get(), &QMenu::aboutToShow,
                [action, isEnabledNow = item.isEnabledNow] { action->setEnabled(isEnabledNow()); });
        }
    }
    const QString label =
        QString::fromStdString(localizedString("status_item_accessibility_label"));
    const std::optional<Color> panelText = panelTextColor_ ? panelTextColor_() : std::nullopt;
    trayIcon_ =
        std::make_unique<QSystemTrayIcon>(statusItemIcon(panelText.value_or(neutralSymbolColor)));
    trayIcon_->setToolTip(label);
    trayIcon_->setContextMenu(trayMenu_.get());
    // A left click opens the same menu, as a status item's click does.
    QObject::connect(trayIcon_.get(), &QSystemTrayIcon::activated,
                     [menu = trayMenu_.get()](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             MenuAfterClick::open(*menu);
                         }
                     });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        log_.log("The desktop shows no status items; the status menu is not visible");
    }
    trayIcon_->show();
    // A panel that does not say its colours is looked at once the icon sits
    // in it.
    if (!panelText) {
        matchStatusItemToPanel(0);
    }
}

Color QtApplicationHost::symbolColorOn(const Color& background) {
    // Relative luminance of the sRGB colour.
    auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(background.red) + 0.7152 * linear(background.green) +
                             0.0722 * linear(background.blue);
    // The grey between black and white against which both show equally.
    return luminance > 0.18 ? Color::rgb8(0x2e, 0x34, 0x36) : Color::rgb8(0xee, 0xee, 0xec);
}

void QtApplicationHost::matchStatusItemToPanel(int attempt) {
    // The icon's place is known only once the panel has taken it in, which
    // may take a while on a busy desktop or one whose panel starts later.
    static constexpr int delays[] = {300, 1000, 3000, 10000};
    if (attempt >= static_cast<int>(std::size(delays))) {
        return;
    }
    QTimer::singleShot(delays[attempt], statusItemContext_.get(), [this, attempt] {
        if (!trayIcon_) {
            return;
        }
        const QRect area = trayIcon_->geometry();
        QScreen* screen = area.isEmpty() ? nullptr : QGuiApplication::screenAt(area.center());
        if (screen == nullptr) {
            matchStatusItemToPanel(attempt + 1);
            return;
        }
        // The panel shows at the corners of the icon's square, which the
        // symbol leaves free.
        const QRect origin = screen->geometry();
        const QImage shot = screen
                                ->grabWindow(0, area.x() - origin.x(), area.y() - origin.y(),
                                             area.width(), area.height())
                                .toImage();
        if (shot.isNull() || shot.width() < 2 || shot.height() < 2) {
            matchStatusItemToPanel(attempt + 1);
            return;
        }
        double red = 0;
        double green = 0;
        double blue = 0;
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
              QPoint(shot.width() - 1, shot.height() - 1)}) {
            const QColor pixel = shot.pixelColor(corner);
            red += pixel.redF() / 4;
            green += pixel.greenF() / 4;
            blue += pixel.blueF() / 4;
        }
        trayIcon_->setIcon(statusItemIcon(symbolColorOn(Color{red, green, blue, 1})));
    });
}

QIcon QtApplicationHost::statusItemIcon(const Color& color) const {
    // A template image: the symbol in the colour the panel draws its text
    // in, so it shows on a dark panel as on a light one.
    if (!Installed<SymbolImageSource>::isInstalled()) {
        return QIcon(QString::fromStdString(
            (resourcesDirectory() / "symbols" / "rectangle.stack.svg").string()));
    }
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        std::shared_ptr<const Image> image = Installed<SymbolImageSource>::get().symbolImage(
            "rectangle.stack", color, static_cast<double>(size), FontWeight::regular);
        if (image) {
            icon.addPixmap(QPixmap::fromImage(toQImage(*image)));
        }
    }
    return icon;
}

void QtApplicationHost::removeStatusItem() {
    statusItemContext_ = std::make_unique<QObject>();
    if (trayIcon_) {
        trayIcon_->hide();
        trayIcon_.reset();
    }
    trayMenu_.reset();
    trayItems_.clear();
}

void QtApplicationHost::activate() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->windowFlags().testFlag(Qt::Tool)) {
            window->raise();
            window->activateWindow();
        }
    }
}

void QtApplicationHost::closeFrontWindow() {
    QWidget* window = QApplication::activeWindow();
    if (window != nullptr && isOrdinaryWindow(*window)) {
        window->close();
    }
}

void QtApplicationHost::hideWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isOrdinaryWindow(*window)) {
            window->hide();
        }
    }
}

void QtApplicationHost::showAbout(const AboutPanelContent& content) {
    // One about window, shown beside the others rather than run modally: a
    // modal loop would hold whoever asked for it (the overlay's menu, a
    // shortcut) and block every other window of the program meanwhile.
    // A box closed a moment ago is hidden but not yet deleted: a new one
    // takes its place rather than raising what nobody sees.
    if (about_ && about_->isVisible()) {
        about_->raise();
        about_->activateWindow();
        return;
    }
    about_ = new QDialog();
    QDialog& about = *about_;
    about.setAttribute(Qt::WA_DeleteOnClose);
    const QString title = QString::fromStdString(localizedString("menu_about"));
    about.setWindowTitle(title);
    auto* column = new QVBoxLayout(&about);
    column->setContentsMargins(28, 24, 28, 16);
    column->setSpacing(6);
    const auto addLine = [column](QLabel* label) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    };
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto* image = new QLabel();
        image->setPixmap(icon.pixmap(64, 64));
        addLine(image);
    }
    auto* name = new QLabel(QString::fromStdString(content.name));
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    name->setFont(nameFont);
    addLine(name);
    auto* version = new QLabel(QString::fromStdString(content.version));
    version->setTextFormat(Qt::PlainText);
    addLine(version);
    if (!content.linkAddress.empty()) {
        auto* link =
            new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(QString::fromStdString(content.linkAddress).toHtmlEscaped(),
                                QString::fromStdString(content.linkText).toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        // Reached with the Tab key and opened with Return, not only clicked.
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        addLine(link);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &about, &QDialog::reject);
    column->addSpacing(10);
    column->addWidget(buttons);
    // The window manager draws the title in the frame of a window only as
    // wide as its contents, so the window is made wide enough for the title
    // besides the frame's buttons.
    const int titleRoom = about.fontMetrics().horizontalAdvance(title) + 160;
    about.setMinimumWidth(std::max(320, titleRoom));
    // The toolkit marks a focused Close no differently from the default
    // button it is anyway, and the link with a faint dotted box: the box is
    // ringed as the program's windows are.
    keepKeyboardFocusPlain(about);
    about.show();
    about.raise();
    about.activateWindow();
}

bool QtApplicationHost::openAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void QtApplicationHost::showMessage(const std::string& title, const std::string& message) {
    // Shown, not run modally: nothing waits for the acknowledgement, and a
    // modal loop would block the program's other windows meanwhile.
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(title),
                                QString::fromStdString(message));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    box->raise();
    box->activateWindow();
}

void QtApplicationHost::showWarning(const std::string& title, const std::string& message,
                                    const std::string& button) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title),
                    QString::fromStdString(message));
    box.setDefaultButton(box.addButton(QString::fromStdString(button), QMessageBox::AcceptRole));
    box.exec();
}

bool QtApplicationHost::askToConfirm(const std::string& title, const std::string& message,
                                     const std::string& confirm, const std::string& cancel) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title),
                    QString::fromStdString(message));
    QPushButton* first = box.addButton(QString::fromStdString(confirm), QMessageBox::AcceptRole);
    box.addButton(QString::fromStdString(cancel), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.exec();
    return box.clickedButton() == first;
}

void QtApplicationHost::requestTermination() {
    // Leaves the event loop once the current event is handled; the
    // termination steps run after it returns.
    QTimer::singleShot(0, qApp, [] { endEventLoop(); });
}

void QtApplicationHost::endEventLoop() {
    // quit() would first close every top-level window and give up when one
    // refuses; exit() leaves the loops and every window as they are.
    QCoreApplication::exit(0);
}

}  // namespace vorsett
