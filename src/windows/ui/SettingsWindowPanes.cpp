#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/qt/QtSystemAppearance.h"

#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "windows/WindowSymbolNames.h"
#include "windows/ui/KeyboardFocus.h"
#include "windows/ui/SettingsRows.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// The tints of the permission rows' icons, and of a screen-time tool that
// hides the program now.
namespace permissionTints {
constexpr Color accessibility = Color::rgb8(0, 122, 255);
constexpr Color screenRecording = Color::rgb8(175, 82, 222);
constexpr Color screenTime = Color::rgb8(48, 176, 199);
constexpr Color limiting = Color::rgb8(230, 126, 34);
}  // namespace permissionTints

// Where a permission row's texts start: after its 22-point icon and the
// 10 points beside it.
constexpr int permissionTextIndent = 32;

}  // namespace

QWidget* SettingsWindowController::makePermissionRow(const std::string& titleKey,
                                                     const std::string& badgeKey,
                                                     std::string_view symbolName, const Color& tint,
                                                     const std::string& descriptionKey,
                                                     QWidget* trailing) {
    const OverlayThemeTokens tokens = windowTokens(*this);
    auto* badge = new MistBadge();
    badge->style = badgeKey == "permission_required"   ? MistBadgeStyle::required
                   : badgeKey == "permission_optional" ? MistBadgeStyle::optional
                                                       : MistBadgeStyle::setupTip;
    badge->label()->setText(localizedText(badgeKey));
    badge->setTokens(tokens);
    permissionBadges_.push_back(badge);

    auto* row = new QWidget();
    row->setMinimumHeight(42);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    // A symbol without a drawing leaves the slot empty, so the rows' texts
    // still line up.
    QLabel* icon = makeSymbolLabel(symbolName, tint, 16);
    icon->setObjectName(QStringLiteral("permissionIcon"));
    icon->setFixedSize(22, 22);
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(QString());
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* headline = new QHBoxLayout();
    headline->setSpacing(6);
    headline->addWidget(
        makeWindowLabel(localizedText(titleKey), 10, QFont::DemiBold, tokens.primaryText));
    headline->addWidget(badge, 0, Qt::AlignVCenter);
    headline->addStretch(1);
    texts->addLayout(headline);
    auto* description = makeWindowLabel(localizedText(descriptionKey), 8.5, QFont::Normal,
                                        tokens.secondaryText, true);
    // It may hold a command to type, so it can be copied.
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SettingsWindowController::makeStatusCluster(QPointer<QLabel>& image,
                                                     QPointer<QLabel>& label, QPushButton* button) {
    auto* cluster = new QWidget();
    auto* line = new QHBoxLayout(cluster);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    // The mark in the colour of its text, which must read on the window.
    const Color allowed = readableOnWindow(*this, settingsAllowedColor);
    image = makeSymbolLabel(WindowSymbolNames::permissionGranted, allowed, 12);
    image->setFixedSize(16, 16);
    image->setAlignment(Qt::AlignCenter);
    label = makeWindowLabel(localizedText("permission_allowed"), 10, QFont::Medium, allowed);
    line->addWidget(image);
    line->addWidget(label);
    line->addWidget(button);
    return cluster;
}

QPushButton* SettingsWindowController::makeLinkButton(const std::string& titleKey,
                                                      const std::string& nameKey) {
    auto* button = new QPushButton(localizedText(titleKey));
    button->setAccessibleName(localizedText(nameKey));
    button->setLayoutDirection(Qt::RightToLeft);
    button->setIcon(
        makeSymbolIcon(WindowSymbolNames::externalLink, windowTokens(*this).primaryText, 11));
    return button;
}

QWidget* SettingsWindowController::makeGeneralPane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    UserDefaults& defaults = settings_.defaults();
    permissionBadges_.clear();
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    // A settings file that could not be used is why the settings below may
    // not be what the user chose.
    for (const std::string& notice :
         dependencies_.fileNotices ? dependencies_.fileNotices() : std::vector<std::string>{}) {
        QLabel* label = settingsHelpText(tokens, QString::fromStdString(notice));
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        stack->addWidget(label);
    }

    QVBoxLayout* startup = settingsSection(stack, tokens, "settings_startup_updates");
    launchAtLoginSwitch_ =
        makeSwitch("settings_launch_at_login", defaults.boolForKey(AppSettings::Key::launchAtLogin),
                   [this](bool on) { changeLaunchAtLogin(on); });
    launchAtLoginApprovalButton_ =
        makeLinkButton("open_login_items_settings", "open_login_items_settings");
    launchAtLoginApprovalButton_->hide();
    connect(launchAtLoginApprovalButton_, &QPushButton::clicked, this, [this] {
        if (dependencies_.openLoginItemsSettings) {
            dependencies_.openLoginItemsSettings();
        }
    });
    auto* launchControls = new QWidget();
    auto* launchLine = new QHBoxLayout(launchControls);
    launchLine->setContentsMargins(0, 0, 0, 0);
    launchLine->setSpacing(8);
    launchLine->addWidget(launchAtLoginApprovalButton_);
    launchLine->addWidget(launchAtLoginSwitch_);
    startup->addWidget(settingsRow(tokens, "settings_launch_at_login", "welcome_launch_description",
                                   launchControls));
    // Asked for on a desktop without a tray, the icon has nowhere to show:
    // the window says so, and where the same menu is.
    QLabel* noTray = settingsHelpText(tokens, localizedText("settings_menu_bar_icon_no_tray"));
    noTray->setObjectName(QStringLiteral("noTray"));
    setLabelColor(noTray, readableOnWindow(*this, settingsErrorColor));
    noTray->setContentsMargins(0, 0, 0, 6);
    const auto showNoTray = [this, noTray = QPointer<QLabel>(noTray)](bool on) {
        if (noTray) {
            noTray->setVisible(on && dependencies_.desktopHasTray &&
                               !dependencies_.desktopHasTray());
        }
    };
    const bool trayIcon = defaults.boolForKey(AppSettings::Key::showMenuBarIcon);
    startup->addWidget(
        settingsRow(tokens, "settings_menu_bar_icon", "show_menu_bar_icon_description",
                    makeSwitch("settings_menu_bar_icon", trayIcon, [this, showNoTray](bool on) {
                        settings_.defaults().set(AppSettings::Key::showMenuBarIcon, on);
                        settingsChanged();
                        showNoTray(on);
                        fitWindowToContent();
                    })));
    startup->addWidget(noTray);
    showNoTray(trayIcon);
    if (dependencies_.softwareUpdater) {
        startup->addWidget(settingsRow(
            tokens, "check_for_updates_automatically",
            "check_for_updates_automatically_description",
            makeSwitch("check_for_updates_automatically",
                       dependencies_.softwareUpdater->automaticallyChecksForUpdates(),
                       [this](bool on) {
                           dependencies_.softwareUpdater->setAutomaticallyChecksForUpdates(on);
                       })));
    }

    QVBoxLayout* access = settingsSection(stack, tokens, "settings_access_setup");
    accessibilitySettingsButton_ =
        makeLinkButton("settings_permission_how", "open_accessibility_settings");
    connect(accessibilitySettingsButton_, &QPushButton::clicked, this,
            [this] { dependencies_.permissions->requestAccessibility(); });
    // Windows and keys are read without asking; the accessibility bus this
    // row is about adds only applications' tabs, so it is optional.
    access->addWidget(
        makePermissionRow("welcome_accessibility_title", "permission_optional",
                          WindowSymbolNames::accessibilityPermission,
                          permissionTints::accessibility, "welcome_accessibility_description",
                          makeStatusCluster(accessibilityStatusImage_, accessibilityStatusLabel_,
                                            accessibilitySettingsButton_)));
    // Windows are still switched without the accessibility bus; only their
    // tabs are missing, and the user should know why.
    const std::optional<std::string> whyNoTabs = tabsUnavailableReason();
    if (whyNoTabs && whyNoTabs != shownTabsUnavailableReason_) {
        // The reason is the desktop's own wording (a D-Bus error, say): a
        // detail for whoever mends the desktop, kept in the log, while the
        // pane says what it means to the user.
        static const Logger log{"Settings"};
        log.notice("tabs are not listed: " + *whyNoTabs);
    }
    shownTabsUnavailableReason_ = whyNoTabs;
    if (whyNoTabs) {
        QLabel* note = settingsHelpText(tokens, localizedText("settings_tabs_unavailable"));
        // Under the accessibility row's text, which it is about.
        note->setContentsMargins(permissionTextIndent, 0, 0, 0);
        note->setMaximumWidth(QWIDGETSIZE_MAX);
        access->addWidget(note);
    } else if (dependencies_.askApplicationsForTabs) {
        access->addWidget(settingsRow(
            tokens, "settings_ask_for_tabs", "settings_ask_for_tabs_description",
            makeSwitch("settings_ask_for_tabs",
                       defaults.boolForKey(AppSettings::Key::asksApplicationsForTabs),
                       [this](bool on) {
                           settings_.defaults().set(AppSettings::Key::asksApplicationsForTabs, on);
                           dependencies_.askApplicationsForTabs(on);
                           settingsChanged();
                       })));
    }
    if (showsShortcutCaptureFailure_) {
        auto* retry = new QPushButton(localizedText("retry"));
        retry->setAccessibleName(retry->text());
        connect(retry, &QPushButton::clicked, this, [this] { retryShortcuts(); });
        QWidget* failure = settingsRow(tokens, "shortcut_capture_unavailable", std::nullopt, retry);
        // A row of its own, not indented under accessibility's text: the
        // keys are refused by another program, while accessibility is
        // allowed.
        failure->layout()->setContentsMargins(0, 6, 0, 6);
        access->addWidget(failure);
        if (std::optional<std::string> reason = dependencies_.shortcutCaptureFailure
                                                    ? dependencies_.shortcutCaptureFailure()
                                                    : std::nullopt) {
            // What the program learnt when it asked for the keys, rather than
            // a guess at who took them.
            QLabel* why = settingsHelpText(tokens, QString::fromStdString(*reason));
            why->setTextFormat(Qt::PlainText);
            why->setContentsMargins(0, 0, 0, 6);
            access->addWidget(why);
        }
    }
    screenRecordingButton_ =
        makeLinkButton("settings_permission_how", "open_screen_recording_settings");
    connect(screenRecordingButton_, &QPushButton::clicked, this,
            [this] { openScreenRecordingSettings(); });
    access->addWidget(
        makePermissionRow("welcome_previews_title", "permission_optional",
                          WindowSymbolNames::screenRecordingPermission,
                          permissionTints::screenRecording, "welcome_previews_description",
                          makeStatusCluster(screenRecordingStatusImage_,
                                            screenRecordingStatusLabel_, screenRecordingButton_)));
    access->addWidget(makePermissionRow(
        "screen_time_settings_title", "permission_setup_tip", WindowSymbolNames::screenTimeSetup,
        permissionTints::screenTime, "screen_time_settings_description", makeScreenTimeStatus()));

    // Restoring everything loses every key and rule the user set, so it
    // asks first.
    auto* restore = new QPushButton(localizedText("restore_defaults"));
    restore->setAccessibleName(localizedText("settings_restore_all"));
    connect(restore, &QPushButton::clicked, this, [this] {
        const bool confirmed = dependencies_.confirmRestoreDefaults
                                   ? dependencies_.confirmRestoreDefaults(this)
                                   : askToRestoreDefaults();
        if (confirmed) {
            restoreDefaults();
        }
    });
    stack->addWidget(
        settingsRow(tokens, "settings_restore_all", "settings_restore_all_description", restore));
    stack->addStretch(1);
    return pane;
}

QWidget* SettingsWindowController::makeScreenTimeStatus() {
    auto* cluster = new QWidget();
    auto* line = new QHBoxLayout(cluster);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    screenTimeStatusImage_ =
        makeSymbolLabel(WindowSymbolNames::screenTimeLimiting, permissionTints::limiting, 12);
    screenTimeStatusImage_->setFixedSize(16, 16);
    screenTimeStatusImage_->setAlignment(Qt::AlignCenter);
    screenTimeStatusLabel_ =
        makeWindowLabel(QString(), 10, QFont::Medium, windowTokens(*this).secondaryText);
    line->addWidget(screenTimeStatusImage_);
    line->addWidget(screenTimeStatusLabel_);
    // There is no one settings page for such tools on every desktop; the
    // button shows only where the program knows one.
    if (dependencies_.openScreenTimeSettings) {
        QPushButton* open = makeLinkButton("settings_open_settings", "open_screen_time_settings");
        connect(open, &QPushButton::clicked, this, [this] {
            if (dependencies_.openScreenTimeSettings) {
                dependencies_.openScreenTimeSettings();
            }
        });
        line->addWidget(open);
    }
    return cluster;
}

void SettingsWindowController::refreshThemeButtons() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!mistThemeButton_ || !nativeThemeButton_) {
        return;
    }
    // The two themes as pictures of the overlay in each, for the appearance,
    // density and previews chosen now.
    const AppSettings::OverlayAppearance chosen = settings_.overlayAppearance();
    const AppearanceName appearance = chosen == AppSettings::OverlayAppearance::dark
                                          ? AppearanceName::darkAqua
                                      : chosen == AppSettings::OverlayAppearance::light
                                          ? AppearanceName::aqua
                                          : QtSystemAppearance::appearanceOfPalette(palette());
    const OverlayAppearanceEnvironment environment =
        Installed<SystemAppearance>::isInstalled()
            ? OverlayAppearanceEnvironment::forAppearance(appearance)
            : OverlayAppearanceEnvironment{isDarkAppearance(appearance)};
    const SystemColors system = Installed<SystemAppearance>::isInstalled()
                                    ? environment.systemColors(Installed<SystemAppearance>::get())
                                    : QtSystemAppearance::colorsOfPalette(palette());
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        QToolButton* button = theme == OverlayTheme::mist ? mistThemeButton_ : nativeThemeButton_;
        const bool selected = settings_.overlayTheme() == theme;
        button->setChecked(selected);
        button->setIcon(QIcon(QPixmap::fromImage(themePreviewImage(
            themePreviewShapes(OverlayThemeCache::tokens(theme, environment), system, selected,
                               settings_.defaults().boolForKey(AppSettings::Key::previewsEnabled),
                               settings_.density() == Density::comfortable),
            devicePixelRatioF()))));
    }
}

void SettingsWindowController::refreshScreenTimeStatus() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!screenTimeStatusLabel_) {
        return;
    }
    // Without a reading the row only explains; it claims no state.
    const std::optional<bool> limiting =
        dependencies_.screenTimeLimiting ? std::optional<bool>(dependencies_.screenTimeLimiting())
                                         : std::nullopt;
    screenTimeStatusImage_->setVisible(limiting.value_or(false));
    screenTimeStatusLabel_->setVisible(limiting.has_value());
    if (!limiting) {
        return;
    }
    screenTimeStatusLabel_->setText(
        localizedText(*limiting ? "screen_time_limiting" : "screen_time_not_limiting"));
    setLabelColor(screenTimeStatusLabel_,
                  readableOnWindow(*this, *limiting ? permissionTints::limiting
                                                    : windowTokens(*this).secondaryText));
}

bool SettingsWindowController::askToRestoreDefaults() {
    QMessageBox box(QMessageBox::Warning, localizedText("settings_restore_all_confirm_title"),
                    localizedText("settings_restore_all_confirm_text"), QMessageBox::Cancel, this);
    QPushButton* restore =
        box.addButton(localizedText("settings_restore_all"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    // The toolkit draws the focused Cancel as the default button it is
    // anyway: the box rings the focused button as this window does.
    keepKeyboardFocusPlain(box);
    box.exec();
    return box.clickedButton() == restore;
}

void SettingsWindowController::restoreDefaults() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool askedForTabs =
        settings_.defaults().boolForKey(AppSettings::Key::asksApplicationsForTabs);
    settings_.restoreDefaults();
    // The desktop's accessibility was turned on for this setting; it goes
    // off with it, as when the switch is turned off.
    if (askedForTabs && dependencies_.askApplicationsForTabs) {
        dependencies_.askApplicationsForTabs(false);
    }
    if (dependencies_.softwareUpdater) {
        dependencies_.softwareUpdater->setAutomaticallyChecksForUpdates(true);
    }
    if (dependencies_.clearPreviewCache) {
        dependencies_.clearPreviewCache();
    }
    clearMessage();
    refreshControls();
    // Starting at login is on by default, even when the user had turned it off.
    if (std::optional<std::string> error = dependencies_.launchAtLogin->setEnabled(true)) {
        settings_.defaults().set(
            AppSettings::Key::launchAtLogin,
            dependencies_.launchAtLogin->status() == LaunchAtLoginStatus::enabled);
        if (launchAtLoginSwitch_) {
            const QSignalBlocker quiet(launchAtLoginSwitch_.data());
            launchAtLoginSwitch_->setChecked(
                settings_.defaults().boolForKey(AppSettings::Key::launchAtLogin));
        }
        showMessage(localizedFormat("launch_at_login_error", *error), MessageKind::error);
    } else {
        refreshLaunchAtLoginStatus();
    }
    if (tabPresentationDidChange) {
        tabPresentationDidChange();
    }
    if (settingsDidChange) {
        settingsDidChange();
    }
}

QWidget* SettingsWindowController::makeAppearancePane() {
    const OverlayThemeTokens tokens = windowTokens(*this);
    UserDefaults& defaults = settings_.defaults();
    auto* pane = new QWidget();
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    const auto store = [this](std::string_view key, std::string_view raw) {
        settings_.defaults().set(key, std::string(raw));
        settingsChanged();
    };
    const auto leading = [](QWidget* control) {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 2, 0, 2);
        line->addWidget(control);
        line->addStretch(1);
        return line;
    };

    QComboBox* appearanceChoice = choiceControl(
        {"settings_appearance_system", "settings_appearance_light", "settings_appearance_dark"},
        static_cast<int>(settings_.overlayAppearance()), [this, store](int index) {
            store(AppSettings::Key::overlayAppearance,
                  rawValue(static_cast<AppSettings::OverlayAppearance>(index)));
            // The theme pictures follow the chosen appearance.
            refreshThemeButtons();
        });
    appearanceChoice->setAccessibleName(localizedText("settings_overlay_appearance"));
    settingsSection(stack, tokens, "settings_overlay_appearance")
        ->addLayout(leading(appearanceChoice));

    // The two themes as pictures of the overlay in each, for the appearance
    // and density chosen now.
    auto* themes = new QWidget();
    themes->setAccessibleName(localizedText("settings_theme"));
    themes->setAccessibleDescription(localizedText("settings_theme_description"));
    auto* themeLine = new QHBoxLayout(themes);
    themeLine->setContentsMargins(0, 0, 0, 0);
    themeLine->setSpacing(12);
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        auto* button = new QToolButton();
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(localizedText(theme == OverlayTheme::mist ? "settings_theme_mist"
                                                                  : "settings_theme_native"));
        button->setAccessibleName(button->text());
        button->setIconSize(QSize(164, 104));
        connect(button, &QToolButton::clicked, this, [this, theme] {
            settings_.defaults().set(AppSettings::Key::overlayTheme, std::string(rawValue(theme)));
            settingsChanged();
            refreshThemeButtons();
        });
        themeLine->addWidget(button, 1);
        (theme == OverlayTheme::mist ? mistThemeButton_ : nativeThemeButton_) = button;
    }
    refreshThemeButtons();
    QVBoxLayout* themeSection = settingsSection(stack, tokens, "settings_theme");
    themeSection->addWidget(themes);
    themeSection->addWidget(makeWindowLabel(localizedText("settings_theme_description"), 8.5,
                                            QFont::Normal, tokens.secondaryText, true));

    QVBoxLayout* list = settingsSection(stack, tokens, "settings_window_list");
    QComboBox* density = choiceControl(
        {"settings_density_compact", "settings_density_comfortable"},
        settings_.density() == Density::comfortable ? 1 : 0, [this, store](int index) {
            store(AppSettings::Key::density, index == 1 ? "comfortable" : "compact");
            refreshThemeButtons();
        });
    density->setAccessibleName(localizedText("settings_density"));
    list->addWidget(settingsRow(tokens, "settings_density", std::nullopt, density));
    list->addWidget(settingsRow(
        tokens, "settings_group_non_visible", "settings_group_non_visible_description",
        makeSwitch("settings_group_non_visible",
                   defaults.boolForKey(AppSettings::Key::groupsNonVisibleTargets), [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::groupsNonVisibleTargets, on);
                       if (tabPresentationDidChange) {
                           tabPresentationDidChange();
                       }
                       settingsChanged();
                   })));

    QVBoxLayout* previewsSection = settingsSection(stack, tokens, "settings_window_previews");
    const bool previews = defaults.boolForKey(AppSettings::Key::previewsEnabled);
    previewsSection->addWidget(settingsRow(
        tokens, "settings_previews", "settings_previews_description",
        makeSwitch("settings_previews", previews, [this](bool on) {
            settings_.defaults().set(AppSettings::Key::previewsEnabled, on);
            // Pictures of windows are not kept once the user turned them off.
            if (!on && dependencies_.clearPreviewCache) {
                dependencies_.clearPreviewCache();
            }
            if (MistSwitch* visits = switchNamed(localizedString("settings_tab_visit_previews"))) {
                visits->setEnabled(on);
            }
            // Previews decide whether window capture asks for a relaunch.
            refreshPermissionStatus();
            settingsChanged();
            // The theme pictures show a preview only while previews are on.
            refreshThemeButtons();
        })));
    MistSwitch* tabVisits =
        makeSwitch("settings_tab_visit_previews",
                   defaults.boolForKey(AppSettings::Key::tabVisitPreviewsEnabled), [this](bool on) {
                       settings_.defaults().set(AppSettings::Key::tabVisitPreviewsEnabled, on);
                       settingsChanged();
                   });
    tabVisits->setEnabled(previews);
    previewsSection->addWidget(settingsRow(tokens, "settings_tab_visit_previews",
                                           "settings_tab_visit_previews_description", tabVisits));

    QVBoxLayout* placement = settingsSection(stack, tokens, "settings_placement");
    QComboBox* display = choiceControl(
        {"settings_display_all", "settings_display_focused", "settings_display_main",
         "settings_display_mouse"},
        static_cast<int>(settings_.displayVisibility()), [this](int index) {
            settings_.setDisplayVisibility(static_cast<AppSettings::DisplayVisibility>(index));
            settingsChanged();
        });
    display->setAccessibleName(localizedText("settings_display"));
    placement->addWidget(settingsRow(tokens, "settings_display", std::nullopt, display));
    auto* resetGeometry = new QPushButton(localizedText("settings_reset_geometry"));
    resetGeometry->setAccessibleName(localizedText("reset_overlay_size_and_position"));
    resetOverlayGeometryButton_ = resetGeometry;
    refreshResetGeometryButton();
    connect(resetGeometry, &QPushButton::clicked, this, [this] { resetOverlayGeometry(); });
    placement->addWidget(
        settingsRow(tokens, "overlay_size_and_position", std::nullopt, resetGeometry));
    stack->addStretch(1);
    return pane;
}

}  // namespace vorsett
